// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Layouts
import OrvixDialer
import "AnalyticsLogic.js" as Logic

// Calls per bucket, outbound stacked on inbound, every bar scaled to the busiest bucket.
Rectangle {
    id: root

    // AnalyticsBucket maps, oldest first.
    property var series: []
    // The largest bucket total.
    property int seriesPeak: 0
    // "week" or "month".
    property string range: "week"
    // No calls could be read: the empty bars row says so instead of standing blank.
    property bool unread: false
    // A load runs.
    property bool loading: false

    readonly property var legend: [
        { "c": Theme.brand, "t": qsTr("Outbound") },
        { "c": Theme.green, "t": qsTr("Inbound") }
    ]

    implicitHeight: chartCol.implicitHeight + 32
    radius: Theme.radiusLg
    color: Theme.surface
    border.width: 1
    border.color: Theme.border

    ColumnLayout {
        id: chartCol
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        spacing: 14

        RowLayout {
            spacing: 8
            Layout.fillWidth: true

            ReadText {
                objectName: "chartTitle"
                Layout.fillWidth: true
                text: Logic.chartTitle(root.range)
                color: Theme.text
                font.family: Theme.fontUi
                font.pixelSize: 14
                font.bold: true
                elide: Text.ElideRight
            }

            Row {
                spacing: 12

                Repeater {
                    model: root.legend

                    Row {
                        id: legendItem
                        required property var modelData
                        spacing: 5

                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 8
                            height: 8
                            radius: 2
                            color: legendItem.modelData.c
                        }
                        ReadText {
                            text: legendItem.modelData.t
                            color: Theme.textDim
                            font.family: Theme.fontUi
                            font.pixelSize: 11
                        }
                    }
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 168

            // Plain geometry rather than a layout: columns come and go with every load and must
            // share the width at once.
            Row {
                id: barsRow
                objectName: "barsRow"
                anchors.fill: parent
                visible: !root.unread
                spacing: 8

                readonly property int count: root.series ? root.series.length : 0
                readonly property real columnWidth: barsRow.count > 0
                    ? Math.max(0, (barsRow.width - barsRow.spacing * (barsRow.count - 1)) / barsRow.count) : 0
                // Labels too wide for their bar thin out (from the last bar back) rather than be cut.
                readonly property int labelStep: Logic.labelStep(barsRow.count, barsRow.columnWidth + barsRow.spacing,
                    Math.max(0, ...(root.series || []).map(b => labelMetrics.advanceWidth(
                        b.label === undefined ? "" : String(b.label)))), 6)

                FontMetrics {
                    id: labelMetrics
                    font.family: Theme.fontUi
                    font.pixelSize: 10
                }

                Repeater {
                    model: root.series

                    ColumnLayout {
                        id: barCol

                        required property var modelData
                        required property int index
                        readonly property int total: Number(barCol.modelData.total) || 0
                        readonly property int outbound: Number(barCol.modelData.outbound) || 0
                        readonly property int inbound: Number(barCol.modelData.inbound) || 0
                        readonly property int peak: Logic.chartPeak(root.seriesPeak)
                        readonly property real frac: Logic.barFrac(barCol.total, barCol.peak)
                        readonly property alias stackHeight: stack.height
                        readonly property alias slotHeight: barSlot.height

                        objectName: "barCol"
                        // A day (or week) as a screen reader hears it: the bar's figures in words.
                        Accessible.role: Accessible.StaticText
                        Accessible.name: (barCol.modelData.label === undefined ? "" : String(barCol.modelData.label) + ": ")
                            + (barCol.total === 1 ? qsTr("1 call") : qsTr("%1 calls").arg(barCol.total))
                            + " · " + qsTr("%1 out / %2 in").arg(barCol.outbound).arg(barCol.inbound)
                        width: barsRow.columnWidth
                        height: barsRow.height
                        spacing: 6

                        Text {
                            Layout.fillWidth: true
                            horizontalAlignment: Text.AlignHCenter
                            text: String(barCol.total)
                            color: barCol.total > 0 ? Theme.text : Theme.textFaint
                            font.family: Theme.fontUi
                            font.pixelSize: 11
                            font.bold: barCol.total > 0
                        }

                        Item {
                            id: barSlot
                            Layout.fillWidth: true
                            Layout.fillHeight: true

                            Rectangle {
                                objectName: "baseline"
                                visible: barCol.total === 0
                                anchors.left: parent.left
                                anchors.right: parent.right
                                anchors.bottom: parent.bottom
                                height: 2
                                radius: 1
                                color: Theme.borderHard
                            }

                            // Outbound on top of inbound, sharing the stack in proportion to the counts.
                            Column {
                                id: stack
                                objectName: "stack"
                                visible: barCol.total > 0
                                anchors.left: parent.left
                                anchors.right: parent.right
                                anchors.bottom: parent.bottom
                                height: barSlot.height * barCol.frac

                                Rectangle {
                                    objectName: "outboundSegment"
                                    visible: barCol.outbound > 0
                                    width: stack.width
                                    height: stack.height * Logic.barFrac(barCol.outbound, barCol.outbound + barCol.inbound)
                                    radius: 5
                                    color: Theme.brand
                                }
                                Rectangle {
                                    objectName: "inboundSegment"
                                    visible: barCol.inbound > 0
                                    width: stack.width
                                    height: stack.height * Logic.barFrac(barCol.inbound, barCol.outbound + barCol.inbound)
                                    radius: 5
                                    color: Theme.green
                                }
                            }
                        }

                        // Whole, centred under its bar and free to reach over its neighbours, whose
                        // labels stand aside; hidden ones keep their line so the bars stay level.
                        Text {
                            objectName: "barLabel"
                            Layout.fillWidth: true
                            horizontalAlignment: Text.AlignHCenter
                            text: barCol.modelData.label === undefined ? "" : String(barCol.modelData.label)
                            textFormat: Text.PlainText
                            color: Theme.textFaint
                            font.family: Theme.fontUi
                            font.pixelSize: 10
                            opacity: Logic.labelShown(barCol.index, barsRow.count, barsRow.labelStep) ? 1 : 0
                        }
                    }
                }
            }

            // Calls that could not be read leave no bars: the row says so rather than stand blank.
            Text {
                objectName: "unreadNote"
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.width)
                visible: root.unread
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: root.loading ? qsTr("Loading…") : qsTr("Calls could not be loaded")
                textFormat: Text.PlainText
                color: Theme.textDim
                font.family: Theme.fontUi
                font.pixelSize: 12
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
            }
        }
    }
}

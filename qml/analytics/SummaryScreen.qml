// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Layouts
import OrvixDialer
import "PageFormat.js" as PageFormat
import "AnalyticsLogic.js" as AnalyticsLogic
import "TotalsLogic.js" as TotalsLogic

// How many calls were made in the analytics window: the total, its direction split, the
// outcomes and the talk time. Every figure is the analytics service's.
PageFrame {
    id: root

    objectName: "summaryScreen"

    readonly property int total: analytics.totalCalls // qmllint disable
    readonly property bool truncated: analytics.truncated // qmllint disable
    readonly property string failure: analytics.error // qmllint disable
    // The transferred count is an older one (or none): the dispositions could not be read.
    readonly property bool outcomesFailed: analytics.outcomesFailed // qmllint disable
    // No calls could be read and nothing is held: the failure's strip goes while it loads again,
    // but the empty figures still count nothing.
    // While the pointer rests on the page, as it was until it moves: the figures going moves
    // nothing under it.
    readonly property bool callsFailed: callsFailedHold.shown
    // Decided by the failure as shown: while it waits for the pointer the figures stay, never a
    // blank page, but read as no figures rather than as zeros measured.
    readonly property bool figuresShown: !root.callsFailed && TotalsLogic.showFigures(errorStrip.shownMessage, root.total)
    readonly property bool figuresUnread: analytics.callsFailed === true // qmllint disable

    function fmtDuration(sec) { return root.figuresUnread ? "\u2014" : PageFormat.fmtDuration(sec) }
    function pct(part, whole) { return PageFormat.pct(part, whole) }
    // The two splits of all calls, each pair adding up to 100 %.
    readonly property var directionShares: PageFormat.pcts([analytics.outboundCalls, analytics.inboundCalls], // qmllint disable
                                                           root.total)
    readonly property var connectShares: PageFormat.pcts([analytics.connectedCalls, analytics.missedCalls], // qmllint disable
                                                         root.total)
    function count(n) { return root.figuresUnread ? "\u2014" : AnalyticsLogic.countText(n, root.truncated) }

    // The agent asked to go back to the analytics page.
    signal backRequested()

    Component.onCompleted: analytics.refresh() // qmllint disable

    PageLink {
        objectName: "backLink"
        back: true
        text: qsTr("Calls")
        Accessible.name: qsTr("Back to Calls")
        onClicked: root.backRequested()
    }

    // The title row, with a thin bar under it while a load runs.
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 6

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                ReadText {
                    Layout.fillWidth: true
                    text: qsTr("Call summary")
                    color: Theme.text
                    font.family: Theme.fontUi
                    font.pixelSize: 18
                    font.bold: true
                    elide: Text.ElideRight
                }
                ReadText {
                    objectName: "rangeTitle"
                    Layout.fillWidth: true
                    text: TotalsLogic.rangeTitle(analytics.range) // qmllint disable
                    color: Theme.textDim
                    font.family: Theme.fontUi
                    font.pixelSize: 12
                    elide: Text.ElideRight
                }
            }
            // A failure coming or going while the pointer rests on the page says it waits.
            WaitCue {
                count: (errorStrip.waiting ? 1 : 0) + (outcomesStrip.waiting ? 1 : 0) + (callsUnread.waiting ? 1 : 0)
            }
            TotalsRefresh {
                id: sumRefresh
                objectName: "sumRefresh"
                loading: analytics.loading // qmllint disable
                answers: [errorStrip, outcomesStrip, callsFailedHold]
                onClicked: analytics.refresh() // qmllint disable
            }
        }
        LoadingBar {
            objectName: "loadingBar"
            Layout.fillWidth: true
            running: analytics.loading // qmllint disable
        }
    }

    PointerHold {
        id: callsFailedHold
        rest: root.pointerRest
        value: analytics.callsFailed === true // qmllint disable
    }

    TotalsError {
        id: errorStrip
        rest: root.pointerRest
        objectName: "errorStrip"
        Layout.fillWidth: true
        message: root.failure
        onRetry: analytics.refresh() // qmllint disable
    }

    TotalsError {
        id: outcomesStrip
        rest: root.pointerRest
        objectName: "outcomesStrip"
        Layout.fillWidth: true
        message: root.outcomesFailed ? qsTr("Transfers could not be loaded.") : ""
        onRetry: analytics.refresh() // qmllint disable
    }

    // Calls the backend gave without their id are in no figure: said, held as the strips are.
    UnreadNote {
        id: callsUnread
        objectName: "callsUnread"
        Layout.fillWidth: true
        rest: root.pointerRest
        count: analytics.callsUnread || 0 // qmllint disable
        one: qsTr("1 call could not be read and is not counted.")
        many: qsTr("%1 calls could not be read and are not counted.")
    }

    Rectangle {
        id: hero
        objectName: "hero"
        Layout.fillWidth: true
        visible: root.figuresShown
        implicitHeight: heroCol.implicitHeight + 40
        radius: Theme.radiusXl
        color: Theme.surface
        border.width: 1
        border.color: Theme.border

        ColumnLayout {
            id: heroCol
            anchors.centerIn: parent
            width: parent.width - 48
            spacing: 6

            ReadText {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: qsTr("TOTAL CALLS DIALLED")
                color: Theme.textFaint
                font.family: Theme.fontUi
                font.pixelSize: 11
                font.bold: true
                font.letterSpacing: 1.2
                elide: Text.ElideRight
            }
            ReadText {
                objectName: "heroValue"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: root.count(root.total)
                color: Theme.text
                font.family: Theme.fontUi
                font.pixelSize: 52
                font.weight: Font.DemiBold
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 24
            }
            ReadText {
                objectName: "talkTime"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: root.fmtDuration(analytics.totalDurationSec) + qsTr(" of talk time") // qmllint disable
                color: Theme.textDim
                font.family: Theme.fontUi
                font.pixelSize: 13
                elide: Text.ElideRight
            }
            Rectangle {
                id: splitBar
                objectName: "splitBar"
                Layout.fillWidth: true
                Layout.topMargin: 12
                visible: root.total > 0
                implicitHeight: 10
                radius: 5
                color: Qt.rgba(1, 1, 1, 0.06)

                Rectangle {
                    id: outSegment
                    objectName: "outboundSegment"
                    height: parent.height
                    radius: 5
                    width: splitBar.width * analytics.outboundCalls / Math.max(1, root.total) // qmllint disable
                    color: Theme.brand
                }
                Rectangle {
                    objectName: "inboundSegment"
                    x: outSegment.width
                    height: parent.height
                    radius: 5
                    width: splitBar.width * analytics.inboundCalls / Math.max(1, root.total) // qmllint disable
                    color: Theme.green
                }
            }
            Flow {
                objectName: "legend"
                Layout.fillWidth: true
                visible: root.total > 0
                spacing: 16

                Repeater {
                    model: [
                        { "label": qsTr("Outbound "), "share": root.directionShares[0], "tint": Theme.brand },
                        { "label": qsTr("Inbound "), "share": root.directionShares[1], "tint": Theme.green }
                    ]
                    delegate: Row {
                        required property var modelData
                        spacing: 5
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 8
                            height: 8
                            radius: 2
                            color: modelData.tint
                        }
                        ReadText {
                            text: modelData.label + modelData.share + "%"
                            color: Theme.textDim
                            font.family: Theme.fontUi
                            font.pixelSize: 11
                        }
                    }
                }
            }
        }
    }

    GridLayout {
        id: grid
        objectName: "tileGrid"
        Layout.fillWidth: true
        visible: root.figuresShown
        columns: TotalsLogic.columns(grid.width, 2)
        rowSpacing: 12
        columnSpacing: 12

        Repeater {
            model: [
                { "label": qsTr("TOTAL OUTBOUND"), "icon": "arrow-up-right", "n": analytics.outboundCalls, // qmllint disable
                  "share": root.directionShares[0], "frag": qsTr("% of all calls"), "accent": Theme.brandLight },
                { "label": qsTr("TOTAL INBOUND"), "icon": "arrow-down-left", "n": analytics.inboundCalls, // qmllint disable
                  "share": root.directionShares[1], "frag": qsTr("% of all calls"), "accent": Theme.green },
                { "label": qsTr("TRANSFERRED"), "icon": "shuffle", "n": analytics.transferredCalls, // qmllint disable
                  "share": root.pct(analytics.transferredCalls, root.total), // qmllint disable
                  "frag": qsTr("% of all calls"), "accent": "#60a5fa", "fromOutcomes": true },
                { "label": qsTr("CONNECTED"), "icon": "check", "n": analytics.connectedCalls, // qmllint disable
                  "share": root.connectShares[0], "frag": qsTr("% connect rate"), "accent": Theme.green },
                { "label": qsTr("NOT CONNECTED"), "icon": "phone-off", "n": analytics.missedCalls, // qmllint disable
                  "share": root.connectShares[1], "frag": qsTr("% of all calls"), "accent": Theme.red }
            ]
            delegate: StatTile {
                required property var modelData
                // The transferred count of a load whose dispositions could not be read.
                readonly property bool stale: !!modelData.fromOutcomes && root.outcomesFailed
                Layout.fillWidth: true
                Layout.preferredWidth: 0
                label: modelData.label
                icon: modelData.icon
                value: root.figuresUnread ? "\u2014" : AnalyticsLogic.transferredText(modelData.n, root.truncated, stale)
                // A line kept, so the tiles keep their height.
                sub: root.figuresUnread ? "\u2014" : stale ? qsTr("Outcomes not loaded") : modelData.share + modelData.frag
                accent: modelData.accent
            }
        }
        StatTile {
            objectName: "avgTile"
            Layout.fillWidth: true
            Layout.preferredWidth: 0
            label: qsTr("AVG CALL LENGTH")
            icon: "clock"
            value: root.fmtDuration(analytics.avgDurationSec) // qmllint disable
            sub: qsTr("across connected calls")
            accent: Theme.amber
        }
    }

    ColumnLayout {
        objectName: "emptyState"
        Layout.fillWidth: true
        Layout.topMargin: 4
        visible: TotalsLogic.showEmpty(analytics.loading, root.failure, root.total) // qmllint disable
        spacing: 8

        Icon {
            Layout.alignment: Qt.AlignHCenter
            name: "bar-chart"
            size: 34
            color: Theme.textFaint
        }
        ReadText {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("No calls in this period yet")
            color: Theme.textDim
            font.family: Theme.fontUi
            font.pixelSize: 14
            font.bold: true
            wrapMode: Text.Wrap
        }
        ReadText {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("Place a call and the numbers will show up here.")
            color: Theme.textFaint
            font.family: Theme.fontUi
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }
    }
}

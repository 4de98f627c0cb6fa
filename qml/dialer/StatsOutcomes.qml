// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Layouts
import OrvixDialer
import "WeeklyStatsLogic.js" as Logic

// The most frequent call outcomes with their shares, and the way to the Analytics page.
ColumnLayout {
    id: root

    // Top outcomes {"key", "label", "count", "share"}, most frequent first.
    property var rows: []
    // Every outcome logged in the window, for the shares.
    property int logged: 0
    // The outcomes could not be loaded: the rows are an earlier load's, and none is no result.
    property bool failed: false

    // The rows the card keeps room for, whether they are there or not: outcomes coming, going or
    // being fewer move nothing below the card.
    readonly property int roomRows: 3
    // One outcome's height: its label line, the gap and the bar.
    readonly property real rowHeight: Math.ceil(labelMetrics.height) + 3 + 4

    spacing: 8

    FontMetrics {
        id: labelMetrics
        font.family: Theme.fontUi
        font.pixelSize: 11
    }

    RowLayout {
        spacing: 6
        Layout.fillWidth: true

        Icon { name: "tag"; size: 12; color: Theme.textDim }
        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            text: qsTr("Top outcomes")
            color: Theme.textDim
            font.family: Theme.fontUi
            font.pixelSize: 10
            font.bold: true
        }
        Item { Layout.fillWidth: true }
        // The way to the Analytics page, by pointer or keyboard (Tab, then Return, Enter or Space).
        StatsPill {
            objectName: "analyticsLink"
            label: qsTr("Analytics")
            icon: "chevron-right"
            iconSize: 11
            iconAfter: true
            Accessible.role: Accessible.Link
            onClicked: win.currentView = "analytics"
        }
    }

    Repeater {
        model: root.rows
        delegate: ColumnLayout {
            id: outcome
            required property var modelData
            required property int index
            readonly property int peak: Math.max(1, root.rows.length > 0 ? root.rows[0].count : 0)
            property real grow: 0

            objectName: "outcome"
            spacing: 3
            Layout.fillWidth: true
            Layout.preferredHeight: root.rowHeight
            Accessible.role: Accessible.StaticText
            Accessible.name: outcome.modelData.label + ": " + countText.text

            SequentialAnimation {
                running: true
                PauseAnimation { duration: 150 + 90 * outcome.index }
                NumberAnimation { target: outcome; property: "grow"; from: 0; to: 1; duration: 600; easing.type: Easing.OutCubic }
            }

            RowLayout {
                spacing: 6
                Layout.fillWidth: true
                Text {
                    objectName: "outcomeLabel"
                    Accessible.ignored: true
                    text: outcome.modelData.label
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.family: Theme.fontUi
                    font.pixelSize: 11
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
                Text {
                    id: countText
                    objectName: "outcomeCount"
                    Accessible.ignored: true
                    text: Logic.outcomeText(outcome.modelData.count, root.logged, outcome.modelData.share)
                    color: Theme.textDim
                    font.family: Theme.fontUi
                    font.pixelSize: 10
                    font.bold: true
                }
            }
            Rectangle {
                id: track
                implicitHeight: 4
                radius: 2
                color: Theme.cardInput
                Layout.fillWidth: true

                Rectangle {
                    height: parent.height
                    radius: 2
                    width: track.width * (outcome.modelData.count / outcome.peak) * outcome.grow
                    color: outcome.index === 0 ? Theme.brand : Theme.brandLight
                    opacity: outcome.index === 0 ? 1 : 0.7
                }
            }
        }
    }

    Text {
        id: emptyText
        objectName: "outcomesEmpty"
        visible: root.rows.length === 0
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        text: analytics.loading ? qsTr("Loading…")
            : root.failed ? "\u2014"
            : qsTr("No outcomes logged yet — pick a disposition after a call.")
        color: Theme.textFaint
        font.family: Theme.fontUi
        font.pixelSize: 10
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }

    // The room of the outcomes not there, up to the kept rows.
    Item {
        readonly property int shown: Math.min(root.rows.length, root.roomRows)
        readonly property real taken: shown > 0 ? shown * (root.rowHeight + root.spacing)
                                                : emptyText.implicitHeight + root.spacing
        readonly property real room: root.roomRows * (root.rowHeight + root.spacing) - taken - root.spacing
        objectName: "outcomesRoom"
        visible: room > 0
        Layout.fillWidth: true
        Layout.preferredHeight: room
    }
}

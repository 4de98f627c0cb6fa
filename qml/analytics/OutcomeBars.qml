// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Layouts
import OrvixDialer
import "AnalyticsLogic.js" as Logic

// One labelled bar per outcome count, each scaled to the first (largest) one.
ColumnLayout {
    id: root

    // OutcomeCount maps, largest first.
    property var entries: []
    // The fill colour of the bars.
    property color tint: Theme.brandLight

    readonly property var rows: Logic.outcomeRows(root.entries)

    spacing: 10

    Repeater {
        model: root.rows

        RowLayout {
            id: outcomeRow

            required property var modelData
            readonly property real frac: outcomeRow.modelData.frac

            objectName: "outcomeRow"
            // The figure the bar draws, in words.
            Accessible.role: Accessible.StaticText
            Accessible.name: outcomeRow.modelData.label + ": " + outcomeRow.modelData.count
            Layout.fillWidth: true
            spacing: 10

            Text {
                Layout.preferredWidth: 120
                text: outcomeRow.modelData.label
                textFormat: Text.PlainText
                color: Theme.text
                font.family: Theme.fontUi
                font.pixelSize: 12
                elide: Text.ElideRight
            }

            Rectangle {
                id: track
                Layout.fillWidth: true
                Layout.preferredHeight: 8
                radius: 4
                // A light track on a light card would vanish: the theme tint reads in both.
                color: Theme.surfaceHover

                Rectangle {
                    objectName: "fill"
                    width: track.width * outcomeRow.frac
                    height: track.height
                    radius: 4
                    color: root.tint
                }
            }

            Text {
                Layout.preferredWidth: 36
                horizontalAlignment: Text.AlignRight
                text: String(outcomeRow.modelData.count)
                color: Theme.textDim
                font.family: Theme.fontUi
                font.pixelSize: 12
            }
        }
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer
import "../kit/KeyActivation.js" as KeyActivation

// The segmented switch of the narrow dialer: keypad, recent calls or call setup, one at a time.
// The missed-calls badge rides on "Recent" so missed calls show whichever pane is up.
Rectangle {
    id: root

    // The pane shown: "keypad", "recent" or "setup".
    property string current: "keypad"
    // Missed calls to announce on the "Recent" segment.
    property int missedCount: 0

    // A segment was clicked or pressed through accessibility.
    signal paneChosen(string key)

    implicitWidth: 560
    implicitHeight: 36
    radius: 10
    color: Theme.cardInput
    border.color: Theme.borderHard
    border.width: 1

    Row {
        id: segments
        anchors.fill: parent
        anchors.margins: 3

        Repeater {
            model: [
                { "key": "keypad", "label": qsTr("Keypad") },
                { "key": "recent", "label": qsTr("Recent") },
                { "key": "setup", "label": qsTr("Setup") }
            ]

            delegate: Rectangle {
                id: segment

                required property var modelData
                readonly property bool chosen: root.current === segment.modelData.key
                readonly property bool badged: segment.modelData.key === "recent" && root.missedCount > 0

                objectName: "pane_" + segment.modelData.key
                width: segments.width / 3
                height: segments.height
                radius: 8
                color: segment.chosen ? Theme.brand : "transparent"
                Behavior on color {
                    ColorAnimation { duration: Theme.durFast }
                }

                Accessible.role: Accessible.Button
                Accessible.name: segment.modelData.label
                Accessible.description: segment.badged ? qsTr("%1 missed").arg(root.missedCount) : ""
                Accessible.onPressAction: root.paneChosen(segment.modelData.key)
                activeFocusOnTab: true
                Keys.onPressed: (event) => KeyActivation.press(event, () => root.paneChosen(segment.modelData.key))

                FocusRing {
                    shown: segment.activeFocus
                    innerRadius: 8
                }

                Row {
                    anchors.centerIn: parent
                    spacing: 6

                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: segment.modelData.label
                        textFormat: Text.PlainText
                        font.family: Theme.fontUi
                        font.pixelSize: 12
                        font.bold: segment.chosen
                        color: segment.chosen ? "white" : Theme.textDim
                    }
                    Rectangle {
                        objectName: "missedBadge"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: segment.badged
                        width: 16
                        height: 16
                        radius: 8
                        color: segment.chosen ? "white" : Theme.redDark

                        Text {
                            anchors.centerIn: parent
                            text: root.missedCount
                            textFormat: Text.PlainText
                            font.family: Theme.fontUi
                            font.pixelSize: 10
                            font.bold: true
                            color: segment.chosen ? Theme.brand : "white"
                        }
                    }
                }

                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.paneChosen(segment.modelData.key)
                }
            }
        }
    }
}

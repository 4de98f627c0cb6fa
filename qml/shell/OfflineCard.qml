// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls
import OrvixDialer
import "../kit/KeyActivation.js" as KeyActivation

// The agent is offline under an administrator's account: one press puts them back to work.
ShellCard {
    id: root

    // "Go Available" went again and the account's record still says unavailable.
    property bool stillUnavailable: false
    // "Go Available" went again and the change could not be sent.
    property bool notSent: false

    // The agent pressed "Go Available".
    signal goAvailableRequested()

    objectName: "offlineCard"
    ownWidth: 360
    tint: Theme.brand
    innerTopAlpha: 0.22
    innerBottomAlpha: 0.06
    innerBorderAlpha: 0.28
    iconName: "moon"
    iconSize: 28
    iconColor: Theme.brandLight
    title: qsTr("You're offline")
    message: root.notSent
        ? qsTr("Your change could not be sent to the account. Try again in a moment.")
        : root.stillUnavailable
        ? qsTr("This account still lists you as unavailable. Try again, or ask your admin to make you available.")
        : qsTr("Flip on to start receiving and placing calls.")

    Button {
        id: go
        objectName: "goAvailable"
        anchors.fill: parent
        hoverEnabled: true
        focusPolicy: Qt.StrongFocus
        Accessible.name: qsTr("Go Available")
        scale: go.pressed ? 0.97 : 1
        onClicked: root.goAvailableRequested()
        Keys.onPressed: (event) => KeyActivation.press(event, () => go.clicked())

        Behavior on scale { NumberAnimation { duration: 110; easing.type: Easing.OutCubic } }

        contentItem: Item {
            Row {
                anchors.centerIn: parent
                spacing: 8

                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 7
                    height: 7
                    radius: 4
                    color: "white"

                    // Pulses a few times when the card shows, then stays lit.
                    SequentialAnimation on opacity {
                        loops: Theme.loopsFor(1800)
                        alwaysRunToEnd: true
                        running: root.visible && Theme.motionLive
                        NumberAnimation { from: 1; to: 0.4; duration: 900 }
                        NumberAnimation { from: 0.4; to: 1; duration: 900 }
                    }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Go Available")
                    textFormat: Text.PlainText
                    color: "white"
                    font.family: Theme.fontUi
                    font.pixelSize: 13
                    font.weight: Font.Medium
                    font.letterSpacing: 0.3
                }
            }
        }
        background: Rectangle {
            radius: 10
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, go.hovered ? 0.22 : 0.12)
            gradient: Gradient {
                GradientStop { position: 0; color: Theme.brand }
                GradientStop { position: 1; color: Theme.brandDark }
            }

            Behavior on border.color { ColorAnimation { duration: 160 } }

            Rectangle {
                x: 1
                y: 1
                width: parent.width - 2
                height: 1
                radius: 10
                color: Qt.rgba(1, 1, 1, 0.22)
            }
            SpotlightOverlay {
                anchors.fill: parent
                cornerRadius: 10
                tint: "white"
                strength: 0.28
                spotRadius: 130
                breathing: true
            }
            FocusRing {
                shown: go.visualFocus
                innerRadius: 10
            }
        }
    }
}

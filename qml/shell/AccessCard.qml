// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls
import OrvixDialer
import "../kit/KeyActivation.js" as KeyActivation

// The account has no dialer access: a fresh check is all the agent can ask for.
ShellCard {
    id: root

    // The agent pressed "Check again".
    signal checkRequested()

    objectName: "accessCard"
    ownWidth: 380
    tint: Theme.red
    iconName: "key"
    iconSize: 26
    iconColor: Theme.red
    title: qsTr("Dialer not enabled")
    message: qsTr("This account does not have access to the Orvix Dialer. Ask your admin to enable it, then sign in again.")

    Button {
        id: check
        objectName: "checkAgain"
        anchors.fill: parent
        hoverEnabled: true
        focusPolicy: Qt.StrongFocus
        Accessible.name: qsTr("Check again")
        onClicked: root.checkRequested()
        Keys.onPressed: (event) => KeyActivation.press(event, () => check.clicked())
        contentItem: Text {
            text: qsTr("Check again")
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: Theme.text
            font.family: Theme.fontUi
            font.pixelSize: 13
            font.bold: true
        }
        background: Rectangle {
            radius: Theme.radius
            color: check.hovered ? Theme.surfaceHover : Theme.cardInput
            border.width: 1
            border.color: Theme.buttonBorder
            FocusRing {
                shown: check.visualFocus
                innerRadius: Theme.radius
            }
        }
    }
}

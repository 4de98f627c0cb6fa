// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls
import OrvixDialer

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
        onClicked: root.checkRequested()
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
        }
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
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

    CardButton {
        objectName: "checkAgain"
        label: qsTr("Check again")
        onActivated: root.checkRequested()
    }
}

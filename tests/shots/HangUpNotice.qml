// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// The notice that a hang-up sent for one of the agent's calls is not confirmed yet.
Item {
    id: root

    property var shotWidths: [1200, 800, 360]

    implicitWidth: 1200
    implicitHeight: 46

    Component.onCompleted: {
        app.loggedIn = true
        call.hangUpUnconfirmed = true
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.bg
    }
    HangUpNotice {
        width: root.width
    }
}

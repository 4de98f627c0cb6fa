// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// The notice that unsent call data from an earlier session could not be read, and where it is.
Item {
    id: root

    property var shotWidths: [1200, 800, 360]

    implicitWidth: 1200
    implicitHeight: 46

    Component.onCompleted: {
        app.loggedIn = true
        call.unreadWritesFile = "/home/agent/.config/com.orvix/OrvixDialerQt-private/call-writes.unreadable-20261214-083000.json"
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.bg
    }
    UnreadWritesNotice {
        width: root.width
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// The notice that a hang-up sent for one of the agent's calls is not confirmed yet; then one
// given up unconfirmed, with its Dismiss (focused: its ring).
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
        id: notice
        width: root.width
    }

    function find(item, name) {
        if (item.objectName === name)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const hit = root.find(item.children[i], name)
            if (hit)
                return hit
        }
        return null
    }

    states: [
        State {
            name: "given-up"
            PropertyChanges { target: call; hangUpGivenUp: true }
        },
        State {
            name: "given-up-focused"
            PropertyChanges { target: call; hangUpGivenUp: true }
            StateChangeScript { script: root.find(notice, "hangUpNoticeDismiss").forceActiveFocus(Qt.TabFocusReason) }
        }
    ]
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// The notice that a switch to another account failed: the agent works in their own account
// meanwhile, with Retry and Stay in my account; the focused Retry shows its ring. Then the notice
// that a switch waits for the call to end, from the own account (with Stay in my account, focused)
// and from another account; and the notice that the failed switch's retry went through, with OK.
Item {
    id: root

    property var shotWidths: [1200, 800, 360]

    implicitWidth: 1200
    implicitHeight: 46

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

    Component.onCompleted: {
        app.loggedIn = true
        availability.isAdmin = true
        availability.switchFailedId = "9b2e7c40-5a1d-4f3e-8c6b-2d7a1e0f4c93"
        availability.switchFailedName = "Northwind Collections"
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.bg
    }
    AccountSwitchNotice {
        id: notice
        width: root.width
    }

    states: [
        State {
            name: "focused"
            StateChangeScript { script: root.find(notice, "switchRetry").forceActiveFocus(Qt.TabFocusReason) }
        },
        State {
            name: "after-call"
            PropertyChanges { target: availability; switchFailedId: ""; switchAfterCall: true; switchAfterCallName: "Northwind Collections" }
        },
        State {
            name: "after-call-focused"
            PropertyChanges { target: availability; switchFailedId: ""; switchAfterCall: true; switchAfterCallName: "Northwind Collections" }
            StateChangeScript { script: root.find(notice, "switchStay").forceActiveFocus(Qt.TabFocusReason) }
        },
        State {
            name: "after-call-from-another-account"
            PropertyChanges {
                target: availability; isAdmin: false; switchFailedId: ""; switchAfterCall: true; switchAfterCallName: ""
            }
        },
        // The failed switch's retry lands: the service says so with the account it lands in.
        State {
            name: "landed"
            PropertyChanges {
                target: availability; isAdmin: false; switchFailedId: ""; switchAfterCall: false
                switchLandedId: "9b2e7c40-5a1d-4f3e-8c6b-2d7a1e0f4c93"; switchLandedName: "Northwind Collections"
                accountAdminId: "9b2e7c40-5a1d-4f3e-8c6b-2d7a1e0f4c93"
            }
        }
    ]
}

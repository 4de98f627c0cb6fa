// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer
import "../../qml/shell/ShellLogic.js" as ShellLogic

// The shell's frame in each width's mode: empty slots for the rail and header, the body's pages
// (placeholders), its cards (with their buttons focused, the offline card once "Go Available"
// left the account's record unavailable or could not send the change, and the card of features
// that could not be loaded, also while its "Try again" waits for the answer), the sign-out
// confirmation (also during a call, which it says it ends), the answered-elsewhere toast and the toast of a refused "tel:" link.
Item {
    id: root

    property var shotWidths: [1200, 1000, 760, 360]
    property var animatedStates: ["loading"]

    implicitWidth: 1200
    implicitHeight: 560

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

    // The root window's contract, as the frame reads it.
    QtObject {
        id: frameWin

        property string currentView: "dialer"
        property bool sidebarPinned: false
        readonly property int shellMode: ShellLogic.shellMode(root.width)
        readonly property bool compact: shellMode >= 2
        readonly property bool drawerNav: shellMode === 3

        function confirmSignOut() { confirm.open() }
        function handOverDial(number) { currentView = "dialer" }
    }

    AmbientBackground {
        anchors.fill: parent
    }
    ShellRow {
        id: frame
        anchors.fill: parent
        win: frameWin
    }
    // Outlines where the rail and the header land, so the frame's geometry shows.
    Rectangle {
        width: frame.railReserved
        height: root.height
        visible: width > 0
        color: "transparent"
        border.width: 1
        border.color: Theme.borderHover
    }
    Rectangle {
        x: frame.railReserved
        width: root.width - frame.railReserved
        height: 52
        color: "transparent"
        border.width: 1
        border.color: Theme.borderHover
    }
    TakenToast {
        id: toast
        anchors.horizontalCenter: parent.horizontalCenter
        z: 200
    }
    SignOutConfirm {
        id: confirm
    }

    states: [
        State {
            name: "loading"
            PropertyChanges { target: frame.body; loading: true; accessChecked: false; dialerAccess: false; canDial: false }
        },
        State {
            name: "access"
            PropertyChanges { target: frame.body; loading: false; accessChecked: true; dialerAccess: false; canDial: false }
        },
        State {
            name: "offline"
            PropertyChanges { target: frame.body; loading: false; accessChecked: true; dialerAccess: true; canDial: false }
        },
        State {
            name: "offline-still-unavailable"
            PropertyChanges { target: frame.body; loading: false; accessChecked: true; dialerAccess: true; canDial: false; stillUnavailable: true }
        },
        State {
            name: "offline-not-sent"
            PropertyChanges { target: frame.body; loading: false; accessChecked: true; dialerAccess: true; canDial: false; availabilityNotSent: true }
        },
        State {
            name: "features"
            PropertyChanges { target: frame.body; loading: false; accessChecked: false; dialerAccess: false; canDial: false; featuresFailed: true }
        },
        State {
            name: "features-focused"
            PropertyChanges { target: frame.body; loading: false; accessChecked: false; dialerAccess: false; canDial: false; featuresFailed: true }
            StateChangeScript { script: root.find(frame.body, "featuresRetry").forceActiveFocus(Qt.TabFocusReason) }
        },
        State {
            name: "features-retrying"
            PropertyChanges { target: frame.body; loading: false; accessChecked: false; dialerAccess: false; canDial: false; featuresFailed: true; featuresRetrying: true }
            StateChangeScript { script: root.find(frame.body, "featuresRetry").forceActiveFocus(Qt.TabFocusReason) }
        },
        State {
            name: "access-focused"
            PropertyChanges { target: frame.body; loading: false; accessChecked: true; dialerAccess: false; canDial: false }
            StateChangeScript { script: root.find(frame.body, "checkAgain").forceActiveFocus(Qt.TabFocusReason) }
        },
        State {
            name: "offline-focused"
            PropertyChanges { target: frame.body; loading: false; accessChecked: true; dialerAccess: true; canDial: false }
            StateChangeScript { script: root.find(frame.body, "goAvailable").forceActiveFocus(Qt.TabFocusReason) }
        },
        State {
            name: "incall"
            PropertyChanges { target: frame.body; callState: "in-progress" }
        },
        State {
            name: "profile"
            PropertyChanges { target: frameWin; currentView: "profile" }
        },
        State {
            name: "pinned"
            PropertyChanges { target: frameWin; sidebarPinned: true }
        },
        State {
            name: "confirm"
            PropertyChanges { target: confirm; visible: true }
        },
        State {
            name: "confirm-in-call"
            PropertyChanges { target: confirm; visible: true; callLive: true }
        },
        State {
            name: "toast"
            PropertyChanges { target: toast; shown: 1 }
        },
        State {
            name: "link-refused"
            PropertyChanges {
                target: toast; shown: 1; title: "That link held no phone number"; detail: "Nothing was filled in"
            }
        }
    ]
}

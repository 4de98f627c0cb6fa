// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer
import "../../qml/shell/ShellLogic.js" as ShellLogic

// The shell's navigation at each width: the header bar over the page column, the rail (or, pinned,
// the widened rail or the drawer over its click-away layer) and the status strip at its foot.
Item {
    id: root

    property var shotWidths: [1200, 1000, 760, 360]
    property var animatedStates: ["reloading"]

    implicitWidth: 1200
    implicitHeight: 600

    // The root window's contract, as the header reads it.
    QtObject {
        id: navWin

        property string currentView: "dialer"
        property string fromNumberLabel: "Sales line"
        property bool sidebarPinned: false
        readonly property int shellMode: ShellLogic.shellMode(root.width)
        readonly property bool compact: shellMode >= 2
        readonly property bool drawerNav: shellMode === 3

        function openSettings() {}
    }
    // The microphone check and the inbound stream, as the strip reads them.
    QtObject {
        id: micShot
        property string state: "ok"
        property double level: 0
        property bool metering: false
        function startMeter() { metering = true }
        function stopMeter() { metering = false }
    }
    QtObject {
        id: inboundShot
        property bool connected: true
    }

    AmbientBackground {
        anchors.fill: parent
    }
    Sidebar {
        id: rail
        width: implicitWidth
        height: root.height
        visible: !navWin.drawerNav
        rail: true
        pinned: navWin.sidebarPinned && !navWin.compact
        drawer: navWin.drawerNav
        currentView: navWin.currentView
        statusStrip.mic: micShot
        statusStrip.inbound: inboundShot
    }
    HeaderBar {
        id: header
        x: rail.visible ? rail.reservedWidth : 0
        width: root.width - x
        win: navWin
    }
    Rectangle {
        anchors.fill: parent
        visible: drawer.open
        color: Qt.rgba(0, 0, 0, 0.5)
    }
    NavDrawer {
        id: drawer
        width: 168
        height: root.height
        open: navWin.compact && navWin.sidebarPinned
        currentView: navWin.currentView
        sidebar.statusStrip.mic: micShot
        sidebar.statusStrip.inbound: inboundShot
    }

    states: [
        State {
            name: "pinned"
            PropertyChanges { target: navWin; sidebarPinned: true }
        },
        State {
            name: "profile"
            PropertyChanges { target: navWin; currentView: "profile"; fromNumberLabel: "" }
        },
        State {
            name: "reloading"
            PropertyChanges { target: header; busy: true }
        },
        State {
            name: "micTest"
            PropertyChanges { target: micShot; metering: true; level: 0.4 }
            PropertyChanges { target: navWin; sidebarPinned: true }
        },
        // The keyboard on a rail row: its ring, and its label beside it over the page.
        State {
            name: "keyboard"
            StateChangeScript {
                // Once the rail has placed its rows.
                script: Qt.callLater(() => {
                    const row = rail.navTarget("contacts")
                    if (row)
                        row.forceActiveFocus(Qt.TabFocusReason)
                })
            }
        },
        // A masked agent still sees the business's calling number whole.
        State {
            name: "masked-calling-number"
            PropertyChanges { target: dialerPerms; masked: true }
            PropertyChanges { target: navWin; fromNumberLabel: "+91 98000 00002" }
        },
        State {
            name: "trouble"
            PropertyChanges { target: micShot; state: "denied" }
            PropertyChanges { target: inboundShot; connected: false }
            PropertyChanges { target: navWin; currentView: "history" }
        }
    ]
}

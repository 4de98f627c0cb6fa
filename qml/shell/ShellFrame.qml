// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls
import OrvixDialer

// The signed-in frame around the pages: the header, the rail, the drawer, the update banner, the
// notice about unread call data, the one about a failed account switch and the one about a
// hang-up not confirmed.
// Its own file, so that the window loads it, and every page it holds, only when first shown.
ShellRow {
    id: shell

    readonly property alias headerBar: headerBar
    readonly property alias sidebar: railSidebar
    readonly property alias navDrawer: drawer

    objectName: "shellRow"
    visible: shell.win.shellShown

    bannerRoom: strips.room

    StripStack {
        id: strips
        parent: shell.bannerSlot
        width: parent.width
        restArea: shell.Overlay.overlay ? shell.Overlay.overlay.parent : null
        page: shell.body

        UpdateBanner { width: parent.width }
        UnreadWritesNotice { width: parent.width }
        AccountSwitchNotice { width: parent.width }
        HangUpNotice { width: parent.width }
    }
    HeaderBar {
        id: headerBar
        objectName: "header"
        parent: shell.headerSlot
        anchors.fill: parent
        win: shell.win
    }
    // The inline rail: widens in place while pinned in a roomy window, hidden in a tiny one.
    Sidebar {
        id: railSidebar
        objectName: "railSidebar"
        parent: shell.railSlot
        width: implicitWidth
        height: parent.height
        rail: true
        pinned: shell.win.sidebarPinned && !shell.win.compact
        drawer: shell.win.drawerNav
        currentView: shell.win.currentView
        onNavigate: (key) => shell.win.navigate(key, false)
    }
    NavDrawer {
        id: drawer
        // The window's slot above its click-away layer.
        parent: shell.win.drawerSlot
        anchors.fill: parent
        open: shell.win.drawerOpen
        currentView: shell.win.currentView
        onNavigate: (key) => shell.win.navigate(key, true)
        onCloseRequested: shell.win.sidebarPinned = false
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer
import "../kit/FocusReturn.js" as FocusReturn

// The full sidebar laid over the content in a narrow window. While open it holds the keyboard:
// Escape closes it, other keys stop here, and focus goes back where it was when it closes.
FocusScope {
    id: root

    // Shown over the content.
    property bool open: false
    // The page on screen.
    property string currentView: "dialer"
    readonly property alias sidebar: sidebar
    // Where focus was before the drawer took it.
    property Item _returnFocus: null

    signal navigate(string key)
    signal closeRequested()

    visible: root.open
    onOpenChanged: {
        if (root.open) {
            root._returnFocus = root.Window.activeFocusItem
            root.forceActiveFocus()
        } else if (root._returnFocus) {
            FocusReturn.give(root._returnFocus) // qmllint disable
            root._returnFocus = null
        }
    }

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Escape)
            root.closeRequested()
        // Tab still walks the rows.
        event.accepted = event.key !== Qt.Key_Tab && event.key !== Qt.Key_Backtab
    }

    Sidebar {
        id: sidebar
        objectName: "drawerSidebar"
        anchors.fill: parent
        currentView: root.currentView
        onNavigate: (key) => root.navigate(key)
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls
import OrvixDialer
import "../kit/FocusReturn.js" as FocusReturn

// The full sidebar laid over the content in a narrow window. While open it holds the keyboard:
// Escape closes it, other keys stop here, and focus goes back where it was when it closes.
FocusScope {
    id: root

    // Shown over the content.
    property bool open: false
    // Laid over the window, it holds the keyboard as a sheet would (FocusKeeper).
    readonly property bool holdsKeyboard: true
    // The page on screen.
    property string currentView: "dialer"
    readonly property alias sidebar: sidebar
    // Where focus was before the drawer took it.
    property Item _returnFocus: null

    signal navigate(string key)
    signal closeRequested()

    visible: root.open
    onOpenChanged: {
        root._lastInside = null
        if (root.open) {
            root._returnFocus = root.Window.activeFocusItem
            root.forceActiveFocus()
        } else if (root._returnFocus) {
            FocusReturn.give(root._returnFocus) // qmllint disable
            root._returnFocus = null
        }
    }

    // The row Tab was last on inside the drawer.
    property Item _lastInside: null

    function _inside(item, container) {
        for (let p = item; p; p = p.parent) {
            if (p === container)
                return true
        }
        return false
    }
    // Each row takes Tab itself, so from the last one Tab would leave for the page beneath the
    // scrim: the keyboard goes round the drawer's rows instead.
    function _fence() {
        const f = root.Window.activeFocusItem
        if (!root.open || !f)
            return
        if (root._inside(f, root)) {
            root._lastInside = f
            return
        }
        // A popup over the drawer, or the drawer not yet entered.
        if (!root._lastInside || root._inside(f, root.Overlay.overlay))
            return
        const rows = []
        for (let it = root.nextItemInFocusChain(true); it && root._inside(it, root) && rows.indexOf(it) < 0;
             it = it.nextItemInFocusChain(true))
            rows.push(it)
        if (rows.length === 0)
            return
        const forward = root._lastInside === rows[rows.length - 1]
        const to = forward ? rows[0] : rows[rows.length - 1]
        to.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
    }
    Connections {
        target: root.Window.window
        function onActiveFocusItemChanged() { root._fence() }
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

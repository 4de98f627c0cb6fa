// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer

TestCase {
    id: testCase
    name: "ShellNavDrawer"
    width: 400
    height: 600
    visible: true
    when: windowShown

    // What lies beneath the drawer: a field that takes keys.
    TextInput {
        id: field
        x: 250
        width: 100
        height: 30
    }
    NavDrawer {
        id: drawer
        width: 168
        height: 600
        onCloseRequested: drawer.open = false
    }
    Component {
        id: mainComponent
        Main {}
    }

    function init() {
        drawer.open = false
        field.text = ""
        field.forceActiveFocus()
        // The fixture reacts while nothing covers it.
        keyClick(Qt.Key_X)
        compare(field.text, "x")
    }

    function test_escapeCloses() {
        drawer.open = true
        verify(drawer.activeFocus)
        keyClick(Qt.Key_Y)
        compare(field.text, "x")
        keyClick(Qt.Key_Escape)
        verify(!drawer.open)
        verify(field.activeFocus)
    }

    function test_tabWalksRows() {
        drawer.open = true
        keyClick(Qt.Key_Tab)
        verify(drawer.sidebar.navTarget("dialer").activeFocus)
        keyClick(Qt.Key_Tab)
        verify(drawer.sidebar.navTarget("contacts").activeFocus)
        keyClick(Qt.Key_Escape)
        verify(!drawer.open)
        verify(field.activeFocus)
    }

    function test_windowDrawer_data() {
        return [
            { tag: "compact", w: 760 },
            { tag: "tiny", w: 360 }
        ]
    }
    function test_windowDrawer(d) {
        // The first-run tour would open over the window on its own timer and take the clicks.
        store._tourCompleted = true
        const w = createTemporaryObject(mainComponent, testCase, { "arguments": ["orvix"] })
        w.width = d.w
        tryCompare(w.contentItem, "width", d.w)
        waitForRendering(w.contentItem)
        const acc = w.headerBar.accountButton
        const at = acc.mapToItem(w.contentItem, acc.width / 2, acc.height / 2)
        // Without the drawer a click there opens the profile page.
        mouseClick(w.contentItem, at.x, at.y)
        compare(w.currentView, "profile")
        w.currentView = "dialer"

        mouseClick(w.headerBar.menuButton)
        verify(w.navDrawer.visible)
        verify(w.navDrawer.activeFocus)
        compare(w.sidebar.visible, d.w !== 360)
        // A click away closes the drawer and reaches nothing beneath.
        mouseClick(w.contentItem, at.x, at.y)
        verify(!w.sidebarPinned)
        verify(!w.navDrawer.visible)
        compare(w.currentView, "dialer")

        // Choosing a destination closes it too.
        w.sidebarPinned = true
        waitForRendering(w.contentItem)
        mouseClick(w.navDrawer.sidebar.navTarget("contacts"))
        compare(w.currentView, "contacts")
        verify(!w.sidebarPinned)
    }
}

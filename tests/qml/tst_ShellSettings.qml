// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls
import QtTest
import OrvixDialer

// The settings sheet as the window opens it: from the rail, the drawer and the header.
TestCase {
    id: testCase
    name: "ShellSettings"
    width: 400
    height: 300
    visible: true
    when: windowShown

    Component {
        id: mainComponent
        Main {}
    }
    Component {
        id: fieldComponent
        TextField { width: 200 }
    }

    function makeWin(width) {
        const w = createTemporaryObject(mainComponent, testCase, { "arguments": ["orvix"] })
        verify(w)
        w.width = width
        tryCompare(w.contentItem, "width", width)
        // The tour would cover the window; it is not what these tests are about.
        store._tourCompleted = true
        return w
    }
    function init() {
        app.loggedIn = true
        store._tourCompleted = true
        dialer.calls = []
    }

    function test_opensAndKeepsThePage_data() {
        return [
            { tag: "rail", width: 1100, fromDrawer: false },
            { tag: "drawer", width: 500, fromDrawer: true }
        ]
    }
    function test_opensAndKeepsThePage(d) {
        const w = makeWin(d.width)
        w.currentView = "contacts"
        if (d.fromDrawer)
            w.sidebarPinned = true
        w.navigate("settings", d.fromDrawer)
        tryCompare(w.deviceSettings, "visible", true)
        compare(w.currentView, "contacts")
        compare(w.sidebarPinned, false)
        compare(dialer.calls.filter(c => c.name === "refreshFollowUps").length, 0)
        // Held down however it was opened (hidden in the narrowest window, but still held).
        verify(findChild(w.headerBar, "settingsBtn").selected)
    }

    function test_blocksTheWindowAndGivesFocusBack() {
        const w = makeWin(1100)
        w.requestActivate()
        tryVerify(() => w.active)
        // The dialer page takes the focus when it is built: let it, then move it.
        tryVerify(() => w.body.dialerLoader.item !== null)
        wait(50)
        const field = createTemporaryObject(fieldComponent, w.contentItem, { "z": 5 })
        field.forceActiveFocus()
        tryVerify(() => field.activeFocus)
        // Typing reaches the field while the sheet is closed...
        keyClick(Qt.Key_7)
        compare(field.text, "7")
        w.openSettings()
        tryCompare(w.deviceSettings, "opened", true)
        // ...and nothing while it is open.
        keyClick(Qt.Key_8)
        compare(field.text, "7")
        keyClick(Qt.Key_Escape)
        tryCompare(w.deviceSettings, "visible", false)
        verify(field.activeFocus)
    }

    function inSheet(w, item) {
        for (let p = item; p; p = p.parent)
            if (p === w.deviceSettings.contentItem)
                return true
        return false
    }

    // Tab and Backtab walk the sheet's controls and never leave it; other keys still stop there.
    function test_tabWalksTheSheet_data() {
        return [
            { tag: "Tab", key: Qt.Key_Tab, modifiers: Qt.NoModifier },
            { tag: "Backtab", key: Qt.Key_Backtab, modifiers: Qt.ShiftModifier }
        ]
    }
    function test_tabWalksTheSheet(d) {
        const w = makeWin(1100)
        w.requestActivate()
        tryVerify(() => w.active)
        tryVerify(() => w.body.dialerLoader.item !== null)
        w.openSettings()
        tryCompare(w.deviceSettings, "opened", true)
        const seen = []
        for (let i = 0; i < 6; ++i) {
            keyClick(d.key, d.modifiers)
            const f = w.activeFocusItem
            verify(f && inSheet(w, f), "step " + i + " left the sheet: " + f)
            seen.push(f)
        }
        verify(seen.filter((f, i) => seen.indexOf(f) === i).length >= 3, "Tab moved the focus")
        keyClick(Qt.Key_Escape)
        tryCompare(w.deviceSettings, "visible", false)
    }

    // Escape hands the keyboard back to the control that opened the sheet, showing its ring as
    // it did, however the sheet was opened from the keyboard.
    function test_escapeGivesTheOpenerBack_data() {
        return [
            { tag: "header settings button by Return", opener: "header", key: Qt.Key_Return },
            { tag: "header settings button by Space", opener: "header", key: Qt.Key_Space },
            { tag: "rail settings row by Return", opener: "rail", key: Qt.Key_Return }
        ]
    }
    function test_escapeGivesTheOpenerBack(d) {
        const w = makeWin(1100)
        w.requestActivate()
        tryVerify(() => w.active)
        tryVerify(() => w.body.dialerLoader.item !== null)
        wait(50)
        const opener = d.opener === "header" ? findChild(w.headerBar, "settingsBtn") : w.sidebar.navTarget("settings")
        verify(opener)
        opener.forceActiveFocus(Qt.TabFocusReason)
        keyClick(d.key)
        tryCompare(w.deviceSettings, "opened", true)
        verify(!opener.activeFocus)
        keyClick(Qt.Key_Escape)
        tryCompare(w.deviceSettings, "visible", false)
        verify(opener.activeFocus, "the keyboard is back on the opener, not on " + w.activeFocusItem)
        verify(d.opener === "header" ? opener.visualFocus : findChild(opener, "focusRing").visible, "its ring shows")
        // Typing goes nowhere else: the number field beneath did not take it.
        keyClick(Qt.Key_5)
        verify(opener.activeFocus)
    }

    // The sheets are dialogs a screen reader can name.
    function test_sheetsNamed_data() {
        return [
            { tag: "settings", sheet: "settings", name: "Settings" },
            { tag: "sign out", sheet: "signOut", name: "Sign out" }
        ]
    }
    function test_sheetsNamed(d) {
        const w = makeWin(1100)
        if (d.sheet === "settings")
            w.openSettings()
        else
            w.confirmSignOut()
        const sheet = d.sheet === "settings" ? w.deviceSettings : w.logoutConfirm
        tryCompare(sheet, "opened", true)
        // The popup's own item is the dialog node: its title is the name it is read out by.
        compare(sheet.contentItem.parent.title, d.name)
        sheet.close()
        tryCompare(sheet, "visible", false)
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer
import "../../qml/shell/NavLogic.js" as NavLogic
import "support/Waits.js" as Waits

TestCase {
    id: testCase
    name: "ShellNavHeader"
    width: 400
    height: 300
    visible: true
    when: windowShown

    Component {
        id: mainComponent
        Main {}
    }

    function findChild(item, name) {
        if (!item)
            return null
        if (item.objectName === name)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const hit = findChild(item.children[i], name)
            if (hit)
                return hit
        }
        return null
    }
    function makeWin(width, args) {
        // The first-run tour would open over the window on its own timer and take the clicks
        // and keys; it is not what these are about.
        store._tourCompleted = true
        const w = createTemporaryObject(mainComponent, testCase, { "arguments": args || ["orvix"] })
        verify(w)
        w.width = width
        tryCompare(w.contentItem, "width", width)
        return w
    }
    function cleanup() {
        app.loggedIn = true
        app.phone = "+919800000001"
        app.calls = []
        availability.mappedAccounts = []
        dialerPerms.masked = false
        Theme.dark = false
    }

    // Which controls each width keeps; rows 4, 8 and 9 also need a signed-in agent.
    function test_controls_data() {
        const two = [{ "id": "a1", "name": "Acme" }, { "id": "a2", "name": "Beta" }]
        return [
            { tag: "wide dialer", w: 1200, view: "dialer", inn: true, accounts: two,
              shown: ["accountSwitcher", "numberBlock", "presence", "trafficMeter", "linkMeter", "themeButton", "settingsBtn"],
              hidden: [] },
            { tag: "wide other page", w: 1200, view: "history", inn: true, accounts: two,
              shown: ["accountSwitcher", "trafficMeter", "settingsBtn"], hidden: ["numberBlock"] },
            { tag: "medium", w: 1000, view: "dialer", inn: true, accounts: two,
              shown: ["accountSwitcher", "trafficMeter", "linkMeter"], hidden: ["numberBlock"] },
            { tag: "unmapped agent", w: 1200, view: "dialer", inn: true, accounts: [],
              shown: ["numberBlock"], hidden: ["accountSwitcher"] },
            { tag: "compact", w: 760, view: "dialer", inn: true, accounts: two,
              shown: ["presence", "linkMeter", "themeButton", "settingsBtn"],
              hidden: ["accountSwitcher", "numberBlock", "trafficMeter"] },
            { tag: "tiny", w: 360, view: "dialer", inn: true, accounts: two,
              shown: ["presence", "linkMeter", "reloadButton", "accountButton"],
              hidden: ["accountSwitcher", "trafficMeter", "themeButton", "settingsBtn"] },
            { tag: "preview signed out", w: 1200, view: "dialer", inn: false, accounts: two,
              shown: ["presence", "themeButton", "settingsBtn", "accountButton"],
              hidden: ["accountSwitcher", "trafficMeter", "linkMeter"] }
        ]
    }
    function test_controls(d) {
        availability.mappedAccounts = d.accounts
        app.loggedIn = d.inn
        const w = makeWin(d.w, d.inn ? ["orvix"] : ["orvix", "--preview-shell"])
        w.currentView = d.view
        const h = w.headerBar
        for (const name of d.shown)
            verify(findChild(h, name).visible, name + " shown")
        for (const name of d.hidden)
            verify(!findChild(h, name).visible, name + " hidden")
        // Nothing runs past the window's right edge.
        const acc = h.accountButton
        verify(acc.mapToItem(w.contentItem, acc.width, 0).x <= d.w, "account button inside")
        compare(h.titleLabel.font.pixelSize, d.w === 360 ? 14 : 16)
    }

    function test_title_data() {
        return [
            { tag: "dialer", view: "dialer", title: "Dialer" },
            { tag: "history", view: "history", title: "Recent" },
            { tag: "analytics", view: "analytics", title: "Calls" },
            { tag: "totals", view: "totals", title: "Call summary" },
            { tag: "profile", view: "profile", title: "Profile" },
            { tag: "unknown", view: "settings", title: "" },
            { tag: "a call started from the history", view: "history", state: "in-progress", title: "Call" },
            { tag: "a call ringing from the dialer", view: "dialer", state: "ringing", title: "Call" },
            { tag: "a call's wrap-up", view: "history", state: "completed", title: "Call" },
            { tag: "the profile during a call", view: "profile", state: "in-progress", title: "Profile" }
        ]
    }
    function test_title(d) {
        const w = makeWin(1000)
        w.currentView = d.view
        call.state = d.state || "idle"
        compare(w.headerBar.titleLabel.text, d.title)
        call.state = "idle"
        compare(w.headerBar.titleLabel.text, NavLogic.pageTitle(d.view))
    }

    function test_spinner_data() {
        return [
            { tag: "reloaded", end: "reloaded" },
            { tag: "sign-out", end: "signout" }
        ]
    }
    function test_spinner(d) {
        const w = makeWin(1000)
        const h = w.headerBar
        app.reloading()
        verify(h.busy)
        tryVerify(() => h.spinning)
        tryVerify(() => h.reloadButton.iconItem.rotation > 0)
        if (d.end === "reloaded")
            app.reloaded()
        else
            app.loggedIn = false
        verify(!h.busy)
        verify(!h.spinning)
        compare(h.reloadButton.iconItem.rotation, 0)
    }

    function test_buttons() {
        const w = makeWin(1200)
        const h = w.headerBar
        for (const name of ["menuButton", "reloadButton", "themeButton", "settingsBtn", "accountButton"])
            verify(findChild(h, name).Accessible.name !== "", name + " has a name")
        compare(h.menuButton.Accessible.name, "Menu")
        verify(h.systemCheckAnchor === findChild(h, "settingsBtn"))

        mouseClick(h.reloadButton)
        compare(app.calls[app.calls.length - 1].name, "hardReload")

        mouseClick(h.themeButton)
        verify(Theme.dark)
        compare(store._darkMode, true)
        mouseClick(h.themeButton)
        verify(!Theme.dark)
        compare(store._darkMode, false)

        mouseClick(h.accountButton)
        compare(w.currentView, "profile")
        verify(h.accountButton.selected)

        compare(h.menuButton.tip, "Expand menu")
        mouseClick(h.menuButton)
        verify(w.sidebarPinned)
        compare(h.menuButton.tip, "Collapse menu")
    }

    // The agent's own number and the business's calling number are no customer data: a masked
    // agent sees them whole.
    function test_ownNumbersUnmasked_data() {
        return [
            { tag: "unmasked", masked: false },
            { tag: "masked", masked: true }
        ]
    }
    function test_ownNumbersUnmasked(d) {
        dialerPerms.masked = d.masked
        const w = makeWin(1200)
        const h = w.headerBar
        compare(h.accountButton.tip, app.phone)
        compare(findChild(h, "numberLabel").text, "Select")
        w.fromNumberLabel = "+14155550123"
        compare(findChild(h, "numberLabel").text, "+14155550123")
        app.phone = ""
        compare(h.accountButton.tip, "Account")
    }

    // The system check opens for the keyboard too: on the settings button it drops, Tab goes
    // into it onto "Check again" (ringed, Return and Space check again), Tab goes on to the
    // account button, Backtab and Escape go back to the settings button.
    function test_systemCheckByKeyboard_data() {
        return [
            { tag: "Return checks again", key: Qt.Key_Return, refreshes: 1, then: "stays" },
            { tag: "Space checks again", key: Qt.Key_Space, refreshes: 1, then: "stays" },
            { tag: "Tab goes on", key: Qt.Key_Tab, refreshes: 0, then: "accountButton" },
            { tag: "Backtab goes back", key: Qt.Key_Backtab, mods: Qt.ShiftModifier, refreshes: 0, then: "settingsBtn" },
            { tag: "Escape goes back", key: Qt.Key_Escape, refreshes: 0, then: "settingsBtn", closes: true }
        ]
    }
    function test_systemCheckByKeyboard(d) {
        const w = makeWin(1200)
        w.requestActivate()
        tryVerify(() => w.active)
        const h = w.headerBar
        const settings = findChild(h, "settingsBtn")
        const flyout = h.systemCheck
        systemInfo.calls = []
        h.themeButton.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Tab)
        verify(settings.activeFocus)
        tryCompare(flyout, "opened", true, Waits.ceiling)
        keyClick(Qt.Key_Tab)
        const recheck = findChild(flyout.contentItem, "sysRecheck")
        verify(recheck.activeFocus, "Tab went into the flyout, not " + w.activeFocusItem + " " + (w.activeFocusItem ? w.activeFocusItem.objectName : ""))
        let ring = false
        for (let i = 0; i < recheck.children.length; ++i)
            ring = ring || (recheck.children[i].innerRadius !== undefined && recheck.children[i].visible)
        verify(ring, "Check again shows its ring")
        keyClick(d.key, d.mods || Qt.NoModifier)
        compare(systemInfo.calls.filter(c => c.name === "refresh").length, d.refreshes)
        if (d.then === "stays") {
            verify(recheck.activeFocus)
            verify(flyout.opened)
            return
        }
        const next = findChild(h, d.then)
        verify(next.activeFocus, d.then + " has the keyboard")
        verify(next.visualFocus, d.then + " shows its ring")
        if (d.closes || d.then === "accountButton")
            tryCompare(flyout, "opened", false, Waits.ceiling)
    }
}

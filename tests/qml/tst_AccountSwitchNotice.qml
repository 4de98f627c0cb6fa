// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer

TestCase {
    id: testCase
    name: "AccountSwitchNotice"
    width: 800
    height: 200
    visible: true
    when: windowShown

    Component {
        id: noticeComponent
        AccountSwitchNotice { width: testCase.width }
    }
    // The notice with a control after it, as in the window.
    Component {
        id: withNextComponent
        Column {
            width: testCase.width
            AccountSwitchNotice { width: parent.width }
            Rectangle {
                objectName: "after"
                width: 40
                height: 20
                activeFocusOnTab: true
            }
        }
    }
    Component {
        id: mainComponent
        Main {}
    }

    // The service announces both at once: the name is there when the id changes.
    function fail(id, name) {
        availability.switchFailedName = name
        availability.switchFailedId = id
    }
    // A switch waits for the call to end; `name` "" is the own account.
    function waitFor(on, name) {
        availability.switchAfterCall = on
        availability.switchAfterCallName = name
    }

    function init() {
        app.loggedIn = true
        availability.calls = []
        availability.isAdmin = true
        fail("", "")
        waitFor(false, "")
    }
    function cleanup() {
        app.loggedIn = true
        call.unreadWritesFile = ""
        availability.isAdmin = false
        availability.accountAdminId = ""
        availability.switchLandedId = ""
        availability.switchLandedName = ""
        fail("", "")
        waitFor(false, "")
    }

    function test_shown_data() {
        return [
            { tag: "no failed switch", id: "", loggedIn: true, shown: false },
            { tag: "switch failed", id: "9b2e7c40", loggedIn: true, shown: true },
            { tag: "signed out", id: "9b2e7c40", loggedIn: false, shown: false }
        ]
    }
    function test_shown(d) {
        app.loggedIn = d.loggedIn
        fail(d.id, "Northwind <b>Collections</b>")
        const n = createTemporaryObject(noticeComponent, testCase)
        compare(n.visible, d.shown)
        compare(n.height, d.shown ? 46 : 0)
        compare(n.Accessible.ignored, !d.shown)
        if (!d.shown)
            return
        // The account's name as the service gives it, never as markup.
        const title = findChild(n, "switchNoticeTitle")
        compare(title.text, "Couldn't switch to Northwind <b>Collections</b>")
        compare(title.textFormat, Text.PlainText)
        compare(n.Accessible.name, title.text)
        verify(n.Accessible.description !== "")
    }

    // What the strip says and offers: a failed switch is retried or given up; one that waits for
    // the call says so, and may be given up while the agent works in their own account.
    function test_states_data() {
        return [
            { tag: "failed", failed: true, waiting: false, own: true, name: "Northwind Collections",
              title: "Couldn't switch to Northwind Collections", retry: true, stay: true },
            { tag: "failed, while a retry's token waits", failed: true, waiting: true, own: true, name: "Northwind Collections",
              title: "Couldn't switch to Northwind Collections", retry: true, stay: true },
            { tag: "waits for the call, from the own account", failed: false, waiting: true, own: true, name: "Northwind Collections",
              title: "Switching to Northwind Collections after this call", retry: false, stay: true },
            { tag: "waits for the call, from another account", failed: false, waiting: true, own: false, name: "Acme Support",
              title: "Switching to Acme Support after this call", retry: false, stay: false },
            { tag: "waits for the call, to the own account", failed: false, waiting: true, own: false, name: "",
              title: "Switching to your own account after this call", retry: false, stay: false }
        ]
    }
    function test_states(d) {
        availability.isAdmin = d.own
        if (d.failed)
            fail("9b2e7c40", d.name)
        waitFor(d.waiting, d.waiting && !d.failed ? d.name : "Other")
        const n = createTemporaryObject(noticeComponent, testCase)
        verify(n.visible)
        const title = findChild(n, "switchNoticeTitle")
        compare(title.text, d.title)
        compare(n.Accessible.name, d.title)
        verify(n.Accessible.description !== "")
        compare(findChild(n, "switchRetry").visible, d.retry)
        const stay = findChild(n, "switchStay")
        compare(stay.visible, d.stay)
        if (d.stay)
            compare(stay.Accessible.name, "Stay in my account, without switching to " + d.name)
    }

    // The failed switch's retry goes through: the strip, in the room it had, says the agent now
    // works in that account, until OK (by pointer or keyboard), whichever order the failure and
    // the account reach it in, and from whichever account it failed. A switch given up, then
    // chosen again, or picked again while it fails, is the agent's own doing and says nothing.
    function test_landed_data() {
        return [
            { tag: "the retry lands, the failure cleared first", lands: "failure first", says: true, key: 0 },
            { tag: "the retry lands, the account first", lands: "account first", says: true, key: Qt.Key_Return },
            { tag: "from another account, the failure first", from: "2c7d10aa", fails: "failure first",
              lands: "failure first", says: true, key: 0 },
            { tag: "from another account, the account first", from: "2c7d10aa", fails: "account first",
              lands: "account first", says: true, key: Qt.Key_Space },
            { tag: "given up, then chosen again", lands: "failure first", pick: "given up", says: false },
            { tag: "picked again while it fails", lands: "failure first", pick: "again", says: false }
        ]
    }
    function test_landed(d) {
        // In the service each of these is one change: its handlers may run in either order.
        const inOrder = (first, steps) => (first === "account first" ? steps.reverse() : steps).forEach(f => f())
        const id = "9b2e7c40"
        availability.accountAdminId = d.from || ""
        const n = createTemporaryObject(noticeComponent, testCase)
        inOrder(d.fails, [() => fail(id, "Northwind Collections"), () => availability.accountAdminId = ""])
        verify(n.visible)
        const height = n.height
        if (d.pick === "given up") {
            availability.switchToAccount("")
            fail("", "")
            wait(0)
            availability.switchToAccount(id)
        } else if (d.pick === "again") {
            availability.switchToAccount(id)
        } else {
            availability.switchLandedId = id
            availability.switchLandedName = "Northwind Collections"
        }
        inOrder(d.lands, [() => fail("", ""), () => availability.accountAdminId = id])
        if (!d.says) {
            verify(!n.visible, "a switch the agent chose is said to have landed")
            return
        }
        verify(n.visible, "the strip went without a word")
        compare(n.height, height)
        compare(findChild(n, "switchNoticeTitle").text, "Switched to Northwind Collections")
        compare(n.Accessible.name, "Switched to Northwind Collections")
        compare(findChild(n, "switchNoticeDetail").text,
                "The switch went through: you're working in Northwind Collections now. Anything you typed stays.")
        verify(!findChild(n, "switchStay").visible)
        const ok = findChild(n, "switchRetry")
        compare(ok.Accessible.name, "OK, working in Northwind Collections")
        availability.calls = []
        if (d.key) {
            ok.forceActiveFocus(Qt.TabFocusReason)
            keyClick(d.key)
        } else {
            mouseClick(ok)
        }
        verify(!n.visible, "OK leaves the strip")
        compare(availability.calls, [{ "name": "dismissSwitchLanded", "args": [] }])
    }

    // Stay in my account, by pointer or from the keyboard alone: the switch is given up as when
    // the own account is picked in the switcher, which a narrow window does not show.
    function test_stay_data() {
        return [
            { tag: "failed, click", failed: true, key: 0 },
            { tag: "failed, space", failed: true, key: Qt.Key_Space },
            { tag: "waiting, return", failed: false, key: Qt.Key_Return }
        ]
    }
    function test_stay(d) {
        if (d.failed)
            fail("9b2e7c40", "Northwind Collections")
        else
            waitFor(true, "Northwind Collections")
        const n = createTemporaryObject(noticeComponent, testCase)
        const btn = findChild(n, "switchStay")
        if (d.key) {
            btn.forceActiveFocus(Qt.TabFocusReason)
            verify(btn.visualFocus)
            keyClick(d.key)
        } else {
            mouseClick(btn)
        }
        compare(availability.calls, [{ "name": "switchToAccount", "args": [""] }])
    }

    // Retry has the keyboard when the retry's token comes during a call: Retry goes, and the
    // keyboard moves on to Stay in my account beside it.
    function test_retryHandsOnWhenItGoes() {
        fail("9b2e7c40", "Northwind Collections")
        const n = createTemporaryObject(noticeComponent, testCase)
        const retry = findChild(n, "switchRetry")
        retry.forceActiveFocus(Qt.TabFocusReason)
        verify(retry.activeFocus)
        // In the service's order: the token waits, then the failure is over.
        waitFor(true, "Northwind Collections")
        fail("", "")
        verify(n.visible)
        verify(!retry.visible)
        const stay = findChild(n, "switchStay")
        verify(stay.activeFocus, "the keyboard stays on the hidden Retry")
        verify(stay.visualFocus)
    }

    // Retry by pointer or from the keyboard alone: the switch is tried at once.
    function test_retry_data() {
        return [
            { tag: "click", key: 0 },
            { tag: "space", key: Qt.Key_Space },
            { tag: "return", key: Qt.Key_Return }
        ]
    }
    function test_retry(d) {
        fail("9b2e7c40", "Northwind Collections")
        const n = createTemporaryObject(noticeComponent, testCase)
        const btn = findChild(n, "switchRetry")
        compare(btn.Accessible.name, "Retry the switch to Northwind Collections")
        if (d.key) {
            btn.forceActiveFocus(Qt.TabFocusReason)
            verify(btn.visualFocus)
            keyClick(d.key)
        } else {
            mouseClick(btn)
        }
        compare(availability.calls, [{ "name": "retrySwitch", "args": [] }])
    }

    // The switch goes through while Retry has the keyboard: the strip hides and the keyboard moves
    // on to the next control instead of staying on the hidden button.
    function test_handsOnWhenHidden() {
        fail("9b2e7c40", "Northwind Collections")
        const col = createTemporaryObject(withNextComponent, testCase)
        const btn = findChild(col, "switchRetry")
        btn.forceActiveFocus(Qt.TabFocusReason)
        verify(btn.activeFocus)
        fail("", "")
        verify(!btn.visible)
        const now = testCase.Window.window.activeFocusItem
        verify(now !== btn, "the hidden button keeps the keyboard")
        compare(now, findChild(col, "after"))
    }

    // In the window: under the header, pushing the body down, reached by Tab, and gone once the
    // switch goes through.
    function test_inTheWindow() {
        const w = createTemporaryObject(mainComponent, testCase, { "arguments": ["orvix"] })
        verify(w)
        w.width = 1000
        tryCompare(w.contentItem, "width", 1000)
        const n = findChild(w.contentItem, "accountSwitchNotice")
        verify(n)
        const bodyTop = w.body.mapToItem(w.contentItem, 0, 0).y
        verify(!n.visible)
        fail("9b2e7c40", "Northwind Collections")
        verify(n.visible)
        tryVerify(() => w.body.mapToItem(w.contentItem, 0, 0).y === bodyTop + 46)
        const btn = findChild(n, "switchRetry")
        let reached = false
        for (let i = 0; i < 40 && !reached; ++i) {
            keyClick(Qt.Key_Tab)
            reached = btn.activeFocus
        }
        verify(reached, "Retry is in the Tab order")
        // Under the notice about unread call data when both show, the body below both.
        call.unreadWritesFile = "/tmp/call-writes.unreadable.json"
        const unread = findChild(w.contentItem, "unreadWritesNotice")
        tryVerify(() => w.body.mapToItem(w.contentItem, 0, 0).y === bodyTop + 92)
        compare(n.mapToItem(w.contentItem, 0, 0).y, unread.mapToItem(w.contentItem, 0, 0).y + 46)
        call.unreadWritesFile = ""
        fail("", "")
        verify(!n.visible)
        tryVerify(() => w.body.mapToItem(w.contentItem, 0, 0).y === bodyTop)
    }
}

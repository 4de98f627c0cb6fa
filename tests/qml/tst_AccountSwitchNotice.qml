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

    function fail(id, name) {
        availability.switchFailedId = id
        availability.switchFailedName = name
    }

    function init() {
        app.loggedIn = true
        availability.calls = []
        fail("", "")
    }
    function cleanup() {
        app.loggedIn = true
        call.unreadWritesFile = ""
        fail("", "")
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

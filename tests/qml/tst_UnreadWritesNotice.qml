// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer

TestCase {
    id: testCase
    name: "UnreadWritesNotice"
    width: 800
    height: 200
    visible: true
    when: windowShown

    readonly property string kept: "/home/agent/.local/share/OrvixDialerQt-private/call-writes.unreadable-20261214-083000.json"

    Component {
        id: noticeComponent
        UnreadWritesNotice { width: testCase.width }
    }

    function find(item, name) {
        if (!item)
            return null
        if (item.objectName === name)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const hit = find(item.children[i], name)
            if (hit)
                return hit
        }
        return null
    }

    function init() {
        app.loggedIn = true
        call.calls = []
        call.unreadWritesFile = ""
    }
    function cleanup() {
        app.loggedIn = true
        call.unreadWritesFile = ""
    }

    function test_shown_data() {
        return [
            { tag: "nothing lost", file: "", loggedIn: true, shown: false },
            { tag: "file kept aside", file: testCase.kept, loggedIn: true, shown: true },
            { tag: "signed out", file: testCase.kept, loggedIn: false, shown: false }
        ]
    }
    function test_shown(d) {
        app.loggedIn = d.loggedIn
        call.unreadWritesFile = d.file
        const n = createTemporaryObject(noticeComponent, testCase)
        compare(n.visible, d.shown)
        compare(n.height, d.shown ? 46 : 0)
        if (d.shown)
            compare(find(n, "noticeFile").text, "The file was kept as " + testCase.kept)
    }

    // Read and dismissed from the keyboard alone: it goes, and says so to the controller.
    function test_dismissFromKeyboard_data() {
        return [ { tag: "space", key: Qt.Key_Space }, { tag: "return", key: Qt.Key_Return } ]
    }
    function test_dismissFromKeyboard(d) {
        call.unreadWritesFile = testCase.kept
        const n = createTemporaryObject(noticeComponent, testCase)
        const btn = find(n, "noticeDismiss")
        verify(btn.Accessible.name !== "")
        btn.forceActiveFocus(Qt.TabFocusReason)
        verify(btn.visualFocus)
        keyClick(d.key)
        compare(call.calls, [{ "name": "dismissUnreadWrites", "args": [] }])
        compare(n.visible, false)
    }

    // A long path is cut in the middle, and the button stays inside the strip at 800 px.
    function test_longPathFits() {
        call.unreadWritesFile = "/" + "very-long-folder/".repeat(20) + "call-writes.unreadable-20261214-083000.json"
        const n = createTemporaryObject(noticeComponent, testCase)
        waitForRendering(n)
        const btn = find(n, "noticeDismiss")
        verify(btn.mapToItem(n, btn.width, 0).x <= n.width)
        verify(find(n, "noticeFile").truncated)
    }
}

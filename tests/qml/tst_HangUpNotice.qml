// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer

TestCase {
    id: testCase
    name: "HangUpNotice"
    width: 800
    height: 200
    visible: true
    when: windowShown

    Component {
        id: noticeComponent
        HangUpNotice { width: testCase.width }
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
        call.hangUpUnconfirmed = false
    }
    function cleanup() {
        app.loggedIn = true
        call.hangUpUnconfirmed = false
    }

    // Shown while a hang-up of the signed-in agent is not confirmed, and gone once it is; said to
    // a screen reader as an alert, its words plain text.
    function test_shown_data() {
        return [
            { tag: "confirmed", unconfirmed: false, loggedIn: true, shown: false },
            { tag: "not confirmed", unconfirmed: true, loggedIn: true, shown: true },
            { tag: "signed out", unconfirmed: true, loggedIn: false, shown: false }
        ]
    }
    function test_shown(d) {
        app.loggedIn = d.loggedIn
        call.hangUpUnconfirmed = d.unconfirmed
        const n = createTemporaryObject(noticeComponent, testCase)
        compare(n.visible, d.shown)
        compare(n.height, d.shown ? 46 : 0)
        compare(n.Accessible.ignored, !d.shown)
        const title = find(n, "hangUpNoticeTitle")
        const detail = find(n, "hangUpNoticeDetail")
        compare(title.textFormat, Text.PlainText)
        compare(detail.textFormat, Text.PlainText)
        compare(n.Accessible.role, Accessible.AlertMessage)
        compare(n.Accessible.name, title.text)
        compare(n.Accessible.description, detail.text)
        call.hangUpUnconfirmed = false
        compare(n.visible, false)
    }

    // Its words fit the strip at the narrowest window.
    function test_fitsAt800() {
        call.hangUpUnconfirmed = true
        const n = createTemporaryObject(noticeComponent, testCase)
        waitForRendering(n)
        verify(!find(n, "hangUpNoticeTitle").truncated)
        verify(!find(n, "hangUpNoticeDetail").truncated)
    }
}

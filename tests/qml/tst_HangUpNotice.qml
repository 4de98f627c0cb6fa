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
        call.hangUpGivenUp = false
        call.calls = []
    }
    function cleanup() {
        app.loggedIn = true
        call.hangUpUnconfirmed = false
        call.hangUpGivenUp = false
    }

    // Shown while a hang-up of the signed-in agent is not confirmed, and gone once it is; one
    // given up says the line could not be confirmed closed until dismissed, before one still
    // tried. Said to a screen reader as an alert, its words plain text.
    function test_shown_data() {
        return [
            { tag: "confirmed", unconfirmed: false, givenUp: false, loggedIn: true, shown: false },
            { tag: "not confirmed", unconfirmed: true, givenUp: false, loggedIn: true, shown: true },
            { tag: "given up", unconfirmed: false, givenUp: true, loggedIn: true, shown: true },
            { tag: "given up, another still tried", unconfirmed: true, givenUp: true, loggedIn: true, shown: true },
            { tag: "signed out", unconfirmed: true, givenUp: false, loggedIn: false, shown: false },
            { tag: "given up, signed out", unconfirmed: false, givenUp: true, loggedIn: false, shown: false }
        ]
    }
    function test_shown(d) {
        app.loggedIn = d.loggedIn
        call.hangUpUnconfirmed = d.unconfirmed
        call.hangUpGivenUp = d.givenUp
        const n = createTemporaryObject(noticeComponent, testCase)
        compare(n.visible, d.shown)
        compare(n.height, d.shown ? 46 : 0)
        compare(n.Accessible.ignored, !d.shown)
        const title = find(n, "hangUpNoticeTitle")
        const detail = find(n, "hangUpNoticeDetail")
        const dismiss = find(n, "hangUpNoticeDismiss")
        compare(title.textFormat, Text.PlainText)
        compare(detail.textFormat, Text.PlainText)
        compare(n.Accessible.role, Accessible.AlertMessage)
        compare(n.Accessible.name, title.text)
        compare(n.Accessible.description, detail.text)
        compare(title.text.indexOf("could not be confirmed closed") >= 0, d.givenUp)
        compare(dismiss.visible, d.shown && d.givenUp)
        call.hangUpUnconfirmed = false
        call.hangUpGivenUp = false
        compare(n.visible, false)
    }

    // Dismissed by the pointer or the keyboard, the given-up word goes, once; a hang-up still
    // tried then shows as such.
    function test_dismiss_data() {
        return [ { tag: "click", key: 0 }, { tag: "Return", key: Qt.Key_Return }, { tag: "Space", key: Qt.Key_Space } ]
    }
    function test_dismiss(d) {
        call.hangUpGivenUp = true
        call.hangUpUnconfirmed = true
        const n = createTemporaryObject(noticeComponent, testCase)
        const dismiss = find(n, "hangUpNoticeDismiss")
        verify(dismiss.visible)
        verify(dismiss.Accessible.name.length > 0)
        if (d.key === 0) {
            mouseClick(dismiss)
        } else {
            dismiss.forceActiveFocus(Qt.TabFocusReason)
            keyClick(d.key)
        }
        compare(call.calls.filter(c => c.name === "dismissHangUpGivenUp").length, 1)
        verify(n.visible)
        verify(!dismiss.visible)
        verify(find(n, "hangUpNoticeTitle").text.indexOf("may still be open") >= 0)
    }

    // Its words fit the strip at the narrowest window, the Dismiss button beside them.
    function test_fitsAt800_data() {
        return [ { tag: "not confirmed", givenUp: false }, { tag: "given up", givenUp: true } ]
    }
    function test_fitsAt800(d) {
        call.hangUpUnconfirmed = !d.givenUp
        call.hangUpGivenUp = d.givenUp
        const n = createTemporaryObject(noticeComponent, testCase)
        waitForRendering(n)
        verify(!find(n, "hangUpNoticeTitle").truncated)
        verify(!find(n, "hangUpNoticeDetail").truncated)
    }
}

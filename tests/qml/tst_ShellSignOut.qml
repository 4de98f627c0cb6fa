// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer

TestCase {
    id: testCase
    name: "ShellSignOut"
    width: 640
    height: 480
    visible: true
    when: windowShown

    Item {
        id: page
        anchors.fill: parent

        property int clicks: 0

        MouseArea {
            anchors.fill: parent
            onClicked: page.clicks += 1
        }
        TextInput {
            id: field
            width: 200
            height: 30
        }
    }

    Component {
        id: confirmComponent
        SignOutConfirm {}
    }
    Component {
        id: confirmSpyComponent
        SignalSpy { signalName: "confirmed" }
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

    function init() {
        page.clicks = 0
        field.text = ""
        field.forceActiveFocus()
        verify(field.activeFocus)
        // The fixture reacts when nothing covers it.
        keyClick(Qt.Key_X)
        compare(field.text, "x")
        mouseClick(page, 600, 400)
        compare(page.clicks, 1)
        page.clicks = 0
        field.text = ""
        field.forceActiveFocus()
    }

    function open() {
        const c = createTemporaryObject(confirmComponent, testCase)
        c.open()
        tryCompare(c, "opened", true)
        return c
    }

    function test_blocksKeysAndMouse() {
        const c = open()
        keyClick(Qt.Key_A)
        keyClick(Qt.Key_Return)
        compare(field.text, "")
        verify(c.opened)
        mousePress(page, 600, 400)
        compare(page.clicks, 0)
        mouseRelease(page, 600, 400)
        compare(page.clicks, 0)
        tryCompare(c, "visible", false)
    }

    function test_closesAndGivesFocusBack_data() {
        return [ { tag: "escape", how: "escape" }, { tag: "cancel", how: "cancel" },
                 { tag: "outside", how: "outside" }, { tag: "sign out", how: "confirm" } ]
    }
    function test_closesAndGivesFocusBack(d) {
        const c = open()
        const spy = createTemporaryObject(confirmSpyComponent, testCase, { "target": c })
        verify(!field.activeFocus)
        if (d.how === "escape")
            keyClick(Qt.Key_Escape)
        else if (d.how === "outside")
            mouseClick(page, 600, 400)
        else
            mouseClick(findChild(c.contentItem, d.how === "cancel" ? "cancelSignOut" : "confirmSignOut"))
        tryCompare(c, "visible", false)
        compare(spy.count, d.how === "confirm" ? 1 : 0)
        verify(field.activeFocus, "focus did not come back")
        keyClick(Qt.Key_B)
        compare(field.text, "b")
        compare(page.clicks, 0)
    }

    // During a call the dialog says the call will be ended, on its title, its words, its button
    // and to a screen reader, and confirming still only asks the window to sign out (which ends
    // the call); between calls it says what it always said. Its words fit the dialog.
    function test_saysACallEnds_data() {
        return [ { tag: "between calls", live: false }, { tag: "during a call", live: true } ]
    }
    function test_saysACallEnds(d) {
        const c = createTemporaryObject(confirmComponent, testCase, { "callLive": d.live })
        c.open()
        tryCompare(c, "opened", true)
        const title = findChild(c.contentItem, "signOutTitle")
        const detail = findChild(c.contentItem, "signOutDetail")
        const confirm = findChild(c.contentItem, "confirmSignOut")
        compare(title.text.indexOf("call") >= 0, d.live)
        compare(detail.text.indexOf("will be ended") >= 0, d.live)
        verify(detail.text.indexOf("sign in again") >= 0)
        compare(confirm.text, d.live ? "End call and sign out" : "Sign out")
        compare(c.contentItem.parent.title, d.live ? "End the call and sign out" : "Sign out")
        compare(title.textFormat, Text.PlainText)
        compare(detail.textFormat, Text.PlainText)
        waitForRendering(c.contentItem)
        verify(confirm.contentItem.implicitWidth <= confirm.width, "the button's words are cut")
        verify(confirm.mapToItem(c.contentItem, confirm.width, 0).x <= c.contentItem.width)
        const spy = createTemporaryObject(confirmSpyComponent, testCase, { "target": c })
        mouseClick(confirm)
        tryCompare(c, "visible", false)
        compare(spy.count, 1)
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer
import "support/Waits.js" as Waits

// The add-to-call dialog (what it hands to the call controller, how it closes, that it blocks
// the screen beneath) and the conference failure toast (what it shows and for how long).
TestCase {
    id: testCase
    name: "InCallMerge"
    width: 400
    height: 480
    visible: true
    when: windowShown

    // The screen beneath: counts clicks and takes typed keys.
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
        id: dialogComponent
        MergeDialog {}
    }
    Component {
        id: toastComponent
        ConferenceToast {}
    }

    function init() {
        call.calls = []
        page.clicks = 0
        field.text = ""
        field.forceActiveFocus()
        verify(field.activeFocus)
        // The fixture reacts when nothing covers it.
        keyClick(Qt.Key_X)
        compare(field.text, "x")
        mouseClick(page, 380, 460)
        compare(page.clicks, 1)
        page.clicks = 0
        field.text = ""
        field.forceActiveFocus()
    }

    function openDialog() {
        const d = createTemporaryObject(dialogComponent, testCase)
        d.open()
        tryCompare(d.popup, "opened", true)
        return d
    }

    function sent() {
        return call.calls.filter((c) => c.name === "mergeParticipant").map((c) => c.args[0])
    }

    function test_opensWithFocusInTheNumber() {
        const d = openDialog()
        verify(d.numberField.activeFocus)
        verify(!field.activeFocus)
    }

    // A screen reader's box for the number field is the box drawn round it.
    function test_numberAccessibleBox() {
        const d = openDialog()
        Waits.frames(testCase, testCase.Window.window, 1)
        const box = findChild(d.popup.contentItem, "numberBox")
        const field = d.numberField
        const at = field.mapToItem(box, 0, 0)
        compare([Math.round(at.x), Math.round(at.y), Math.round(field.width), Math.round(field.height)],
                [0, 0, Math.round(box.width), Math.round(box.height)])
    }

    // Return or the button hands over the number normalised as the main dial does it (the
    // country code added); a blank entry or one that normalises to nothing sends nothing, the
    // latter saying why under the field without moving the buttons, until the entry is edited.
    function test_submit_data() {
        return [
            { tag: "return", typed: "  98765 43210 ", how: "return", sent: ["+919876543210"] },
            { tag: "button", typed: "+91 98765-43210", how: "button", sent: ["+919876543210"] },
            { tag: "letters refused", typed: "ext", how: "return", sent: [], enabled: true },
            { tag: "refused, button", typed: "call me", how: "button", sent: [], enabled: true },
            { tag: "blanks, return", typed: "   ", how: "return", sent: [] },
            { tag: "blanks, button", typed: "   ", how: "button", sent: [] },
            { tag: "empty, return", typed: "", how: "return", sent: [] },
        ]
    }
    function test_submit(d) {
        app._normalized = { "98765 43210": "+919876543210", "+91 98765-43210": "+919876543210", "ext": "",
                           "call me": "" }
        const dlg = openDialog()
        dlg.numberField.text = d.typed
        const add = findChild(dlg.popup.contentItem, "mergeAdd")
        compare(add.enabled, d.sent.length > 0 || d.enabled === true)
        const refusal = findChild(dlg.popup.contentItem, "mergeRefusal")
        Waits.frames(testCase, testCase.Window.window, 1)
        const addAt = add.mapToItem(null, 0, 0).y
        if (d.how === "return")
            keyClick(Qt.Key_Return)
        else
            mouseClick(add)
        compare(sent(), d.sent)
        const refused = d.sent.length === 0 && d.typed.trim() !== ""
        compare(refusal.opacity, refused ? 1 : 0)
        compare(refusal.Accessible.ignored, !refused)
        // What is refused here holds no digit (the rest: tst_DialRule).
        compare(refusal.text, refused ? "There is no phone number to call" : refusal.text)
        compare(dlg.numberField.Accessible.description, refused ? "There is no phone number to call." : "")
        if (refused)
            verify(dlg.numberField.activeFocus, "the keyboard is not back in the field")
        if (d.sent.length === 0) {
            verify(dlg.popup.opened)
            compare(dlg.numberField.text, d.typed)
            Waits.frames(testCase, testCase.Window.window, 1)
            compare(add.mapToItem(null, 0, 0).y, addAt)
            dlg.numberField.forceActiveFocus()
            keyClick(Qt.Key_5)
            compare(refusal.opacity, 0)
            return
        }
        tryCompare(dlg.popup, "visible", false)
        compare(dlg.numberField.text, "")
        verify(field.activeFocus, "focus did not come back")
    }

    // Cancel, Escape or a press outside close without sending and keep the number.
    function test_closeKeepsNumber_data() {
        return [ { tag: "escape", how: "escape" }, { tag: "cancel", how: "cancel" },
                 { tag: "outside", how: "outside" } ]
    }
    function test_closeKeepsNumber(d) {
        const dlg = openDialog()
        keyClick(Qt.Key_5)
        keyClick(Qt.Key_5)
        compare(dlg.numberField.text, "55")
        if (d.how === "escape")
            keyClick(Qt.Key_Escape)
        else if (d.how === "cancel")
            mouseClick(findChild(dlg.popup.contentItem, "mergeCancel"))
        else
            mouseClick(page, 380, 460)
        tryCompare(dlg.popup, "visible", false)
        compare(sent(), [])
        compare(page.clicks, 0)
        verify(field.activeFocus, "focus did not come back")
        keyClick(Qt.Key_B)
        compare(field.text, "b")
        dlg.open()
        tryCompare(dlg.popup, "opened", true)
        compare(dlg.numberField.text, "55")
    }

    // Keys and clicks meant for the screen beneath reach nothing while the dialog is open.
    function test_blocksTheScreen() {
        const dlg = openDialog()
        keyClick(Qt.Key_A)
        keyClick(Qt.Key_Tab)
        keyClick(Qt.Key_B)
        keyClick(Qt.Key_Up)
        compare(field.text, "")
        verify(!field.activeFocus)
        verify(dlg.popup.opened)
        mousePress(page, 380, 460)
        compare(page.clicks, 0)
        mouseRelease(page, 380, 460)
        compare(page.clicks, 0)
    }

    // The toast: the message as plain text without the reply body, one line. It logs nothing:
    // the reply body may name the party being added, and the controller has logged the failure.
    function test_toastText_data() {
        return [
            { tag: "merge failure", sig: "mergeFailed", msg: "No calling number selected",
              shown: "No calling number selected" },
            { tag: "hold failure", sig: "holdFailed", msg: "Hold isn’t available on this call",
              shown: "Hold isn’t available on this call" },
            { tag: "markup stays text", sig: "mergeFailed", msg: "<b>Busy</b><img src=\"http://127.0.0.1:9/x.png\">",
              shown: "<b>Busy</b><img src=\"http://127.0.0.1:9/x.png\">" },
            { tag: "reply body left out", sig: "mergeFailed",
              msg: "Error transferring - server replied: Bad Request [HTTP 400: {\"error\":\"Priya Sharma on +15550100199\"}]",
              shown: "The call service couldn't add them (Bad Request). Try again." },
            { tag: "service address left out", sig: "mergeFailed",
              msg: "Error transferring http://127.0.0.1:41234/callctl/orvix/merge-into-call - server replied: Internal Server Error [HTTP 500: oops]",
              shown: "The call service couldn't add them (Internal Server Error). Try again." },
            { tag: "no reason given", sig: "mergeFailed",
              msg: "Error transferring https://callctl.example/orvix/merge-into-call - server replied: ",
              shown: "The call service couldn't add them. Try again." },
            { tag: "body with brackets and lines", sig: "mergeFailed",
              msg: "Server error [HTTP 502: <html>\n[upstream] down</html>]",
              shown: "Server error" },
            { tag: "only the tail", sig: "mergeFailed", msg: " [HTTP 503: busy]",
              shown: "The call service couldn't add them (HTTP 503). Try again." },
            { tag: "newlines flattened", sig: "mergeFailed", msg: "Could not add\n123 to the call",
              shown: "Could not add 123 to the call" },
        ]
    }
    function test_toastText(d) {
        const toast = createTemporaryObject(toastComponent, testCase)
        verify(!toast.visible)
        failOnWarning(/.?/)
        call[d.sig](d.msg)
        verify(toast.visible)
        const label = findChild(toast, "mergeErrTxt")
        compare(label.text, d.shown)
        compare(label.textFormat, Text.PlainText)
        compare(toast.Accessible.name, d.shown)
    }

    // A merge the service accepted is confirmed; one it refused shows only the refusal.
    function test_mergeSettles_data() {
        return [
            { tag: "accepted", failure: "", shown: "Dialling them into the call", confirming: true },
            { tag: "refused", failure: "Could not add 123 to the call", shown: "Could not add 123 to the call", confirming: false },
        ]
    }
    function test_mergeSettles(d) {
        call.merging = false
        const toast = createTemporaryObject(toastComponent, testCase)
        call.merging = true
        verify(!toast.visible)
        call.merging = false
        if (d.failure !== "")
            call.mergeFailed(d.failure)
        tryVerify(() => toast.visible, Waits.ceiling, "nothing says how adding the party went")
        wait(50)
        compare(findChild(toast, "mergeErrTxt").text, d.shown)
        compare(toast.confirming, d.confirming)
        compare(String(toast.border.color), String(d.confirming ? Theme.green : Theme.red))
    }

    // A long message never makes the toast wider than its cap; the text wraps inside it, whole.
    function test_toastWraps_data() {
        return [ { tag: "cap 352 in a 400 window", host: 400, cap: 352 },
                 { tag: "cap 520 in a wide window", host: 1200, cap: 520 } ]
    }
    function test_toastWraps(d) {
        const holder = createTemporaryObject(holderComponent, testCase, { "width": d.host })
        const toast = createTemporaryObject(toastComponent, holder)
        compare(toast.maxWidth, d.cap)
        call.mergeFailed("The calling service refused the participant because the destination number is on the account's do-not-call list and cannot be dialled from this calling number")
        compare(toast.width, d.cap)
        const label = findChild(toast, "mergeErrTxt")
        verify(!label.truncated)
        verify(label.width <= toast.width - 28)
        verify(label.lineCount > 1)
        verify(label.y >= 0 && label.y + label.contentHeight <= toast.height, "the text runs out of the toast")
    }
    Component {
        id: holderComponent
        Item { height: 100 }
    }

    // One toast for both signals: the later message replaces the earlier and keeps it up for
    // the full time again; then it goes.
    function test_toastReplacedThenGone() {
        const toast = createTemporaryObject(toastComponent, testCase)
        compare(toast.timer.interval, 4000)
        call.holdFailed("Hold isn’t available on this call")
        verify(toast.timer.running)
        toast.timer.stop()
        call.mergeFailed("No calling number selected")
        compare(findChild(toast, "mergeErrTxt").text, "No calling number selected")
        verify(toast.timer.running, "a later failure did not start the time again")
        verify(toast.visible)
        tryCompare(toast, "visible", false, Waits.ceiling)
        compare(toast.message, "")
    }
}

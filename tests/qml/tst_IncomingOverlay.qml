// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer
import "support/Waits.js" as Waits

TestCase {
    id: testCase
    name: "IncomingOverlay"
    width: 800
    height: 600
    visible: true
    when: windowShown

    // What lies beneath the sheet: it counts presses and takes typing.
    Item {
        id: page
        anchors.fill: parent

        property int presses: 0
        property int returns: 0

        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            onPressed: page.presses += 1
        }
        TextInput {
            id: field
            width: 200
            height: 30
            Keys.onReturnPressed: page.returns += 1
        }
    }

    Component {
        id: overlayComponent
        IncomingOverlay {}
    }

    readonly property var one: [{ "callId": "c1", "number": "9876543210", "name": "Ravi Kumar" }]
    readonly property var three: [
        { "callId": "c1", "number": "9876543210", "name": "Ravi Kumar" },
        { "callId": "c2", "number": "919812345678", "name": "" },
        { "callId": "c3", "number": "Incoming call", "name": "Incoming call" }
    ]

    function findAll(item, name, out, seen) {
        seen = seen || []
        if (!item || seen.indexOf(item) >= 0)
            return out
        seen.push(item)
        if (item.objectName === name && item.visible)
            out.push(item)
        for (let i = 0; i < item.children.length; ++i)
            findAll(item.children[i], name, out, seen)
        if (item.contentItem)
            findAll(item.contentItem, name, out, seen)
        return out
    }
    function find(item, name) { return findAll(item, name, [])[0] || null }

    function init() {
        testCase.width = 800
        Theme.dark = false
        incoming.incomingCalls = []
        incoming.calls = []
        dialerPerms.masked = false
        page.presses = 0
        page.returns = 0
        field.text = ""
        field.forceActiveFocus()
        verify(field.activeFocus)
        // The fixture reacts while nothing covers it.
        keyClick(Qt.Key_X)
        keyClick(Qt.Key_Return)
        compare(field.text, "x")
        compare(page.returns, 1)
        mousePress(page, 700, 500)
        mouseRelease(page, 700, 500)
        compare(page.presses, 1)
        page.presses = 0
        page.returns = 0
        field.text = ""
    }
    function cleanup() { Theme.dark = false }

    function show(list) {
        incoming.incomingCalls = list
        const o = createTemporaryObject(overlayComponent, page)
        verify(o)
        waitForRendering(o)
        return o
    }

    function test_blocksAndTakesFocus_data() {
        return [ { tag: "one call", calls: one }, { tag: "three calls", calls: three } ]
    }
    function test_blocksAndTakesFocus(d) {
        const o = show(d.calls)
        verify(!field.activeFocus)
        verify(o.activeFocus || o.Window.activeFocusItem && o.Window.activeFocusItem !== field)
        keyClick(Qt.Key_A)
        keyClick(Qt.Key_Return)
        keyClick(Qt.Key_Tab)
        compare(field.text, "")
        compare(page.returns, 0)
        mousePress(page, 790, 590)
        mouseRelease(page, 790, 590)
        mouseMove(page, 400, 10)
        compare(page.presses, 0)
        // Tab stays among the sheet's own buttons.
        for (let i = 0; i < 8; ++i) {
            keyClick(Qt.Key_Tab)
            verify(o.Window.activeFocusItem !== field)
        }
        compare(incoming.calls.length, 0)
        o.destroy()
        tryVerify(() => field.activeFocus, Waits.ceiling, "focus did not come back")
        keyClick(Qt.Key_B)
        compare(field.text, "b")
    }

    function test_singleCard() {
        const o = show(one)
        verify(!o.multi)
        verify(find(o, "singleCard"))
        verify(!find(o, "queue"))
        compare(find(o, "callerNumber").text, "+91 98765 43210")
        compare(find(o, "callerName").text, "Ravi Kumar")
        verify(o.pulsing)
        mouseClick(find(o, "declineButton"))
        mouseClick(find(o, "acceptButton"))
        compare(incoming.calls, [{ "name": "reject", "args": [] }, { "name": "accept", "args": [] }])
    }

    function test_nameRule_data() {
        return [
            { tag: "name", name: "Ravi", number: "9876543210", shown: true },
            { tag: "empty", name: "", number: "9876543210", shown: false },
            { tag: "same as number", name: "9876543210", number: "9876543210", shown: false },
            { tag: "differs in form", name: "+91 98765 43210", number: "919876543210", shown: true }
        ]
    }
    function test_nameRule(d) {
        const calls = [{ "callId": "a", "number": d.number, "name": d.name },
                       { "callId": "b", "number": d.number, "name": d.name }]
        const o = show(calls.slice(0, 1))
        compare(!!find(o, "callerName"), d.shown)
        incoming.incomingCalls = calls
        waitForRendering(o)
        compare(findAll(o, "rowName", []).length, d.shown ? 2 : 0)
    }

    // A call whose details could not be read says so on its name line, beside a name it has.
    function test_unreadDetails_data() {
        const said = "Caller's details couldn't be read"
        return [
            { tag: "no name", name: "", unread: true, line: said },
            { tag: "a name from the notification", name: "Ravi Kumar", unread: true, line: "Ravi Kumar · " + said },
            { tag: "the number as the name", name: "9876543210", unread: true, line: said },
            { tag: "a number in the name, masked", name: "Desk 9123456789", unread: true, masked: true,
              line: "Desk (912) XXX-XXXX · " + said },
            { tag: "read", name: "Ravi Kumar", unread: false, line: "Ravi Kumar" }
        ]
    }
    function test_unreadDetails(d) {
        dialerPerms.masked = d.masked === true
        const calls = [{ "callId": "a", "number": "9876543210", "name": d.name, "unread": d.unread },
                       { "callId": "b", "number": "555", "name": "" }]
        const o = show(calls.slice(0, 1))
        compare(find(o, "callerName").text, d.line)
        compare(find(o, "callerName").textFormat, Text.PlainText)
        incoming.incomingCalls = calls
        waitForRendering(o)
        compare(findAll(o, "rowName", []).map(r => r.text), [d.line])
    }

    // Numbers are written as every page writes them, then masked; a number in the name is masked
    // as it is written.
    function test_masking_data() {
        return [
            { tag: "ten digits", number: "9876543210", masked: true, shown: "+91 XXX-XXX-XXXX", other: "+91 98765 43210" },
            { tag: "twelve digits", number: "919876543210", masked: true, shown: "+91 XXX-XXX-XXXX", other: "+91 98765 43210" },
            { tag: "abroad", number: "+1 415 555 0100", masked: true, shown: "+1 XXX-XXX-XXXX", other: "+14155550100" },
            { tag: "placeholder", number: "Incoming call", masked: true, shown: "Incoming call", other: "Incoming call" },
            { tag: "short", number: "123456", masked: true, shown: "123456", other: "123456" },
            { tag: "off", number: "9876543210", masked: false, shown: "+91 98765 43210", other: "+91 XXX-XXX-XXXX" },
            { tag: "off, with its country code", number: "+919876543210", masked: false, shown: "+91 98765 43210",
              other: "+91 XXX-XXX-XXXX" },
            { tag: "a number in the name", number: "9876543210", name: "Desk 9123456789", masked: true,
              shown: "+91 XXX-XXX-XXXX", other: "+91 98765 43210", nameShown: "Desk (912) XXX-XXXX",
              nameOther: "Desk 9123456789" }
        ]
    }
    function test_masking(d) {
        dialerPerms.masked = d.masked
        const calls = [{ "callId": "a", "number": d.number, "name": d.name || "" }]
        const o = show(calls)
        compare(find(o, "callerNumber").text, d.shown)
        if (d.name)
            compare(find(o, "callerName").text, d.nameShown)
        // Permissions settling while it shows switch the number live.
        dialerPerms.masked = !d.masked
        compare(find(o, "callerNumber").text, d.other)
        if (d.name)
            compare(find(o, "callerName").text, d.nameOther)
        // The queue's rows show them alike.
        dialerPerms.masked = d.masked
        incoming.incomingCalls = calls.concat([{ "callId": "b", "number": "555", "name": "" }])
        waitForRendering(o)
        compare(findAll(o, "rowNumber", [])[0].text, d.shown)
        if (d.name)
            compare(findAll(o, "rowName", [])[0].text, d.nameShown)
    }

    function test_queue() {
        const o = show(three)
        verify(o.multi)
        verify(!find(o, "singleCard"))
        verify(!o.pulsing)
        compare(find(o, "queueTitle").text, "3 incoming calls")
        const rows = findAll(o, "rowNumber", [])
        compare(rows.map(r => r.text), ["+91 98765 43210", "+91 98123 45678", "Incoming call"])
        const declines = findAll(o, "rowDecline", [])
        const accepts = findAll(o, "rowAccept", [])
        mouseClick(declines[1])
        mouseClick(accepts[0])
        compare(incoming.calls, [{ "name": "reject", "args": ["c2"] }, { "name": "accept", "args": ["c1"] }])
        compare(accepts[2].Accessible.name, "Accept Incoming call, #3 in line")
        compare(declines[0].Accessible.name, "Decline +91 98765 43210, #1 in line")
    }

    // Masked numbers alike still leave each queued call its place and its wait.
    function test_queueTellsMaskedCallsApart_data() {
        return [
            { tag: "waits known", ages: [42000, 5000], places: ["#1 in line · waiting 0:42", "#2 in line · waiting 0:05"] },
            { tag: "a long wait", ages: [725000, 0], places: ["#1 in line · waiting 12:05", "#2 in line · waiting 0:00"] },
            { tag: "wait unknown", ages: [-1, -1], places: ["#1 in line", "#2 in line"] }
        ]
    }
    function test_queueTellsMaskedCallsApart(d) {
        dialerPerms.masked = true
        const base = 1700000000000
        const calls = d.ages.map((age, i) => ({ "callId": "c" + i, "number": "98765432" + i + "0", "name": "",
                                                "queuedAt": age < 0 ? 0 : base - age }))
        const o = show(calls)
        o.fixedNow = base
        const numbers = findAll(o, "rowNumber", []).map(r => r.text)
        compare(numbers[0], numbers[1], "the masked numbers look alike")
        compare(findAll(o, "rowPlace", []).map(r => r.text), d.places)
        const accepts = findAll(o, "rowAccept", [])
        compare(accepts[1].Accessible.name, "Accept " + numbers[1] + ", " + d.places[1])
    }

    // Back to one call: the single card returns and the pulse starts again from 1.0.
    function test_queueToSingle() {
        const o = show(one)
        const ring = find(o, "avatarRing")
        tryVerify(() => ring.scale > 1.01, Waits.ceiling, "the ring never pulsed")
        incoming.incomingCalls = three
        verify(!o.pulsing)
        compare(ring.scale, 1)
        incoming.incomingCalls = one
        verify(o.pulsing)
        compare(ring.scale, 1)
        verify(find(o, "singleCard"))
    }

    // The sheet coming under a resting pointer: a click before the pointer moves (one meant for
    // the window beneath) answers and declines nothing; once the pointer moves, or a key is
    // pressed, the same click does.
    function test_arrivalUnderRestingPointer_data() {
        return [
            { tag: "the single card's Accept", list: one, button: "acceptButton", call: "accept", args: [], release: "move" },
            { tag: "the single card's Decline", list: one, button: "declineButton", call: "reject", args: [], release: "move" },
            { tag: "a queued call's Accept", list: three, button: "rowAccept", call: "accept", args: ["c1"], release: "move" },
            { tag: "the single card's Accept, a key", list: one, button: "acceptButton", call: "accept", args: [], release: "key" }
        ]
    }
    function test_arrivalUnderRestingPointer(d) {
        tryVerify(() => testCase.Window.window.active, Waits.ceiling, "the test's window is not active")
        const first = show(d.list)
        const b = find(first, d.button)
        const at = b.mapToItem(page, b.width / 2, b.height / 2)
        first.destroy()
        tryVerify(() => !find(page, d.button), Waits.ceiling, "the sheet stayed")
        incoming.incomingCalls = []
        mouseMove(page, at.x, at.y)
        const o = show(d.list)
        mouseClick(page, at.x, at.y)
        compare(incoming.calls, [])
        compare(page.presses, 0)
        if (d.release === "key")
            keyClick(Qt.Key_Shift)
        else
            mouseMove(page, at.x + 2, at.y)
        mouseClick(page, at.x + 2, at.y)
        compare(incoming.calls, [{ "name": d.call, "args": d.args }])
        compare(page.presses, 0)
    }

    // A call that comes or goes while the pointer rests on the queue's rows waits for it to move
    // (or a key), said by the cue, so another caller's button never comes under the hand; a
    // pointer resting elsewhere on the sheet sees the queue as it is at once.
    function test_queueHeldUnderRestingPointer_data() {
        const gained = [{ "callId": "c0", "number": "9000011111", "name": "" }].concat(three)
        return [
            { tag: "a call goes, resting on a row", onRow: true, to: three.slice(1), release: "move" },
            { tag: "a call comes first, resting on a row", onRow: true, to: gained, release: "move" },
            { tag: "a call goes, resting on a row, a key", onRow: true, to: three.slice(1), release: "key" },
            { tag: "a call goes, resting beside the rows", onRow: false, to: three.slice(1) },
            { tag: "a call comes first, resting beside the rows", onRow: false, to: gained }
        ]
    }
    function test_queueHeldUnderRestingPointer(d) {
        const o = show(three)
        tryVerify(() => o.Window.window.active, Waits.ceiling, "the test's window is not active")
        const numbers = () => findAll(o, "rowNumber", []).map(r => r.text)
        const before = numbers()
        const cue = find(o, "queueWaitCue")
        verify(cue)
        const decline = findAll(o, "rowDecline", [])[1]
        const at = d.onRow ? decline.mapToItem(o, decline.width / 2, decline.height / 2) : Qt.point(8, 8)
        mouseMove(o, at.x, at.y)
        mouseMove(o, at.x + 1, at.y)
        incoming.incomingCalls = d.to
        waitForRendering(o)
        if (!d.onRow) {
            compare(numbers().length, d.to.length)
            compare(cue.count, 0)
            return
        }
        compare(numbers(), before)
        compare(cue.count, 1)
        // The title counts the callers waiting now, not the rows held.
        compare(find(o, "queueTitle").text, d.to.length + " incoming calls")
        if (d.release === "key")
            keyClick(Qt.Key_Shift)
        else
            mouseMove(o, at.x + 4, at.y)
        waitForRendering(o)
        compare(numbers().length, d.to.length)
        compare(cue.count, 0)
    }

    // A caller who goes (hangs up, or a colleague takes the call) while the pointer rests on the
    // queue keeps a row in place, which says so and answers nothing: a press on it neither
    // accepts nor declines, and moves no row. A press on a caller still waiting shows the queue
    // as it is and answers that caller. Rows as the service gives them.
    function test_goneCallerUnderRestingPointer_data() {
        const base = 1700000000000
        const rows = [["c1", "9876543210", "Ravi Kumar"], ["c2", "919812345678", ""], ["c3", "9811122233", "Rohan Das"]]
            .map((r, i) => ({ "callId": r[0], "number": r[1], "name": r[2], "queuedAt": base - 60000 + i * 1000,
                              "unread": false }))
        return [
            { tag: "the caller above goes, Decline pressed on the next", calls: rows, base: base, restOn: [1, "rowDecline"],
              left: [rows[1], rows[2]], gone: [0], title: "2 incoming calls", answered: [{ "name": "reject", "args": ["c2"] }] },
            { tag: "the caller under the pointer goes, Accept pressed on it", calls: rows, base: base, restOn: [1, "rowAccept"],
              left: [rows[0], rows[2]], gone: [1], title: "2 incoming calls", answered: [] },
            { tag: "two go, Accept pressed on the one left", calls: rows, base: base, restOn: [2, "rowAccept"],
              left: [rows[2]], gone: [0, 1], title: "1 incoming call", answered: [{ "name": "accept", "args": ["c3"] }] },
            { tag: "two go, Decline pressed on one gone", calls: rows, base: base, restOn: [0, "rowDecline"],
              left: [rows[2]], gone: [0, 1], title: "1 incoming call", answered: [] }
        ]
    }
    function test_goneCallerUnderRestingPointer(d) {
        const o = show(d.calls)
        o.fixedNow = d.base
        tryVerify(() => o.Window.window.active, Waits.ceiling, "the test's window is not active")
        const button = (i, name) => findAll(o, name, [])[i]
        const places = () => findAll(o, "rowPlace", []).map(r => r.text)
        const numbers = () => findAll(o, "rowNumber", []).map(r => r.text)
        const before = numbers()
        const b = button(d.restOn[0], d.restOn[1])
        const at = b.mapToItem(o, b.width / 2, b.height / 2)
        mouseMove(o, at.x, at.y)
        mouseMove(o, at.x + 1, at.y)
        incoming.incomingCalls = d.left
        waitForRendering(o)
        // Held in place; the going said on its row, in the title's count and by the cue.
        compare(numbers(), before)
        for (let i = 0; i < d.calls.length; ++i) {
            const gone = d.gone.indexOf(i) >= 0
            compare(places()[i] === "No longer waiting", gone, "row " + i + ": " + places()[i])
            compare(button(i, "rowAccept").enabled, !gone, "row " + i + " Accept")
            compare(button(i, "rowDecline").enabled, !gone, "row " + i + " Decline")
        }
        compare(button(d.gone[0], "rowAccept").Accessible.name.split(", ")[1], "No longer waiting")
        compare(find(o, "queueTitle").text, d.title)
        compare(o.Accessible.name, d.title)
        compare(find(o, "queueWaitCue").Accessible.name,
                d.gone.length + (d.gone.length === 1 ? " change" : " changes") + ": waiting for the pointer to move, or a key")
        // The press where the pointer rests, with no move.
        mousePress(o, at.x + 1, at.y)
        mouseRelease(o, at.x + 1, at.y)
        compare(incoming.calls, d.answered)
        waitForRendering(o)
        if (d.answered.length === 0) {
            // Nothing answered, nothing moved.
            compare(numbers(), before)
            compare(places()[d.restOn[0]], "No longer waiting")
            return
        }
        // The agent's press: the queue as it is, at once.
        compare(numbers().length, d.left.length > 1 ? d.left.length : 0)
        verify(places().every(p => p !== "No longer waiting"), places().join(" / "))
    }

    // The keyboard on a caller who goes stays on the sheet, and the queue shows as it is: with the
    // pointer away, and with it resting on the rows (the row held, its buttons turning off).
    function test_goneCallerUnderTheKeyboard_data() {
        return [ { tag: "pointer away", rest: false }, { tag: "pointer resting on the rows", rest: true } ]
    }
    function test_goneCallerUnderTheKeyboard(d) {
        const o = show(three)
        tryVerify(() => o.Window.window.active, Waits.ceiling, "the test's window is not active")
        if (d.rest) {
            const r = findAll(o, "rowDecline", [])[2]
            const at = r.mapToItem(o, r.width / 2, r.height / 2)
            mouseMove(o, at.x, at.y)
            mouseMove(o, at.x + 1, at.y)
        }
        const accept = findAll(o, "rowAccept", [])[0]
        accept.forceActiveFocus(Qt.TabFocusReason)
        verify(accept.activeFocus)
        incoming.incomingCalls = three.slice(1)
        waitForRendering(o)
        const inSheet = (item) => { for (let p = item; p; p = p.parent) { if (p === o) return true } return false }
        verify(o.Window.activeFocusItem && inSheet(o.Window.activeFocusItem), "the sheet lost the keyboard")
        compare(findAll(o, "rowNumber", []).length, 2)
        keyClick(Qt.Key_Tab)
        verify(inSheet(o.Window.activeFocusItem), "Tab left the sheet")
        keyClick(Qt.Key_Return)
        compare(page.returns, 0)
    }

    function test_accessibleNames() {
        const o = show(one)
        compare(find(o, "declineButton").Accessible.name, "Decline")
        compare(find(o, "acceptButton").Accessible.name, "Accept")
        verify(find(o, "declineButton").focusPolicy & Qt.TabFocus)
        verify(find(o, "acceptButton").focusPolicy & Qt.TabFocus)
    }

    function test_listWidth_data() {
        return [ { tag: "1100", w: 1100, list: 560 }, { tag: "360", w: 360, list: 304 } ]
    }
    function test_listWidth(d) {
        testCase.width = d.w
        const o = show(three)
        waitForRendering(o)
        compare(find(o, "queueList").width, d.list)
    }

    // Light text on the fixed dark sheet, whatever the appearance.
    function test_lightText_data() {
        return [ { tag: "light", dark: false }, { tag: "dark", dark: true } ]
    }
    function test_lightText(d) {
        Theme.dark = d.dark
        const o = show(one)
        const n = find(o, "callerNumber").color
        verify(n.r > 0.85 && n.g > 0.85 && n.b > 0.85, "number colour " + n)
        const name = find(o, "callerName").color
        verify(name.r > 0.5 && name.g > 0.5 && name.b > 0.5, "name colour " + name)
        compare(o.color, Qt.rgba(0.06, 0.09, 0.16, 0.97))
        incoming.incomingCalls = three
        waitForRendering(o)
        const t = find(o, "queueTitle").color
        verify(t.r > 0.85 && t.g > 0.85 && t.b > 0.85, "title colour " + t)
    }

    // A service string with markup shows as it stands.
    function test_plainText() {
        const o = show([{ "callId": "a", "number": "<b>12</b>", "name": "<img src='http://127.0.0.1:1/x.png'>" }])
        compare(find(o, "callerNumber").textFormat, Text.PlainText)
        compare(find(o, "callerName").textFormat, Text.PlainText)
        compare(find(o, "callerName").text, "<img src='http://127.0.0.1:1/x.png'>")
    }
}

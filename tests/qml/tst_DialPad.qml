// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer
import "support/Waits.js" as Waits

// The dial-pad column: the number field's API and masking, keys, tones, the brief request and
// the Call button's rule, on a small stand-in for the dialer screen.
Item {
    id: host
    width: 600
    height: 900

    Component {
        id: fixture
        Item {
            id: screen
            anchors.fill: parent
            property string number: ""
            property string tokenId: "tok-1"
            property string agentMode: "manual"
            property string agentId: ""
            property string agentName: "All Agents"
            property int mode: 0
            property bool stacked: mode >= 2
            property var log: []
            readonly property alias pad: column
            function numberEdited() { screen.log.push("numberEdited") }
            function placeCall() { screen.log.push("placeCall") }
            function delChar() {
                column.numberField.removeOne()
                column.numberField.forceActiveFocus()
            }
            DialPadColumn {
                id: column
                screen: screen
                width: 540
            }
        }
    }

    // The Call button alone on the page's background.
    Component {
        id: callButtonStage
        Rectangle {
            readonly property alias button: stagedButton
            width: 340
            height: 96
            color: Theme.bg
            CallButton {
                id: stagedButton
                x: 20
                y: 20
                width: 300
            }
        }
    }

    TestCase {
        name: "DialPad"
        when: windowShown

        function init() {
            dtmf.calls = []
            dialer.calls = []
            dialer.loadingTokens = false
            dialer.brief = { "phone": "", "loading": false, "calls": [] }
            dialerPerms.masked = false
        }

        function make() {
            const s = createTemporaryObject(fixture, host)
            verify(s)
            waitForRendering(s)
            tryVerify(() => s.pad.numberField.activeFocus)
            s.log = []
            return s
        }

        function find(item, name) {
            if (item.objectName === name)
                return item
            const kids = item.data !== undefined ? item.data : []
            for (let i = 0; i < kids.length; ++i) {
                const f = find(kids[i], name)
                if (f)
                    return f
            }
            return null
        }

        function briefRequests() {
            return dialer.calls.filter(c => c.name === "requestBrief")
        }

        function test_setValue_data() {
            return [
                { tag: "unmasked", masked: false, n: "9876543210", shown: "9876543210" },
                { tag: "masked ten digits", masked: true, n: "9876543210", shown: "(987) XXX-XXXX" },
                { tag: "masked with country code", masked: true, n: "+919876543210", shown: "+91 XXX-XXX-XXXX" },
                { tag: "masked short stays readable", masked: true, n: "12345", shown: "12345" },
                { tag: "masked empty", masked: true, n: "", shown: "" },
            ]
        }
        function test_setValue(data) {
            const s = make()
            dialerPerms.masked = data.masked
            s.pad.numberField.setValue(data.n)
            compare(s.pad.numberField.text, data.shown)
            compare(s.pad.numberField.value, data.n)
            compare(s.number, data.n)
            compare(s.log, ["numberEdited"])
            verify(find(s, "briefDebounce").running)
        }

        // Deletion happens before the cursor, or at the end with the cursor at the start.
        function test_removeOne_data() {
            return [
                { tag: "cursor at start", text: "123", cursor: 0, after: "12", cursorAfter: 0 },
                { tag: "cursor in middle", text: "123", cursor: 1, after: "23", cursorAfter: 0 },
                { tag: "cursor at end", text: "123", cursor: 3, after: "12", cursorAfter: 2 },
                { tag: "empty", text: "", cursor: 0, after: "", cursorAfter: 0 },
            ]
        }
        function test_removeOne(data) {
            const s = make()
            const f = s.pad.numberField
            f.setValue(data.text)
            f.cursorPosition = data.cursor
            s.log = []
            s.delChar()
            compare(f.text, data.after)
            compare(s.number, data.after)
            compare(f.cursorPosition, data.cursorAfter)
            verify(f.activeFocus)
            compare(s.log.length, data.text === "" ? 0 : 1)
        }

        // Every text the field shows while a masked number is edited is the masked form, an
        // empty field, or what the agent put in: never a digit of the hidden number.
        function test_maskedEditNeverReveals_data() {
            return [
                { tag: "typed digit", act: "key", arg: "5", after: "5" },
                { tag: "typed plus", act: "key", arg: "+", after: "+" },
                { tag: "backspace", act: "key", arg: Qt.Key_Backspace, after: "" },
                { tag: "delete", act: "key", arg: Qt.Key_Delete, after: "" },
                { tag: "backspace button", act: "delChar", arg: "", after: "" },
                { tag: "keypad", act: "keypad", arg: "7", after: "7" },
                { tag: "letter refused", act: "key", arg: "a", after: "(987) XXX-XXXX", still: true },
                { tag: "arrow moves only", act: "key", arg: Qt.Key_Left, after: "(987) XXX-XXXX", still: true },
            ]
        }
        function test_maskedEditNeverReveals(data) {
            const s = make()
            const f = s.pad.numberField
            dialerPerms.masked = true
            f.setValue("9876543210")
            compare(f.text, "(987) XXX-XXXX")
            const seen = []
            const spy = () => seen.push(f.text)
            f.textChanged.connect(spy)
            if (data.act === "key")
                keyClick(data.arg)
            else if (data.act === "delChar")
                mouseClick(find(s, "backspaceBtn"))
            else
                mouseClick(find(s, "key_" + data.arg))
            f.textChanged.disconnect(spy)
            compare(f.text, data.after)
            compare(f.value, data.still ? "9876543210" : data.after)
            compare(s.number, f.value)
            for (const t of seen)
                verify(t === "(987) XXX-XXXX" || t === "" || t === data.after, t)
        }

        // The permissions arrive and the hidden number shows as it is. A number selected whole
        // (as the window leaves it when it gives the field the keyboard) stays selected whole, so
        // digits typed next replace it; a cursor the agent placed stays a cursor.
        function test_unmaskKeepsTheSelection_data() {
            return [
                { tag: "selected whole", select: true, typed: "98" },
                { tag: "cursor at the end", select: false, typed: "+91987654321098" },
            ]
        }
        function test_unmaskKeepsTheSelection(data) {
            const s = make()
            const f = s.pad.numberField
            dialerPerms.masked = true
            f.setValue("+919876543210")
            compare(f.text, "+91 XXX-XXX-XXXX")
            if (data.select)
                f.takeKeyboard()
            dialerPerms.masked = false
            compare(f.text, "+919876543210")
            compare(f.selectedText, data.select ? f.text : "")
            keyClick(Qt.Key_9)
            keyClick(Qt.Key_8)
            compare(f.value, data.typed)
        }

        // Return and Enter place the call exactly while the Call button is enabled.
        function test_returnOnlyWhileEnabled_data() {
            return [
                { tag: "return", n: "9876543210", token: "tok-1", loading: false, key: Qt.Key_Return, enabled: true },
                { tag: "enter", n: "9876543210", token: "tok-1", loading: false, key: Qt.Key_Enter, enabled: true },
                { tag: "empty number", n: "", token: "tok-1", loading: false, key: Qt.Key_Return, enabled: false },
                { tag: "blank number", n: "  ", token: "tok-1", loading: false, key: Qt.Key_Return, enabled: false },
                { tag: "no calling number", n: "9876543210", token: "", loading: false, key: Qt.Key_Return, enabled: false },
                { tag: "numbers loading", n: "9876543210", token: "tok-1", loading: true, key: Qt.Key_Enter, enabled: false,
                  tokens: [] },
                // No call from a calling number the service no longer offers.
                { tag: "numbers taken away", n: "9876543210", token: "tok-1", loading: false, key: Qt.Key_Return,
                  enabled: false, tokens: [] },
                { tag: "the chosen number taken away", n: "9876543210", token: "tok-1", loading: false, key: Qt.Key_Return,
                  enabled: false, tokens: [{ "id": "tok-2", "name": "+91 80471 12234" }] },
                // A reload with the chosen number in hand leaves the button live under the pointer.
                { tag: "numbers reloading", n: "9876543210", token: "tok-1", loading: true, key: Qt.Key_Enter, enabled: true,
                  tokens: [{ "id": "tok-1", "name": "+91 80471 12233" }] },
                { tag: "numbers reloading without the chosen one", n: "9876543210", token: "tok-1", loading: true,
                  key: Qt.Key_Enter, enabled: false, tokens: [{ "id": "tok-2", "name": "+91 80471 12234" }] },
                { tag: "masked number", n: "9876543210", token: "tok-1", loading: false, key: Qt.Key_Return, enabled: true, masked: true },
            ]
        }
        function test_returnOnlyWhileEnabled(data) {
            const s = make()
            dialerPerms.masked = !!data.masked
            s.tokenId = data.token
            dialer.tokens = data.tokens || [{ "id": "tok-1", "name": "+91 80471 12233" }]
            dialer.loadingTokens = data.loading
            s.pad.numberField.setValue(data.n)
            s.log = []
            compare(s.pad.callBtn.enabled, data.enabled)
            keyClick(data.key)
            compare(s.log, data.enabled ? ["placeCall"] : [])
            compare(s.pad.numberField.value, data.n)
            s.log = []
            mouseClick(s.pad.callBtn)
            compare(s.log, data.enabled ? ["placeCall"] : [])
        }

        // The calling numbers taken away: the Call button turns off at once, except under a
        // pointer resting on it, where it waits for the pointer to move; a press there shows it
        // off at once (the page places no call from a number no longer offered).
        function test_callWaitsForTheRestingPointer_data() {
            return [
                { tag: "pointer away", rest: false, release: "" },
                { tag: "pointer on Call, then it moves", rest: true, release: "move" },
                { tag: "pointer on Call, then a press", rest: true, release: "press" },
            ]
        }
        function test_callWaitsForTheRestingPointer(data) {
            const s = make()
            dialer.tokens = [{ "id": "tok-1", "name": "+91 80471 12233" }]
            s.pad.numberField.setValue("9876543210")
            const b = s.pad.callBtn
            verify(b.enabled)
            tryVerify(() => b.Window.window.active, Waits.ceiling, "the test's window is not active")
            const at = data.rest ? b.mapToItem(host, b.width / 2, b.height / 2) : Qt.point(host.width - 2, host.height - 2)
            mouseMove(host, at.x, at.y)
            mouseMove(host, at.x + 1, at.y)
            dialer.tokens = []
            compare(b.enabled, data.rest)
            if (!data.rest)
                return
            s.log = []
            if (data.release === "move") {
                mouseMove(host, at.x + 4, at.y)
            } else {
                mouseClick(host, at.x + 1, at.y)
                compare(s.log, ["placeCall"])
            }
            compare(b.enabled, false)
        }

        // Tabbing into the field selects the number left in it, so what is typed replaces it; a
        // click only places the cursor.
        function test_tabSelects_data() {
            return [
                { tag: "Tab", how: "tab", selected: true },
                { tag: "Shift+Tab", how: "backtab", selected: true },
                { tag: "click", how: "click", selected: false },
            ]
        }
        function test_tabSelects(data) {
            const s = make()
            const field = s.pad.numberField
            field.setValue("+919812345622")
            const key1 = find(s.pad, "key_1")
            verify(key1)
            key1.forceActiveFocus(Qt.TabFocusReason)
            verify(!field.activeFocus)
            if (data.how === "tab")
                field.forceActiveFocus(Qt.TabFocusReason)
            else if (data.how === "backtab")
                keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
            else
                mouseClick(field)
            verify(field.activeFocus)
            compare(field.selectedText, data.selected ? "+919812345622" : "")
            keyClick(Qt.Key_9)
            keyClick(Qt.Key_8)
            if (data.selected)
                compare(field.value, "98")
            else
                compare(field.value.length, "+919812345622".length + 2)
        }

        // Physical keys sound only for the twelve pad characters; refused keys insert nothing.
        function test_keyTones_data() {
            return [
                { tag: "digit", key: "5", tone: true, text: "5" },
                { tag: "zero", key: "0", tone: true, text: "0" },
                { tag: "star", key: "*", tone: true, text: "*" },
                { tag: "hash", key: "#", tone: true, text: "#" },
                { tag: "plus", key: "+", tone: false, text: "+" },
                { tag: "letter", key: "a", tone: false, text: "" },
                { tag: "space", key: " ", tone: false, text: "" },
                { tag: "backspace", key: Qt.Key_Backspace, tone: false, text: "" },
            ]
        }
        function test_keyTones(data) {
            const s = make()
            keyClick(data.key)
            compare(dtmf.calls, data.tone ? [{ "name": "play", "args": [data.key] }] : [])
            compare(s.pad.numberField.text, data.text)
        }

        // A keypad key goes in at the cursor with its own single tone, and focus stays.
        function test_keypadInsertsAtCursor() {
            const s = make()
            const f = s.pad.numberField
            f.setValue("123")
            f.cursorPosition = 1
            mouseClick(find(s, "key_5"))
            compare(f.text, "1523")
            compare(s.number, "1523")
            compare(f.cursorPosition, 2)
            verify(f.activeFocus)
            compare(dtmf.calls.filter(c => c.name === "play").length, 1)
        }

        // Typing fast asks for the brief once, for the whole number, after the number rests.
        function test_briefDebounce() {
            const s = make()
            const timer = find(s, "briefDebounce")
            keyClick("9")
            keyClick("8")
            keyClick("7")
            verify(timer.running)
            compare(briefRequests().length, 0)
            tryCompare(timer, "running", false)
            compare(briefRequests().length, 1)
            compare(briefRequests()[0].args[0], "987")
            compare(briefRequests()[0].args.length > 1 ? briefRequests()[0].args[1] : undefined, undefined)
        }

        // The brief is asked for with the real number when a masked one is written.
        function test_briefUsesRealNumber() {
            const s = make()
            dialerPerms.masked = true
            s.pad.numberField.setValue("+919876543210")
            tryCompare(find(s, "briefDebounce"), "running", false)
            compare(briefRequests().map(c => c.args[0]), ["+919876543210"])
        }

        // In the tiniest layout the box shrinks; nothing passes the column; the Call button stays within 300.
        // A call the backend could not create says why, as plain text, the number in it masked.
        function test_createCallError_data() {
            return [
                { tag: "plain", state: "idle", endReason: "", masked: false,
                  error: "Invalid number: <b>+919876543210</b>", shown: true, has: "<b>+919876543210</b>" },
                { tag: "masked", state: "idle", endReason: "", masked: true,
                  error: "Invalid number: +919876543210", shown: true, lacks: "9876543210" },
                { tag: "a call that ran", state: "idle", endReason: "customer-ended", masked: false,
                  error: "Connection closed", shown: false },
                { tag: "during a call", state: "connecting", endReason: "", masked: false,
                  error: "Connection closed", shown: false },
            ]
        }
        function test_createCallError(data) {
            dialerPerms.masked = data.masked
            const s = make()
            call.state = data.state
            call.endReason = data.endReason
            call.errorMessage = data.error
            const t = find(s.pad, "createCallError")
            verify(t)
            compare(t.visible, data.shown)
            if (data.shown) {
                compare(t.textFormat, Text.PlainText)
                if (data.has)
                    verify(t.text.indexOf(data.has) >= 0, t.text)
                if (data.lacks)
                    verify(t.text.indexOf(data.lacks) < 0, t.text)
            }
            call.state = "idle"
            call.endReason = ""
            call.errorMessage = ""
        }

        // A screen reader's box for the number field is the box drawn round it, in every layout.
        function test_numberFieldAccessibleBox_data() {
            return [
                { tag: "wide", mode: 0, width: 540 },
                { tag: "stacked", mode: 2, width: 400 },
                { tag: "tiny", mode: 3, width: 280 }
            ]
        }
        function test_numberFieldAccessibleBox(data) {
            const s = make()
            s.mode = data.mode
            s.pad.width = data.width
            waitForRendering(s)
            const box = find(s, "numberBox")
            const field = s.pad.numberField
            const at = field.mapToItem(box, 0, 0)
            compare([Math.round(at.x), Math.round(at.y), Math.round(field.width), Math.round(field.height)],
                    [0, 0, Math.round(box.width), Math.round(box.height)])
        }

        // The pill's rounded top shows the page in its corners, in both themes: nothing of the
        // gloss or the bevel reaches past the outline.
        function test_callButtonCorners_data() {
            return [
                { tag: "dark", dark: true },
                { tag: "light", dark: false }
            ]
        }
        function test_callButtonCorners(data) {
            Theme.dark = data.dark
            const stage = createTemporaryObject(callButtonStage, host)
            verify(stage)
            waitForRendering(stage)
            const image = grabImage(stage)
            const b = stage.button
            const r = b.height / 2
            const page = stage.color
            const stray = []
            // The upper half: the offset shadow shows below the pill by design.
            for (let y = Math.floor(b.y); y < b.y + r; ++y) {
                for (let x = Math.floor(b.x); x < b.x + b.width; ++x) {
                    const px = x + 0.5 - b.x
                    const py = y + 0.5 - b.y
                    const cx = Math.min(Math.max(px, r), b.width - r)
                    // On or inside the outline, its edge pixels blended.
                    if (Math.hypot(px - cx, py - r) <= r + 1)
                        continue
                    const p = image.pixel(x, y)
                    if (Math.abs(p.r - page.r) + Math.abs(p.g - page.g) + Math.abs(p.b - page.b) > 0.02)
                        stray.push(Math.round(px) + "," + Math.round(py))
                }
            }
            Theme.dark = false
            compare(stray.slice(0, 8), [], stray.length + " pixels beside the pill differ from the page")
        }

        function test_layoutByMode_data() {
            return [
                { tag: "wide", mode: 0, boxH: 64, font: 22, width: 540, callW: 300 },
                { tag: "tiny", mode: 3, boxH: 56, font: 20, width: 280, callW: 280 },
            ]
        }
        function test_layoutByMode(data) {
            const s = make()
            s.mode = data.mode
            s.pad.width = data.width
            waitForRendering(s)
            compare(s.pad.numberField.font.pixelSize, data.font)
            compare(s.pad.numberField.parent.parent.height, data.boxH)
            compare(s.pad.callBtn.width, data.callW)
            const box = s.pad.numberField.parent.parent
            verify(box.width <= data.width)
            verify(s.pad.callBtn.x >= 0 && s.pad.callBtn.x + s.pad.callBtn.width <= data.width)
        }
    }
}

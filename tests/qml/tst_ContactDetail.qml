// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer
import "../../qml/contacts/ContactsLogic.js" as ContactsLogic
import "../../qml/history/HistoryLogic.js" as HistoryLogic

Item {
    id: host
    width: 400
    height: 560

    Component {
        id: detailComponent
        ContactDetail {
            width: host.width
            height: host.height
        }
    }

    SignalSpy {
        id: callSpy
        signalName: "callRequested"
    }
    SignalSpy {
        id: closeSpy
        signalName: "closeRequested"
    }

    TestCase {
        id: tc
        name: "ContactDetail"
        when: windowShown

        function init() {
            history.calls = []
            history.loadingCalls = false
            history._numberLoading = false
            history.loadCallsForNumber("")
            history._callLog = []
            dialerPerms.masked = false
            callSpy.clear()
            closeSpy.clear()
        }
        function makeDetail(props) {
            const d = createTemporaryObject(detailComponent, host, props)
            verify(d)
            callSpy.target = d
            closeSpy.target = d
            return d
        }
        function callRows(d) {
            const list = findChild(d, "callList")
            const out = []
            const kids = list.contentItem.children
            for (let i = 0; i < kids.length; ++i)
                if (kids[i].callRow !== undefined)
                    out.push(kids[i])
            return out.sort((a, b) => a.y - b.y)
        }

        // Talk time written and rounded as the history list's rows write it: none when there is
        // none to tell.
        function test_talkTime_data() {
            return [
                { tag: "over an hour", bill: 0, sec: 3725, text: "1:02:05" },
                { tag: "minute", bill: 0, sec: 75, text: "01:15" },
                { tag: "fraction rounds", bill: 0, sec: 59.5, text: "01:00" },
                { tag: "billed wins", bill: 42.6, sec: 30, text: "00:43" },
                { tag: "missing", bill: undefined, sec: undefined, text: "" },
                { tag: "null", bill: null, sec: null, text: "" },
                { tag: "nan", bill: NaN, sec: NaN, text: "" },
                { tag: "negative", bill: 0, sec: -5, text: "" }
            ]
        }
        function test_talkTime(data) {
            compare(ContactsLogic.talkTime(data.bill, data.sec), data.text)
            compare(ContactsLogic.talkTime(data.bill, data.sec), HistoryLogic.rowDurText(data.bill, data.sec))
        }

        function test_whenText_data() {
            const local = new Date(2025, 2, 5, 9, 7)
            return [
                { tag: "local time", iso: local.toISOString(), text: "5 Mar 2025, 09:07" },
                { tag: "empty", iso: "", text: "" },
                { tag: "missing", iso: undefined, text: "" },
                { tag: "garbage", iso: "yesterday-ish", text: "" }
            ]
        }
        function test_whenText(data) {
            compare(ContactsLogic.whenText(data.iso), data.text)
        }

        function test_callLog_data() {
            return [
                { tag: "+91 contact", phone: "+919812345678", ids: ["a", "b", "c", "d"] },
                { tag: "bare contact", phone: "9812345678", ids: ["a", "b", "c", "d"] },
                { tag: "short number", phone: "12345", ids: [] },
                { tag: "no contact", phone: "", ids: [] }
            ]
        }
        function test_callLog(data) {
            history.calls = [
                { "id": "a", "number": "919812345678", "outbound": true, "status": "completed" },
                { "id": "b", "number": "9812345678", "outbound": false, "status": "completed" },
                { "id": "c", "number": "98123-45678", "outbound": false, "status": "missed" },
                { "id": "d", "number": "+91 98123 45678", "outbound": true, "status": "no-answer" },
                { "id": "e", "number": "12345", "outbound": true, "status": "completed" },
                { "id": "f", "number": "9800011122", "outbound": true, "status": "completed" }
            ]
            const d = makeDetail({ "phone": data.phone })
            history.loadCallsForNumber(data.phone)
            compare(d.callLog.map(c => c.id), data.ids)
            if (data.phone === "") {
                verify(findChild(d, "emptyState").visible)
                verify(!findChild(d, "contactColumn").visible)
                return
            }
            compare(findChild(d, "sectionTitle").text,
                    data.ids.length > 0 ? "CALL HISTORY · " + data.ids.length : "CALL HISTORY")
            compare(findChild(d, "noCallsText").parent.visible, data.ids.length === 0)
        }

        function test_fillsWhenHistoryArrives() {
            history.loadingCalls = true
            const d = makeDetail({ "phone": "+919812345678", "name": "Ravi" })
            history.loadCallsForNumber("+919812345678")
            compare(findChild(d, "noCallsText").text, "Reading call history…")
            history.calls = [
                { "id": "a", "number": "9812345678", "outbound": true, "status": "completed" },
                { "id": "b", "number": "9812345678", "outbound": true, "status": "completed" },
                { "id": "c", "number": "9812345678", "outbound": true, "status": "completed" }
            ]
            history.loadingCalls = false
            compare(findChild(d, "sectionTitle").text, "CALL HISTORY · 3")
            history.calls = [{ "id": "x", "number": "9800011122" }]
            compare(findChild(d, "sectionTitle").text, "CALL HISTORY")
            compare(findChild(d, "noCallsText").text, "No calls with this contact yet.")
        }

        function test_callRow_data() {
            return [
                { tag: "outbound no answer", outbound: true, status: "no-answer", icon: "arrow-up-right", good: true },
                { tag: "inbound completed", outbound: false, status: "completed", icon: "arrow-down-left", good: true },
                { tag: "inbound missed", outbound: false, status: "missed", icon: "arrow-down-left", good: false },
                { tag: "inbound in progress", outbound: false, status: "in-progress", icon: "arrow-down-left", good: false }
            ]
        }
        function test_callRow(data) {
            history.calls = [{ "id": "a", "number": "9812345678", "outbound": data.outbound, "status": data.status,
                               "agentName": "", "duration": 75 }]
            const d = makeDetail({ "phone": "9812345678" })
            history.loadCallsForNumber("9812345678")
            const row = callRows(d)[0]
            verify(row)
            const icon = findChild(row, "directionIcon")
            compare(icon.name, data.icon)
            compare(icon.color, data.good ? Theme.green : Theme.red)
            compare(findChild(row, "durationText").text, "01:15")
            compare(findChild(row, "agentText").opacity, 0, "no agent line without a name")
            compare(findChild(row, "timeText").text, "")
        }

        // A call without a duration to tell shows none on its row: no lone dash, and nothing the
        // screen reader reads out (a hidden text is not in the accessibility tree).
        function test_callRowDuration_data() {
            return [
                { tag: "duration", call: { "duration": 75 }, shown: "01:15" },
                { tag: "billed", call: { "duration": 30, "billDuration": 42.6 }, shown: "00:43" },
                { tag: "none held", call: {}, shown: "" },
                { tag: "zero", call: { "duration": 0, "billDuration": 0 }, shown: "" }
            ]
        }
        function test_callRowDuration(data) {
            history.calls = [Object.assign({ "id": "a", "number": "9812345678", "outbound": true,
                                             "status": "completed" }, data.call)]
            const d = makeDetail({ "phone": "9812345678" })
            history.loadCallsForNumber("9812345678")
            const dur = findChild(callRows(d)[0], "durationText")
            compare([dur.visible, dur.text], [data.shown !== "", data.shown])
        }

        function test_header_data() {
            return [
                { tag: "named", masked: false, name: "Ravi Kumar", nameText: "Ravi Kumar",
                  number: "+91 98123 45678", access: "Call Ravi Kumar" },
                { tag: "unnamed", masked: false, name: "", nameText: "Unnamed contact",
                  number: "+91 98123 45678", access: "Call +91 98123 45678" },
                { tag: "unnamed masked", masked: true, name: "", nameText: "Unnamed contact",
                  number: "+91 XXX-XXX-XXXX", access: "Call +91 XXX-XXX-XXXX" },
                { tag: "number as name masked", masked: true, name: "Lead 9812345678", nameText: "Lead (981) XXX-XXXX",
                  number: "+91 XXX-XXX-XXXX", access: "Call Lead (981) XXX-XXXX" }
            ]
        }
        function test_header(data) {
            dialerPerms.masked = data.masked
            const d = makeDetail({ "phone": "+919812345678", "name": data.name, "initials": "RK" })
            compare(findChild(d, "detailName").text, data.nameText)
            compare(findChild(d, "detailNumber").text, data.number)
            compare(findChild(d, "detailCallButton").Accessible.name, data.access)
            // It dials nothing, and a screen reader says so.
            compare(findChild(d, "detailCallButton").Accessible.description,
                    "Puts the number in the number field; nothing is dialled")
        }

        function test_buttons() {
            dialerPerms.masked = true
            const d = makeDetail({ "phone": "+919812345678", "name": "Ravi" })
            mouseClick(findChild(d, "detailCallButton"))
            compare(callSpy.count, 1)
            compare(callSpy.signalArguments[0][0], "+919812345678")
            compare(closeSpy.count, 0)
            mouseClick(findChild(d, "closeButton"))
            compare(closeSpy.count, 1)
        }

        // The calls of the number come from the history service's ask; the detail says while it
        // asks, and when the ask failed offers to ask again.
        function test_logStates_data() {
            return [
                { tag: "asking", loading: true, error: "", more: false, asked: "+919812345678",
                  text: "Reading call history…", retry: false, title: "CALL HISTORY" },
                { tag: "asking, held rows shown", loading: true, error: "", more: false, asked: "+919812345678",
                  held: true, text: "", retry: false, title: "CALL HISTORY · 2" },
                { tag: "failed", loading: false, error: "statement timeout", more: false, asked: "+919812345678",
                  text: "Couldn't read this contact's calls.", retry: true, title: "CALL HISTORY" },
                { tag: "none", loading: false, error: "", more: false, asked: "+919812345678",
                  text: "No calls with this contact yet.", retry: false, title: "CALL HISTORY" },
                { tag: "more than listed", loading: false, error: "", more: true, asked: "+919812345678",
                  held: true, text: "", retry: false, title: "CALL HISTORY · 2+" },
                { tag: "another number's calls", loading: false, error: "", more: false, asked: "+919800011122",
                  held: true, text: "Reading call history…", retry: false, title: "CALL HISTORY" }
            ]
        }
        function test_logStates(data) {
            if (data.held)
                history.calls = [{ "id": "a", "number": "9812345678" }, { "id": "b", "number": "919812345678" },
                                 { "id": "c", "number": "9800011122" }]
            const d = makeDetail({ "phone": "+919812345678", "name": "Ravi" })
            history._numberLoading = data.loading
            history.loadCallsForNumber(data.asked)
            history.numberCallsError = data.error
            history.numberCallsMore = data.more
            compare(findChild(d, "sectionTitle").text, data.title)
            const none = findChild(d, "noCallsText")
            compare(none.parent.parent.visible ? none.text : "", data.text)
            const retry = findChild(d, "retryCalls")
            compare(retry.visible && none.parent.parent.visible, data.retry)
            compare(findChild(d, "callsErrorText").visible, data.retry)
            if (data.retry) {
                compare(findChild(d, "callsErrorText").text, data.error)
                history._callLog = []
                mouseClick(retry)
                compare(history._callLog.filter(c => c.name === "loadCallsForNumber").map(c => c.args),
                        [["+919812345678"]])
            }
        }

        // Calls of the number the backend gave without their id are said above the calls listed;
        // another number's count is not this contact's.
        function test_unreadCalls_data() {
            return [
                { tag: "one", asked: "+919812345678", unread: 1, text: "1 call could not be read and is not listed." },
                { tag: "three", asked: "+919812345678", unread: 3, text: "3 calls could not be read and are not listed." },
                { tag: "none", asked: "+919812345678", unread: 0, text: "" },
                { tag: "another number's", asked: "+919800011122", unread: 2, text: "" }
            ]
        }
        function test_unreadCalls(data) {
            history.calls = [{ "id": "a", "number": "9812345678" }, { "id": "c", "number": "9800011122" }]
            const d = makeDetail({ "phone": "+919812345678", "name": "Ravi" })
            history.loadCallsForNumber(data.asked)
            history.numberCallsUnread = data.unread
            const note = findChild(d, "numberCallsUnread")
            compare(note.visible, data.text !== "")
            if (data.text !== "")
                compare(note.text, data.text)
        }

        // A masked agent sees no digits in the disc; a name in a right-to-left script stays by it.
        function test_discAndName_data() {
            return [
                { tag: "letters", masked: false, initials: "RK", disc: "RK", name: "Ravi Kumar" },
                { tag: "digits unmasked", masked: false, initials: "98", disc: "98", name: "" },
                { tag: "digits masked", masked: true, initials: "98", disc: "", name: "" },
                { tag: "letters masked", masked: true, initials: "RK", disc: "RK", name: "Ravi Kumar" },
                { tag: "right to left", masked: false, initials: "مع", disc: "مع", name: "محمد العلي" }
            ]
        }
        function test_discAndName(data) {
            dialerPerms.masked = data.masked
            const d = makeDetail({ "phone": "+919812345678", "name": data.name, "initials": data.initials })
            const letters = findChild(d, "detailInitials")
            compare(letters.visible ? letters.text : "", data.disc)
            if (data.masked)
                verify(!/[0-9]/.test(letters.visible ? letters.text : ""))
            compare(findChild(d, "detailName").effectiveHorizontalAlignment, Text.AlignLeft)
            compare(findChild(d, "detailNumber").effectiveHorizontalAlignment, Text.AlignLeft)
        }

        // The keyboard reaches close and Call, each with a ring, and Return and Space press them.
        function test_keys_data() {
            return [
                { tag: "close, Return", name: "closeButton", key: Qt.Key_Return, call: 0, close: 1 },
                { tag: "close, Space", name: "closeButton", key: Qt.Key_Space, call: 0, close: 1 },
                { tag: "call, Return", name: "detailCallButton", key: Qt.Key_Return, call: 1, close: 0 },
                { tag: "call, Space", name: "detailCallButton", key: Qt.Key_Space, call: 1, close: 0 }
            ]
        }
        function test_keys(data) {
            const d = makeDetail({ "phone": "+919812345678", "name": "Ravi" })
            d.focusFirst()
            verify(findChild(d, "closeButton").activeFocus)
            if (data.name === "detailCallButton")
                keyClick(Qt.Key_Tab)
            const button = findChild(d, data.name)
            verify(button.activeFocus)
            verify(button.visualFocus)
            keyClick(data.key)
            compare(callSpy.count, data.call)
            compare(closeSpy.count, data.close)
        }
    }
}

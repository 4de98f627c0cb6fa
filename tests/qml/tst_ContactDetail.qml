// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer
import "../../qml/contacts/ContactsLogic.js" as ContactsLogic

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
                if (kids[i].call !== undefined)
                    out.push(kids[i])
            return out.sort((a, b) => a.y - b.y)
        }

        function test_mmss_data() {
            return [
                { tag: "over an hour", sec: 3725, text: "62:05" },
                { tag: "minute", sec: 75, text: "1:15" },
                { tag: "fraction", sec: 59.9, text: "0:59" },
                { tag: "missing", sec: undefined, text: "0:00" },
                { tag: "null", sec: null, text: "0:00" },
                { tag: "nan", sec: NaN, text: "0:00" },
                { tag: "negative", sec: -5, text: "0:00" }
            ]
        }
        function test_mmss(data) {
            compare(ContactsLogic.mmss(data.sec), data.text)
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
            const row = callRows(d)[0]
            verify(row)
            const icon = findChild(row, "directionIcon")
            compare(icon.name, data.icon)
            compare(icon.color, data.good ? Theme.green : Theme.red)
            compare(findChild(row, "durationText").text, "1:15")
            compare(findChild(row, "agentText").opacity, 0, "no agent line without a name")
            compare(findChild(row, "timeText").text, "")
        }

        function test_header_data() {
            return [
                { tag: "named", masked: false, name: "Ravi Kumar", nameText: "Ravi Kumar",
                  number: "+919812345678", access: "Call Ravi Kumar" },
                { tag: "unnamed", masked: false, name: "", nameText: "Unnamed contact",
                  number: "+919812345678", access: "Call +919812345678" },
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
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer
import "../../qml/kit/DialRule.js" as DialRule

// What no phone number can be, over every way the screens dial a number: the dialer's field
// (typed and tried with Call, or handed over by a page), the add-to-call dialog, and the call
// backs of History and Follow-ups, which dial at once only a number the rule takes, hand any
// other to the dialer, which says why, and call nothing without a digit. The rule is the
// services' (app.numberFault); the rows are data/dial_numbers.json, which the services' test
// (tests/app/tst_DialRule.cpp) holds the rule to, and the fake answers them as written there.
Item {
    id: host
    width: 1100
    height: 720

    Component {
        id: dialerComponent
        DialerScreen {}
    }
    Component {
        id: mergeComponent
        MergeDialog {}
    }
    Component {
        id: historyComponent
        HistoryScreen {}
    }
    Component {
        id: followUpsComponent
        FollowUpsScreen {}
    }
    Component {
        id: historyRowComponent
        HistoryCallRow { width: 600 }
    }
    Component {
        id: followUpRowComponent
        FollowUpRow { width: 600 }
    }
    QtObject {
        id: fakeWin
        property string fromNumberLabel: ""
        property string currentView: "dialer"
    }
    SignalSpy {
        id: handedSpy
        signalName: "dialRequested"
    }

    TestCase {
        id: tc
        name: "DialRule"
        when: windowShown

        // The table's rows, each with its tag; read once.
        property var _rows: null
        function rows() {
            if (tc._rows === null) {
                const xhr = new XMLHttpRequest()
                xhr.open("GET", Qt.resolvedUrl("data/dial_numbers.json"), false)
                xhr.send()
                tc._rows = JSON.parse(xhr.responseText)
            }
            verify(tc._rows.length > 10)
            return tc._rows
        }
        // What the dialer's field lets the agent type of it (the rows in other scripts are
        // typed elsewhere).
        function typable(text) { return text.replace(/[^0-9+*#]/g, "") }
        function ascii(text) { return !/[^\x00-\x7f]/.test(text) }
        // The rule's answer for a row, as the services give it.
        function fault(d) {
            return { "name": d.fault, "digits": d.digits, "limit": d.fault === "long" ? 15 : d.fault === "short" ? 7 : 0 }
        }
        // Whether the refusal is said once the number is whole: any fault, but an entry with
        // nothing in it is nothing typed yet.
        function saidWhole(d, typed) { return d.fault !== "" && (d.fault !== "nodigits" || typed.trim() !== "") }

        function init() {
            const normalized = {}
            const faults = {}
            for (const r of rows()) {
                normalized[r.typed] = r.dialled
                if (ascii(r.typed))
                    normalized[typable(r.typed)] = r.dialled
                faults[r.typed] = fault(r)
            }
            app._normalized = normalized
            app._faults = faults
            app.calls = []
            app.pendingDialNumber = ""
            call.calls = []
            call.state = "idle"
            store._lastCalledNumber = ""
            store._lastTokenId = "t1"
            store._lastAgentMode = ""
            store._lastAgentId = ""
            store.calls = []
            dialer.tokens = [{ "id": "t1", "name": "+91 98000 00001" }]
            dialer.agents = []
            dialer.loadingTokens = false
            dialer.followUps = []
            dialer.calls = []
            history.calls = []
            analytics.series = []
            analytics.loading = false
            dialerPerms.masked = false
            handedSpy.clear()
        }

        function dialled() { return call.calls.filter(c => c.name === "dial").map(c => c.args) }
        function handed() { return app.calls.filter(c => c.name === "requestDial").map(c => c.args[0]) }

        // The words for each answer, and the fake's own reading of ASCII text, which is the
        // services' (the rows in other scripts it is told).
        function test_rule_data() { return rows() }
        function test_rule(d) {
            const words = DialRule.refusalWords(fault(d))
            compare(words.line !== "", d.fault !== "")
            compare(words.spoken !== "", d.fault !== "")
            if (ascii(d.typed)) {
                app._faults = {}
                compare(app.numberFault(d.typed), fault(d))
            }
        }

        // Typed and tried with Call: nothing goes, and the line under the field says why; too few
        // digits, or none, only once tried, since every number is short while it is typed.
        function test_dialerField_data() { return rows().filter(r => ascii(r.typed)) }
        function test_dialerField(d) {
            const s = createTemporaryObject(dialerComponent, host, { "win": fakeWin, "width": host.width,
                                                                     "height": host.height })
            verify(s && s.numberField)
            const line = findChild(s.padColumn, "numberRefusal")
            const typed = typable(d.typed)
            s.numberField.text = typed
            compare(line.shown, d.fault === "long" || d.fault === "zeros")
            s.placeCall()
            if (d.fault !== "") {
                compare(dialled(), [])
                compare(call.state, "idle")
            } else {
                compare(dialled(), [[d.dialled, "t1", "", "All Agents"]])
            }
            const said = saidWhole(d, typed)
            compare(line.shown, said)
            compare(line.opacity, said ? 1 : 0)
            compare(line.Accessible.ignored, !said)
            if (said) {
                compare(line.text, DialRule.refusalWords(fault(d)).line)
                compare(line.Accessible.name, DialRule.refusalWords(fault(d)).spoken)
            }
        }

        // Too few digits, or none, said once the number was whole, goes with the agent's next
        // keystroke: they are typing a number again.
        function test_editHidesWholeNumberLine_data() {
            return [
                { tag: "typed short, tried with Call", typed: "12345", key: Qt.Key_6, after: "123456" },
                { tag: "handed over short", written: "+12345", key: Qt.Key_6, after: "+123456" },
                { tag: "a plus alone, tried with Call", typed: "+", key: Qt.Key_9, after: "+9" }
            ]
        }
        function test_editHidesWholeNumberLine(d) {
            const s = createTemporaryObject(dialerComponent, host, { "win": fakeWin, "width": host.width,
                                                                     "height": host.height })
            verify(s && s.numberField)
            const line = findChild(s.padColumn, "numberRefusal")
            if (d.written !== undefined) {
                app.dialNumberRequested(d.written)
            } else {
                s.numberField.text = d.typed
                verify(!line.shown)
                s.placeCall()
            }
            verify(line.shown)
            s.numberField.forceActiveFocus()
            s.numberField.cursorPosition = s.numberField.length
            keyClick(d.key)
            compare(s.number, d.after)
            verify(!line.shown)
            compare(dialled(), [])
        }

        // A page hands the number over (as the services hand it, tests/app/tst_DialRule.cpp): the
        // field says at once why it will not call it.
        function test_dialerHandedOver_data() { return rows().filter(r => r.handed !== "") }
        function test_dialerHandedOver(d) {
            const s = createTemporaryObject(dialerComponent, host, { "win": fakeWin, "width": host.width,
                                                                     "height": host.height })
            verify(s && s.numberField)
            app.dialNumberRequested(d.handed)
            compare(s.number, d.handed)
            const line = findChild(s.padColumn, "numberRefusal")
            compare(line.shown, d.fault !== "")
            compare(line.text, DialRule.refusalWords(fault(d)).line)
        }

        // Add to call: what the rule refuses stays in the dialog, which says why; the rest goes
        // out normalised.
        function test_addToCall_data() { return rows() }
        function test_addToCall(d) {
            const m = createTemporaryObject(mergeComponent, host)
            m.open()
            tryCompare(m.popup, "opened", true)
            m.numberField.text = d.typed
            m.doMerge()
            const sent = call.calls.filter(c => c.name === "mergeParticipant").map(c => c.args[0])
            compare(sent, d.fault === "" ? [d.dialled] : [])
            compare(m.refusal.shown, d.fault !== "")
            compare(m.opened, d.fault !== "")
            if (d.fault !== "") {
                compare(m.refusal.text, DialRule.refusalWords(fault(d)).line)
                compare(m.numberField.Accessible.description, DialRule.refusalWords(fault(d)).spoken)
            }
            m.close()
        }

        // A call back with a calling number remembered dials at once only what the rule takes;
        // a number it refuses goes to the dialer, undialled, as with no calling number
        // remembered; text without a digit calls nothing.
        function test_historyCallBack_data() { return rows() }
        function test_historyCallBack(d) {
            const s = createTemporaryObject(historyComponent, host, { "width": host.width, "height": host.height })
            s.callBack(d.typed)
            compare(dialled(), d.fault === "" ? [[d.typed, "t1", "", "All Agents"]] : [])
            compare(handed(), d.fault === "" || d.fault === "nodigits" ? [] : [d.typed])
        }

        function test_followUpsCallBack_data() { return rows() }
        function test_followUpsCallBack(d) {
            const s = createTemporaryObject(followUpsComponent, host, { "width": host.width, "height": host.height })
            handedSpy.target = s
            s.callBack(d.typed)
            compare(dialled(), d.fault === "" ? [[d.typed, "t1", "", "All Agents"]] : [])
            compare(handedSpy.signalArguments.map(a => a[0]), d.fault === "" || d.fault === "nodigits" ? [] : [d.typed])
        }

        // The call-back buttons say what a press does: dial, hand a refused number to the dialer,
        // or nothing for text with no digit, where the button is off and says why.
        function test_callBackButtons_data() { return rows() }
        function test_callBackButtons(d) {
            const dialsAtOnce = d.fault === ""
            const h = createTemporaryObject(historyRowComponent, host, {
                "row": { "callId": "c1", "number": d.typed, "status": "completed" }, "canCall": true,
                "dialsAtOnce": dialsAtOnce })
            const hb = findChild(h, "callBackButton")
            compare(hb.enabled, d.fault !== "nodigits")
            compare(hb.Accessible.description, d.fault === "nodigits" ? "There is no phone number to call"
                                               : dialsAtOnce ? "" : "Puts the number in the number field; nothing is dialled")
            const f = createTemporaryObject(followUpRowComponent, host, {
                "followUp": { "id": "f1", "text": "Send the quote", "phone": d.typed }, "dialsAtOnce": true })
            const fb = findChild(f, "callButton")
            compare(fb.enabled, d.fault !== "nodigits")
            compare(fb.Accessible.description, d.fault === "nodigits" ? "Send the quote. There is no phone number to call"
                                               : d.fault === "" ? "Send the quote"
                                               : "Send the quote. Puts the number in the number field; nothing is dialled")
        }
    }
}

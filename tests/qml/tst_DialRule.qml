// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer
import "../../qml/kit/DialRule.js" as DialRule

// What no phone number can be, over every way the screens dial a number: the dialer's field
// (typed and tried with Call, or handed over by a page), the add-to-call dialog, and the call
// backs of History and Follow-ups, which dial at once only a number the rule takes and hand any
// other to the dialer, which says why. The rows are data/dial_numbers.json, which the services'
// test (tests/app/tst_DialRule.cpp) reads too, so the two copies of the rule answer alike.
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
        // What the dialer's field lets the agent type of it.
        function typable(text) { return text.replace(/[^0-9+*#]/g, "") }
        // The refusals that are said; text without digits is nothing typed yet.
        function said(d) { return d.fault !== "" && d.fault !== "nodigits" }

        function init() {
            const normalized = {}
            for (const r of rows()) {
                normalized[r.typed] = r.dialled
                normalized[typable(r.typed)] = r.dialled
            }
            app._normalized = normalized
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

        function test_rule_data() { return rows() }
        function test_rule(d) {
            compare(DialRule.refusal(d.typed), d.fault)
            compare(DialRule.numberDigits(d.typed), d.digits)
            const words = DialRule.refusalWords(d.typed)
            compare(words.line !== "", said(d))
            compare(words.spoken !== "", said(d))
            // Typed or normalised, the rule reads one number.
            compare(DialRule.refusal(DialRule.entryText(d.typed, d.dialled)), d.fault)
        }

        // Typed and tried with Call: nothing goes, and the line under the field says why; too few
        // digits only once tried, since every number is short while it is typed.
        function test_dialerField_data() { return rows() }
        function test_dialerField(d) {
            const s = createTemporaryObject(dialerComponent, host, { "win": fakeWin, "width": host.width,
                                                                     "height": host.height })
            verify(s && s.numberField)
            const line = findChild(s.padColumn, "numberTooLong")
            s.numberField.text = typable(d.typed)
            compare(line.shown, d.fault === "long" || d.fault === "zeros")
            s.placeCall()
            if (d.fault !== "") {
                compare(dialled(), [])
                compare(call.state, "idle")
            } else {
                compare(dialled(), [[d.dialled, "t1", "", "All Agents"]])
            }
            compare(line.shown, said(d))
            compare(line.opacity, said(d) ? 1 : 0)
            compare(line.Accessible.ignored, !said(d))
            if (said(d))
                compare(line.Accessible.name, DialRule.refusalWords(d.typed).spoken)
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
            const line = findChild(s.padColumn, "numberTooLong")
            compare(line.shown, said(d))
            if (said(d))
                compare(line.text, DialRule.refusalWords(d.typed).line)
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
                compare(m.refusal.text, said(d) ? DialRule.refusalWords(d.typed).line
                                                : "This can't be dialled. Check the number.")
                compare(m.numberField.Accessible.description, said(d) ? DialRule.refusalWords(d.typed).spoken
                                                                      : m.refusal.text)
            }
            m.close()
        }

        // A call back with a calling number remembered dials at once only what the rule takes;
        // anything else goes to the dialer, undialled, as with no calling number remembered.
        function test_historyCallBack_data() { return rows() }
        function test_historyCallBack(d) {
            const s = createTemporaryObject(historyComponent, host, { "width": host.width, "height": host.height })
            s.callBack(d.typed)
            compare(dialled(), d.fault === "" ? [[d.typed, "t1", "", "All Agents"]] : [])
            compare(handed(), d.fault === "" ? [] : [d.typed])
        }

        function test_followUpsCallBack_data() { return rows() }
        function test_followUpsCallBack(d) {
            const s = createTemporaryObject(followUpsComponent, host, { "width": host.width, "height": host.height })
            handedSpy.target = s
            s.callBack(d.typed)
            compare(dialled(), d.fault === "" ? [[d.typed, "t1", "", "All Agents"]] : [])
            compare(handedSpy.count, d.fault === "" ? 0 : 1)
            if (d.fault !== "")
                compare(handedSpy.signalArguments[0][0], d.typed)
        }
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer
import "../../qml/history/CallDetailLogic.js" as Logic

Item {
    id: host
    width: 900
    height: 1100

    // Stands in for the history page: its view state and status helpers.
    Item {
        id: fakePage
        property bool narrow: false
        property bool detailOpen: false
        function statusColor(s) { return s === "completed" ? "#22c55e" : "#8a8f98" }
        function statusLabel(s) { return s ? s[0].toUpperCase() + s.slice(1).replace(/-/g, " ") : "" }
    }

    Component {
        id: paneComponent
        CallDetailPane {
            width: host.width
            height: host.height
            page: fakePage
        }
    }

    readonly property var serverCall: ({
        "id": "c1", "status": "completed", "phoneFrom": "+919800000001", "phoneTo": "+919812345678",
        "createdAt": "2025-01-05T15:35:00", "duration": 90, "billDuration": 62, "hasBilling": true,
        "billing": 1.5, "hangUpSource": "callee", "agentName": "Asha"
    })
    readonly property var labels: ({
        "from": "From", "to": "To", "date": "Date", "time": "Time", "duration": "Duration",
        "billDuration": "Bill duration", "billing": "Billing", "hangUp": "Hang up", "agent": "Agent",
        "credits": " credits"
    })

    TestCase {
        id: tc
        name: "CallDetail"
        when: windowShown

        function init() {
            history.openCallId = ""
            history.currentCall = ({})
            history.messages = []
            history.callSummary = ""
            history.collectedData = []
            history.prospect = ({})
            history.loadingDetail = false
            history.detailError = ""
            history.detailUnread = 0
            history._callLog = []
            dialerPerms.masked = false
            dialer.dispositions = []
            fakePage.narrow = false
            fakePage.detailOpen = false
        }

        function makePane() {
            const p = createTemporaryObject(paneComponent, host)
            verify(p)
            return p
        }
        function find(p, name) {
            const o = findChild(p, name)
            verify(o, name)
            return o
        }
        function open(call, detail) {
            history.currentCall = call
            history.openCallId = call.id || "x"
            history.loadingDetail = detail.loading === true
            history.detailError = detail.error || ""
            history.messages = detail.messages || []
            history.callSummary = detail.summary || ""
            history.collectedData = detail.data || []
            history.detailUnread = detail.unread || 0
        }

        // --- formatting ---

        function test_prettyKey_data() {
            return [
                { tag: "snake", k: "non_payment_reason", out: "Non Payment Reason" },
                { tag: "camel kept", k: "emailID", out: "EmailID" },
                { tag: "dash", k: "call-back_date", out: "Call-Back Date" },
                { tag: "digit first", k: "2nd_attempt", out: "2nd Attempt" },
                { tag: "empty", k: "", out: "" },
                { tag: "null", k: null, out: "" }
            ]
        }
        function test_prettyKey(d) {
            compare(Logic.prettyKey(d.k), d.out)
        }

        function test_fmtDurLong_data() {
            return [
                { tag: "90", s: 90, out: "1m 30s" },
                { tag: "no hours", s: 3725, out: "62m 5s" },
                { tag: "half up", s: 59.5, out: "1m 0s" },
                { tag: "whole minutes", s: 120, out: "2m 0s" },
                { tag: "seconds", s: 45, out: "45s" },
                { tag: "rounds to nothing", s: 0.3, out: "—" },
                { tag: "zero", s: 0, out: "—" },
                { tag: "not a number", s: "abc", out: "—" },
                { tag: "missing", s: undefined, out: "—" }
            ]
        }
        function test_fmtDurLong(d) {
            compare(Logic.fmtDurLong(d.s), d.out)
        }

        // Local times without a zone read the same on any clock.
        function test_fmtDateClock_data() {
            return [
                { tag: "afternoon", iso: "2025-01-05T15:35:00", date: "Jan 5, 2025", clock: "03:35 PM" },
                { tag: "morning", iso: "2024-11-20T09:05:00", date: "Nov 20, 2024", clock: "09:05 AM" },
                { tag: "not a date", iso: "yesterday", date: "yesterday", clock: "yesterday" },
                { tag: "empty", iso: "", date: "", clock: "" }
            ]
        }
        function test_fmtDateClock(d) {
            compare(Logic.fmtDate(d.iso), d.date)
            compare(Logic.fmtClock(d.iso), d.clock)
        }

        function test_infoRows_data() {
            return [
                { tag: "server call", call: host.serverCall,
                  rows: ["From=+919800000001", "To=+919812345678", "Date=Jan 5, 2025", "Time=03:35 PM",
                         "Duration=1m 30s", "Bill duration=1m 2s", "Billing=1.500 credits", "Hang up=callee", "Agent=Asha"] },
                { tag: "local outbound", call: { "phoneTo": "+919812345678", "phoneFrom": "", "duration": 42, "createdAt": "" },
                  rows: ["To=+919812345678", "Duration=42s"] },
                { tag: "billed nothing", call: { "hasBilling": true, "billing": 0 }, rows: ["Billing=0.000 credits"] },
                { tag: "billing null", call: { "hasBilling": false, "billing": null, "duration": 0.3 }, rows: ["Duration=—"] },
                { tag: "bad date, bad duration", call: { "createdAt": "soon", "duration": "x" }, rows: ["Date=soon", "Time=soon"] },
                { tag: "no row", call: {}, rows: [] }
            ]
        }
        function test_infoRows(d) {
            const rows = Logic.infoRows(d.call, (n) => n, host.labels)
            compare(rows.map(r => r.label + "=" + r.value), d.rows)
        }

        // Masking hides the customer's side only: the business's own line shows whole.
        function test_infoRowsMaskCustomerOnly_data() {
            return [
                { tag: "outbound", call: { "type": "outbound", "outbound": true, "phoneFrom": "+912261204455", "phoneTo": "+919812345678" },
                  rows: ["From=own:+912261204455", "To=masked:+919812345678"] },
                { tag: "inbound", call: { "type": "inbound", "outbound": false, "phoneFrom": "+919812345678", "phoneTo": "+912261204455" },
                  rows: ["From=masked:+919812345678", "To=own:+912261204455"] },
                { tag: "direction unknown", call: { "type": "", "outbound": false, "phoneFrom": "+912261204455", "phoneTo": "+919812345678" },
                  rows: ["From=masked:+912261204455", "To=masked:+919812345678"] }
            ]
        }
        function test_infoRowsMaskCustomerOnly(d) {
            const rows = Logic.infoRows(d.call, (n) => "masked:" + n, host.labels, (n) => "own:" + n)
            compare(rows.map(r => r.label + "=" + r.value), d.rows)
        }

        function test_collectedValue_data() {
            return [
                { tag: "true", v: "true", out: "Yes" }, { tag: "false", v: "false", out: "No" },
                { tag: "True", v: "True", out: "True" }, { tag: "yes", v: "yes", out: "yes" },
                { tag: "1", v: "1", out: "1" }
            ]
        }
        function test_collectedValue(d) {
            compare(Logic.collectedValue(d.v, "Yes", "No"), d.out)
        }

        // --- the pane ---

        function test_states_data() {
            const turns = [{ "agent": true, "content": "Hello" }, { "agent": false, "content": "Hi" }]
            const data = [{ "key": "tenure", "value": "24" }]
            return [
                { tag: "nothing open", call: null, empty: true },
                { tag: "loading", call: host.serverCall, detail: { loading: true, summary: "S", data: data },
                  loading: true },
                { tag: "failed", call: host.serverCall, detail: { error: "Call store unavailable" }, failed: true },
                { tag: "no transcript", call: host.serverCall, detail: {}, noTranscript: true },
                { tag: "filled", call: host.serverCall, detail: { messages: turns, summary: "Paid", data: data },
                  turns: 2, summary: true, collected: true },
                { tag: "local call", call: { "id": "l1", "phoneTo": "+919812345678" }, detail: { messages: turns, data: data },
                  turns: 2, collected: true },
                { tag: "one item left out", call: host.serverCall, detail: { messages: turns, data: data, unread: 1 },
                  turns: 2, collected: true, unread: "1 item of this call could not be read and is not shown." },
                { tag: "items left out", call: host.serverCall, detail: { data: data, unread: 3 },
                  noTranscript: true, collected: true,
                  unread: "3 items of this call could not be read and are not shown." },
                { tag: "items left out, loading again", call: host.serverCall,
                  detail: { loading: true, unread: 3 }, loading: true }
            ]
        }
        function test_states(d) {
            const p = makePane()
            if (d.call)
                open(d.call, d.detail)
            compare(find(p, "emptyState").visible, d.empty === true)
            compare(find(p, "infoCard").visible, d.empty !== true)
            compare(find(p, "transcriptCard").visible, d.empty !== true)
            compare(find(p, "detailLoading").running, d.loading === true)
            compare(find(p, "detailFailed").visible, d.failed === true)
            compare(find(p, "noTranscript").visible, d.noTranscript === true)
            compare(find(p, "transcriptList").visible, (d.turns || 0) > 0)
            compare(find(p, "summaryCard").visible, d.summary === true)
            compare(find(p, "collectedCard").visible, d.collected === true)
            if (d.turns) {
                const list = find(p, "transcriptList")
                list.forceLayout()
                compare(list.count, d.turns)
            }
            if (d.failed)
                compare(find(p, "detailErrorText").text, "Call store unavailable")
            const unread = find(p, "detailUnread")
            compare(unread.visible, d.unread !== undefined)
            if (d.unread !== undefined) {
                compare(unread.text, d.unread)
                compare(unread.Accessible.name, d.unread)
            }
        }

        // The open card sits right under the top: no blank strip above CALL INFO.
        function test_infoCardAtTheTop() {
            const p = makePane()
            open(host.serverCall, {})
            waitForRendering(p)
            compare(find(p, "infoCard").y, 0)
        }

        function test_retryOpensTheCallAgain() {
            const p = makePane()
            open(host.serverCall, { error: "Network down" })
            const retry = find(p, "retryDetail")
            waitForRendering(p)
            mouseClick(retry)
            compare(history._callLog.filter(c => c.name === "openCall").map(c => c.args[0]), ["c1"])
        }

        function test_backButton_data() {
            return [
                { tag: "wide", narrow: false, back: false },
                { tag: "narrow", narrow: true, back: true }
            ]
        }
        function test_backButton(d) {
            fakePage.narrow = d.narrow
            fakePage.detailOpen = true
            const p = makePane()
            open(host.serverCall, {})
            const back = find(p, "backButton")
            compare(back.visible, d.back)
            if (!d.back)
                return
            waitForRendering(p)
            mouseClick(back)
            compare(fakePage.detailOpen, false)
            compare(p.visible, false)
            compare(history.openCallId, "c1")
        }

        function test_gridColumns_data() {
            return [
                { tag: "info pairs at 584", w: 584, info: 2, data: 2 },
                { tag: "info stacks at 583", w: 583, info: 1, data: 2 },
                { tag: "data pairs at 548", w: 548, info: 1, data: 2 },
                { tag: "data stacks at 547", w: 547, info: 1, data: 1 }
            ]
        }
        function test_gridColumns(d) {
            const p = makePane()
            p.width = d.w
            open(host.serverCall, { data: [{ "key": "a", "value": "1" }, { "key": "b", "value": "2" }] })
            waitForRendering(p)
            compare(find(p, "infoGrid").columns, d.info)
            compare(find(p, "collectedGrid").columns, d.data)
        }

        // Short turns hug their words; long ones wrap at 620 px or at 74 % of a narrow list.
        function test_turnWidth_data() {
            return [
                { tag: "one word", w: 900, text: "Hi", max: 100 },
                { tag: "long, wide", w: 1400, text: "word ".repeat(200), exact: 620 },
                { tag: "long, narrow", w: 400, text: "word ".repeat(200), ratio: 0.74 }
            ]
        }
        function test_turnWidth(d) {
            const p = makePane()
            p.width = d.w
            open(host.serverCall, { messages: [{ "agent": false, "content": d.text }] })
            waitForRendering(p)
            const list = find(p, "transcriptList")
            list.forceLayout()
            const body = findChild(list.itemAtIndex(0), "turnText")
            if (d.max)
                verify(body.width > 0 && body.width < d.max, body.width)
            if (d.exact)
                compare(body.width, d.exact)
            if (d.ratio)
                fuzzyCompare(body.width, list.width * d.ratio, 0.5)
        }

        function test_turnSides() {
            const p = makePane()
            open(host.serverCall, { messages: [{ "agent": true, "content": "Hello" }, { "agent": false, "content": "Hi" }] })
            waitForRendering(p)
            const list = find(p, "transcriptList")
            list.forceLayout()
            const agent = list.itemAtIndex(0), caller = list.itemAtIndex(1)
            compare(findChild(agent, "speaker").text, "Agent")
            compare(findChild(caller, "speaker").text, "Caller")
            const ab = findChild(agent, "bubble"), cb = findChild(caller, "bubble")
            compare(ab.x + ab.width, agent.width)
            compare(cb.x, 0)
            compare(ab.topRightRadius, 5)
            compare(cb.topLeftRadius, 5)
        }

        // Service strings that look like markup show as the characters they are.
        function test_plainText() {
            const p = makePane()
            const markup = "<b>bold</b><img src=\"http://127.0.0.1:9/x.png\">"
            open(host.serverCall, { messages: [{ "agent": false, "content": markup }], summary: markup,
                                    data: [{ "key": "note", "value": markup }] })
            waitForRendering(p)
            const list = find(p, "transcriptList")
            list.forceLayout()
            const texts = [findChild(list.itemAtIndex(0), "turnText"), find(p, "summaryText"), find(p, "pairValue")]
            for (const t of texts) {
                compare(t.textFormat, Text.PlainText)
                compare(t.text, markup)
            }
        }

        // --- masking ---

        // Runs of 7 or more digits in the shown texts and accessible names under `item`.
        function phoneRuns(item, out) {
            if (!item || !item.visible)
                return out
            const texts = [item.text]
            if (item.Accessible)
                texts.push(item.Accessible.name)
            for (const t of texts) {
                if (typeof t !== "string")
                    continue
                for (const run of (t.match(/[0-9](?:[0-9 .()-]*[0-9])?/g) || []))
                    if (run.replace(/[^0-9]/g, "").length >= 7)
                        out.push(run + " in \"" + t + "\"")
            }
            for (let i = 0; i < item.children.length; ++i)
                phoneRuns(item.children[i], out)
            return out
        }

        // Every place a number can reach: the call's numbers, a turn, the summary, a collected
        // value as stored and the contact card. Unmasked the sweep finds each; masked, none.
        function test_maskedSweep_data() {
            return [
                { tag: "unmasked", masked: false,
                  found: ["919800000001", "919812345678", "9812345678", "919812345678", "9812300456", "02228451234"] },
                { tag: "masked", masked: true, found: [] }
            ]
        }
        function test_maskedSweep(d) {
            dialerPerms.masked = d.masked
            const p = makePane()
            open(host.serverCall, {
                messages: [{ "agent": false, "content": "Call me on 9812345678 please" }],
                summary: "Asked for a call back on +91 98123 45678.",
                data: [{ "key": "alt_phone", "value": "9812300456" }]
            })
            history.prospect = { "name": "Ravi", "phone": "+919812345678",
                                 "data": [{ "key": "office", "value": "02228451234" }] }
            find(p, "transcriptList").forceLayout()
            waitForRendering(p)
            const runs = phoneRuns(p, [])
            const digits = runs.map(r => r.split(" in ")[0].replace(/[^0-9]/g, ""))
            for (const n of d.found)
                verify(digits.indexOf(n) >= 0, n + " not shown; found:\n" + runs.join("\n"))
            if (d.found.length === 0)
                compare(runs, [])
        }

        // --- readable values ---

        readonly property var catalogue: [
            { "key": "no_answer", "label": "No answer" },
            { "key": "interested", "label": "Interested",
              "children": [{ "key": "callback_later", "label": "Call back later" }] }
        ]

        function test_readableValue_data() {
            return [
                { tag: "address as JSON", key: "address",
                  value: "{\"line1\":\"12 MG Road\",\"city\":\"Pune\",\"pin\":411001}", out: "12 MG Road, Pune, 411001" },
                { tag: "list", key: "languages", value: "[\"Hindi\",\"English\"]", out: "Hindi, English" },
                { tag: "nested, empty parts left out", key: "address",
                  value: "{\"a\":{\"b\":\"x\",\"c\":\"\"},\"d\":null,\"e\":true}", out: "x, Yes" },
                { tag: "consent true", key: "consent", value: "true", out: "Yes" },
                { tag: "consent false", key: "consent", value: "false", out: "No" },
                { tag: "disposition key", key: "disposition", value: "no_answer", out: "No answer" },
                { tag: "sub-disposition", key: "disposition_sub", value: "callback_later", out: "Call back later" },
                { tag: "disposition not in the catalogue", key: "disposition", value: "left_voicemail",
                  out: "Left voicemail" },
                { tag: "not JSON after all", key: "note", value: "{half", out: "{half" },
                { tag: "plain text", key: "note", value: "no_answer", out: "no_answer" }
            ]
        }
        function test_readableValue(d) {
            compare(Logic.readableValue(d.key, d.value, tc.catalogue, "Yes", "No"), d.out)
        }

        // A number keeps its "+" in front next to a right-to-left name.
        function test_nameAndNumber_data() {
            return [
                { tag: "arabic", name: "محمد العلي" },
                { tag: "latin", name: "Ravi" }
            ]
        }
        function test_nameAndNumber(d) {
            const line = Logic.nameAndNumber(d.name, "+91 70973 18539", " · ")
            compare(line, "\u2068" + d.name + "\u2069 · \u2066+91 70973 18539\u2069")
            compare(Logic.nameAndNumber(d.name, "", " · "), "\u2068" + d.name + "\u2069")
        }

        // The pane shows the collected values as a person reads them.
        function test_collectedReadable() {
            dialer.dispositions = tc.catalogue
            const p = makePane()
            open(host.serverCall, { data: [
                { "key": "address", "value": "{\"line1\":\"12 MG Road\",\"city\":\"Pune\"}" },
                { "key": "consent", "value": "true" },
                { "key": "disposition", "value": "no_answer" }] })
            waitForRendering(p)
            const values = []
            for (const key of ["address", "consent", "disposition"])
                values.push(findChild(find(p, "pair_" + key), "pairValue").text)
            compare(values, ["12 MG Road, Pune", "Yes", "No answer"])
        }

        // --- scrolling ---

        // The pane at the size the history page gives it in each window (the page's header and
        // padding taken off; the list beside it on a wide page), with a full board: every card
        // can be brought into view, and the keyboard's stop in the contact card scrolls to it.
        function test_scrollsAtEverySize_data() {
            return [
                { tag: "800x600", w: 560, h: 500 },
                { tag: "1024x700", w: 420, h: 600 },
                { tag: "1100x720", w: 500, h: 620 },
                { tag: "1280x800 with the update banner", w: 680, h: 650 },
                { tag: "1920x1080", w: 1300, h: 980 }
            ]
        }
        function test_scrollsAtEverySize(d) {
            const p = makePane()
            p.width = d.w
            p.height = d.h
            const fields = []
            for (let i = 0; i < 8; ++i)
                fields.push({ "key": "field_" + i, "value": "value " + i })
            open(host.serverCall, { messages: [{ "agent": true, "content": "Hello" }], summary: "Paid in full.",
                                    data: fields })
            history.prospect = { "name": "Ravi", "phone": "+919812345678", "data": fields }
            waitForRendering(p)
            const scroller = find(p, "detailScroller")
            for (const name of ["infoCard", "transcriptCard", "summaryCard", "collectedCard", "contactCard"]) {
                const card = find(p, name)
                verify(card.visible && card.height > 0, name)
                p.reveal(card)
                const top = card.mapToItem(scroller, 0, 0).y
                verify(top >= 0 && top + Math.min(card.height, scroller.height) <= scroller.height + 0.5,
                       name + " in view at " + top)
            }
            compare(find(p, "detailScrollBar").visible, scroller.overflow)
            if (d.h < 800)
                verify(scroller.overflow, "a full board is taller than the pane")
            // Tab onto the contact card's toggle: it is scrolled into view.
            scroller.contentY = 0
            const toggle = findChild(find(p, "contactCard"), "toggleRow")
            verify(toggle && toggle.visible, "eight fields give the card its toggle")
            toggle.forceActiveFocus(Qt.TabFocusReason)
            const top = toggle.mapToItem(scroller, 0, 0).y
            verify(top >= 0 && top + toggle.height <= scroller.height + 0.5, "toggle at " + top)
        }
    }
}

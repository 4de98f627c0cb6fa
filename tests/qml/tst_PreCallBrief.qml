// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer
import "../../qml/dialer/PreCallBriefLogic.js" as Logic

// The pre-call brief: which brief and promises belong to a number, what the card says, and
// when it has nothing to say.
Item {
    id: host
    width: 480
    height: 600

    Component {
        id: card
        PreCallBrief { width: 460 }
    }

    // The ages, due texts and label rules, with "now" fixed.
    TestCase {
        name: "PreCallBriefLogic"

        readonly property var now: new Date(2025, 2, 12, 15, 0, 0)

        function minutesBefore(m) { return new Date(now.getTime() - m * 60000).toISOString() }

        function test_last10_data() {
            return [
                { tag: "ten", p: "9876543210", key: "9876543210" },
                { tag: "country code and blanks", p: "+91 98765 43210", key: "9876543210" },
                { tag: "leading zero", p: "09876543210", key: "9876543210" },
                { tag: "nine digits", p: "987654321", key: "" },
                { tag: "non-ascii digits", p: "٩٨٧٦٥٤٣٢١٠", key: "" },
                { tag: "missing", p: undefined, key: "" },
            ]
        }
        function test_last10(data) {
            compare(Logic.last10(data.p), data.key)
        }

        function test_ago_data() {
            return [
                { tag: "30 s", m: 0.5, unit: "min", n: 1 },
                { tag: "future", m: -10, unit: "min", n: 1 },
                { tag: "59 min", m: 59, unit: "min", n: 59 },
                { tag: "60 min", m: 60, unit: "h", n: 1 },
                { tag: "90 min rounds up", m: 90, unit: "h", n: 2 },
                { tag: "23 h 40", m: 23 * 60 + 40, unit: "h", n: 24 },
                { tag: "30 h", m: 30 * 60, unit: "yesterday", n: 1 },
                { tag: "36 h", m: 36 * 60, unit: "days", n: 2 },
                { tag: "10 days", m: 10 * 1440, unit: "days", n: 10 },
            ]
        }
        function test_ago(data) {
            const a = Logic.ago(minutesBefore(data.m), now)
            compare(a.unit, data.unit)
            compare(a.n, data.n)
        }

        function test_due_data() {
            return [
                { tag: "overdue", due: new Date(2025, 2, 12, 9, 30), kind: "overdue", format: "ddd h:mm AP" },
                { tag: "later today", due: new Date(2025, 2, 12, 23, 59), kind: "today", format: "h:mm AP" },
                { tag: "tomorrow midnight", due: new Date(2025, 2, 13, 0, 0), kind: "later", format: "ddd d MMM, h:mm AP" },
            ]
        }
        function test_due(data) {
            const d = Logic.due(data.due.toISOString(), now)
            compare(d.kind, data.kind)
            compare(d.format, data.format)
        }

        function test_dueMissing() {
            compare(Logic.due(null, now), null)
            compare(Logic.due("", now), null)
        }

        function test_summary_data() {
            return [
                { tag: "plain", s: "Asked for a quote.", out: "Asked for a quote." },
                { tag: "follow-ups block cut", s: "Asked for a quote.\n\nFollow-ups:\n- send quote", out: "Asked for a quote." },
                { tag: "single break kept", s: "Asked.\nFollow-ups: none", out: "Asked.\nFollow-ups: none" },
                { tag: "missing", s: undefined, out: "" },
            ]
        }
        function test_summary(data) {
            compare(Logic.summaryText(data.s), data.out)
        }

        function test_dispositionLabel_data() {
            const cat = [{ "key": "interested", "label": "Interested",
                           "children": [{ "key": "hot", "label": "Hot lead" }] }]
            return [
                { tag: "known", k: "interested", cat: cat, out: "Interested" },
                { tag: "unknown shown as key", k: "gone_cold", cat: cat, out: "gone_cold" },
                { tag: "child not looked up", k: "hot", cat: cat, out: "hot" },
                { tag: "missing", k: undefined, cat: cat, out: "" },
            ]
        }
        function test_dispositionLabel(data) {
            compare(Logic.dispositionLabel(data.k, data.cat), data.out)
        }
    }

    // The card itself against the dialer fake.
    TestCase {
        name: "PreCallBrief"
        when: windowShown

        function init() {
            dialerPerms.masked = false
            dialer.followUps = []
            dialer.dispositions = [{ "key": "callback", "label": "Callback later" }]
            dialer.brief = { "phone": "", "loading": false, "calls": [] }
            dialer.briefFailed = false
            dialer.briefRetrying = false
            dialer.calls = []
        }

        function hoursAgo(h) { return new Date(Date.now() - h * 3600000).toISOString() }

        function find(item, name) {
            if (item.objectName === name)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const f = find(item.children[i], name)
                if (f)
                    return f
            }
            return null
        }

        function promiseLines(c) {
            const col = find(c, "briefHeader").parent.parent
            const out = []
            for (let i = 0; i < col.children.length; ++i) {
                const t = col.children[i]
                if (t.text !== undefined && t.color === Theme.amber && t.visible)
                    out.push(t.text)
            }
            return out
        }

        function make(phone) {
            const c = createTemporaryObject(card, host, { "phone": phone })
            verify(c)
            return c
        }

        // The card shows only a settled brief of this number that has a call or a promise.
        function test_shown_data() {
            const call = [{ "at": hoursAgo(2), "summary": "Wants a demo.", "disposition": "callback" }]
            const promise = [{ "phone": "+91 98765 43210", "text": "Send the quote", "due_at": null }]
            return [
                { tag: "same ten digits", phone: "9876543210", key: "9876543210", calls: call, fu: [], shown: true },
                { tag: "country code matches", phone: "+919876543210", key: "9876543210", calls: call, fu: [], shown: true },
                { tag: "other number", phone: "9876543211", key: "9876543210", calls: call, fu: promise, shown: false },
                { tag: "too short", phone: "98765", key: "98765", calls: call, fu: [], shown: false },
                { tag: "loading", phone: "9876543210", key: "9876543210", calls: call, fu: [], loading: true, shown: false },
                { tag: "nothing to say", phone: "9876543210", key: "9876543210", calls: [], fu: [], shown: false },
                { tag: "promise only", phone: "9876543210", key: "9876543210", calls: [], fu: promise, shown: true },
                { tag: "promise to another number", phone: "9876543210", key: "9876543210", calls: [],
                  fu: [{ "phone": "9876543299", "text": "x" }], shown: false },
                // A brief that could not be read says so: a customer called before must not look new.
                { tag: "failed", phone: "9876543210", key: "9876543210", calls: [], fu: [], failed: true, shown: true },
                { tag: "failed, another number's", phone: "9876543211", key: "9876543210", calls: [], fu: [],
                  failed: true, shown: false },
                { tag: "failed, asked again", phone: "9876543210", key: "9876543210", calls: [], fu: [], failed: true,
                  retrying: true, shown: true },
            ]
        }
        function test_shown(data) {
            dialer.followUps = data.fu
            dialer.briefFailed = !!data.failed
            dialer.briefRetrying = !!data.retrying
            dialer.brief = { "phone": data.key, "loading": !!data.loading, "calls": data.calls }
            const c = make(data.phone)
            compare(c.visible, data.shown)
            if (data.shown)
                compare(c.border.color, data.fu.length > 0 ? Theme.amber : Theme.borderSoft)
        }

        // Earlier calls the brief could not read are said, beside the calls read or alone (the
        // call in progress left out): a customer called before must not look new.
        function test_unreadCalls_data() {
            const call = [{ "id": "c1", "at": hoursAgo(2), "summary": "Wants a demo." }]
            return [
                { tag: "beside a call", calls: call, unread: 2, text: "2 earlier calls could not be read." },
                { tag: "alone", calls: [], unread: 1, text: "1 earlier call could not be read." },
                { tag: "none", calls: call, unread: 0, text: "" },
                { tag: "another number's", calls: [], unread: 1, key: "9876543299", text: "" }
            ]
        }
        function test_unreadCalls(data) {
            dialer.brief = { "phone": data.key || "9876543210", "loading": false, "calls": data.calls,
                             "unread": data.unread }
            const c = make("9876543210")
            const note = find(c, "briefUnread")
            compare(c.visible, data.text !== "" || data.calls.length > 0)
            compare(note.visible, data.text !== "")
            if (data.text !== "")
                compare(note.text, data.text)
        }

        // A failed brief says it could not be read, with Try again, which asks for it again.
        function test_failedReadsAgain() {
            dialer.briefFailed = true
            dialer.brief = { "phone": "9876543210", "exclude": "call-1", "loading": false, "calls": [] }
            const c = make("+919876543210")
            const strip = find(c, "briefFailed")
            verify(strip.visible)
            compare(find(strip, "errorText").text, "Earlier calls with this number could not be read.")
            mouseClick(find(strip, "retryButton"))
            const asked = dialer.calls.filter(x => x.name === "requestBrief")
            compare(asked.length, 1)
            compare(asked[0].args, ["+919876543210", "call-1"])
            verify(strip.visible)
            dialer.briefFailed = false
            dialer.briefRetrying = false
            verify(!strip.visible)
        }

        // Promise lines for the number's last 10 digits only, in the service's order.
        function test_promises() {
            dialer.followUps = [
                { "phone": "+91 98765 43210", "text": "Send the quote", "due_at": null },
                { "phone": "9876500000", "text": "Not this one", "due_at": null },
                { "phone": "09876543210", "text": "Call back", "due_at": "2000-01-03T09:15:00" },
            ]
            dialer.brief = { "phone": "9876543210", "loading": false, "calls": [] }
            const c = make("9876543210")
            compare(c.promises.length, 2)
            const lines = promiseLines(c)
            compare(lines.length, 2)
            compare(lines[0], "⚠ You promised: Send the quote")
            verify(lines[1].startsWith("⚠ You promised: Call back  ·  overdue since "), lines[1])
            verify(!find(c, "briefHeader").parent.visible)
        }

        // Summary wins over the note; without either only the header shows; counts of earlier calls.
        function test_body_data() {
            return [
                { tag: "summary and note", summary: "Wants a demo.", note: "VIP", n: 1,
                  shownSummary: "Wants a demo.", shownNote: "", earlier: "" },
                { tag: "note only", summary: "", note: "Prefers mornings", n: 2,
                  shownSummary: "", shownNote: "Note: Prefers mornings", earlier: "+1 earlier" },
                { tag: "neither", summary: "", note: "", n: 3,
                  shownSummary: "", shownNote: "", earlier: "+2 earlier" },
                { tag: "summary with follow-ups block", summary: "Wants a demo.\n\nFollow-ups:\n- demo", note: "", n: 1,
                  shownSummary: "Wants a demo.", shownNote: "", earlier: "" },
            ]
        }
        function test_body(data) {
            const calls = []
            for (let i = 0; i < data.n; ++i)
                calls.push({ "at": hoursAgo(2 + i), "summary": i === 0 ? data.summary : "older", "note": i === 0 ? data.note : "",
                             "disposition": "callback" })
            dialer.brief = { "phone": "9876543210", "loading": false, "calls": calls }
            const c = make("9876543210")
            verify(c.visible)
            compare(find(c, "briefHeader").text, "Last call  ·  2 h ago  ·  Callback later")
            const s = find(c, "briefSummary")
            compare(s.visible ? s.text : "", data.shownSummary)
            const n = find(c, "briefNote")
            compare(n.visible ? n.text : "", data.shownNote)
            const e = find(c, "briefEarlier")
            compare(e.visible ? e.text : "", data.earlier)
        }

        // A call without disposition has a two-part header.
        function test_headerWithoutDisposition() {
            dialer.brief = { "phone": "9876543210", "loading": false, "calls": [{ "at": hoursAgo(30), "summary": "" }] }
            const c = make("9876543210")
            compare(find(c, "briefHeader").text, "Last call  ·  yesterday")
        }

        // Numbers inside service text are masked for a masked agent; markup stays text.
        function test_maskedAndPlain_data() {
            return [
                { tag: "masked", masked: true, note: "Call 9876543210 after <b>5</b>", out: "Note: Call (987) XXX-XXXX after <b>5</b>" },
                { tag: "unmasked", masked: false, note: "Call 9876543210 after <b>5</b>", out: "Note: Call 9876543210 after <b>5</b>" },
            ]
        }
        function test_maskedAndPlain(data) {
            dialerPerms.masked = data.masked
            dialer.brief = { "phone": "9876543210", "loading": false,
                             "calls": [{ "at": hoursAgo(1), "summary": "", "note": data.note }] }
            const c = make("9876543210")
            const n = find(c, "briefNote")
            compare(n.text, data.out)
            compare(n.textFormat, Text.PlainText)
        }
    }
}

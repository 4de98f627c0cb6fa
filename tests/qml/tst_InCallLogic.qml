// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer
import "../../qml/incall/InCallLogic.js" as Logic
import "../../qml/kit/PhoneFormat.js" as PhoneFormat

// The in-call screen's rules: running time, status word and colour, who the call is with as the
// agent may see it, the waiting callers, and the column's width.
TestCase {
    name: "InCallLogic"

    readonly property var words: ({
        "inProgress": "In Progress", "ringing": "Ringing…", "connecting": "Connecting…",
        "queued": "Queued", "pending": "Pending", "completed": "Completed", "failed": "Failed",
        "ended": "Ended", "error": "Error"
    })

    // Masks like the service for an agent who may not see numbers.
    function mask(s) {
        const d = String(s).replace(/[^0-9]/g, "")
        if (/[A-Za-z]/.test(s) || d.length <= 6)
            return s
        return d.length > 10 ? "+" + d.slice(0, d.length - 10) + " XXX-XXX-XXXX" : "(" + d.slice(0, 3) + ") XXX-XXXX"
    }

    // The permissions as the service publishes them, for an agent who may or may not see numbers.
    function perms(masked) {
        return { "masked": masked, "maskPhone": mask }
    }

    function test_fmt_data() {
        return [
            { tag: "zero", sec: 0, out: "00:00" },
            { tag: "59", sec: 59, out: "00:59" },
            { tag: "60", sec: 60, out: "01:00" },
            { tag: "75", sec: 75, out: "01:15" },
            { tag: "an hour", sec: 3600, out: "60:00" },
            { tag: "uncapped minutes", sec: 6000, out: "100:00" },
            { tag: "missing", sec: undefined, out: "00:00" }
        ]
    }
    function test_fmt(d) {
        compare(Logic.fmt(d.sec), d.out)
    }

    function test_statusText_data() {
        return [
            { tag: "connecting", state: "connecting", bs: "", sec: 0, out: "Connecting…" },
            { tag: "ringing", state: "ringing", bs: "", sec: 0, out: "Ringing…" },
            { tag: "connecting, backend rings", state: "connecting", bs: "ringing", sec: 0, out: "Ringing…" },
            { tag: "ringing, backend answered", state: "ringing", bs: "in-progress", sec: 0, out: "In Progress" },
            { tag: "ringing, backend queued", state: "ringing", bs: "QUEUED", sec: 0, out: "Queued" },
            { tag: "ringing, backend pending", state: "ringing", bs: "pending", sec: 0, out: "Pending" },
            { tag: "ringing, backend connecting", state: "ringing", bs: "connecting", sec: 0, out: "Connecting…" },
            { tag: "live", state: "in-progress", bs: "in-progress", sec: 75, out: "01:15" },
            { tag: "live, backend still queued", state: "in-progress", bs: "queued", sec: 9, out: "00:09" },
            { tag: "live, no backend word", state: "in-progress", bs: "", sec: 0, out: "00:00" },
            { tag: "live, backend completed", state: "in-progress", bs: "completed", sec: 75, out: "Completed" },
            { tag: "live, backend done", state: "in-progress", bs: "Done", sec: 75, out: "Completed" },
            { tag: "live, backend failed", state: "in-progress", bs: "failed", sec: 75, out: "Failed" },
            { tag: "live, backend busy", state: "in-progress", bs: "busy", sec: 75, out: "01:15" },
            { tag: "ended, completed", state: "completed", bs: "completed", sec: 75, out: "Completed" },
            { tag: "ended, customer", state: "completed", bs: "customer-disconnected", sec: 75, out: "Customer disconnected" },
            { tag: "ended, no answer", state: "completed", bs: "no-answer", sec: 0, out: "No answer" },
            { tag: "ended, underscore kept", state: "completed", bs: "no_answer", sec: 0, out: "No_answer" },
            { tag: "ended, busy", state: "completed", bs: "busy", sec: 0, out: "Busy" },
            { tag: "ended, failed", state: "completed", bs: "failed", sec: 0, out: "Failed" },
            { tag: "ended, answered elsewhere", state: "completed", bs: "answered-elsewhere", sec: 0, out: "Answered elsewhere" },
            { tag: "ended, no word", state: "completed", bs: "", sec: 12, out: "Ended" },
            { tag: "error", state: "error", bs: "", sec: 0, out: "Error" },
            { tag: "error, backend word", state: "error", bs: "failed", sec: 0, out: "Failed" }
        ]
    }
    function test_statusText(d) {
        compare(Logic.statusText(d.state, d.bs, d.sec, words), d.out)
    }

    function test_statusTone_data() {
        return [
            { tag: "live", state: "in-progress", bs: "", tone: "brandLight" },
            { tag: "live wins over a terminal word", state: "in-progress", bs: "completed", tone: "brandLight" },
            { tag: "backend in progress while ringing", state: "ringing", bs: "In-Progress", tone: "brandLight" },
            { tag: "ringing", state: "ringing", bs: "", tone: "amber" },
            { tag: "backend ringing while connecting", state: "connecting", bs: "ringing", tone: "amber" },
            { tag: "ringing, backend queued", state: "ringing", bs: "queued", tone: "textDim" },
            { tag: "connecting", state: "connecting", bs: "", tone: "textDim" },
            { tag: "ended", state: "completed", bs: "completed", tone: "textDim" },
            { tag: "error", state: "error", bs: "", tone: "textDim" }
        ]
    }
    function test_statusTone(d) {
        compare(Logic.statusTone(d.state, d.bs), d.tone)
    }

    function test_whoIsOnTheLine_data() {
        return [
            { tag: "prospect, number, agent", masked: false, name: "Priya Sharma", number: "+919876543210", agent: "Renewals",
              shown: "+91 98765 43210", title: "Priya Sharma", sub: "+91 98765 43210  ·  Renewals" },
            { tag: "prospect masked", masked: true, name: "Priya Sharma", number: "+919876543210", agent: "Renewals",
              shown: "+91 XXX-XXX-XXXX", title: "Priya Sharma", sub: "+91 XXX-XXX-XXXX  ·  Renewals" },
            { tag: "no prospect", masked: false, name: "", number: "9876543210", agent: "Renewals",
              shown: "+91 98765 43210", title: "+91 98765 43210", sub: "Renewals" },
            { tag: "no prospect masked", masked: true, name: "", number: "9876543210", agent: "Renewals",
              shown: "+91 XXX-XXX-XXXX", title: "+91 XXX-XXX-XXXX", sub: "Renewals" },
            { tag: "short number not masked", masked: true, name: "", number: "100", agent: "",
              shown: "100", title: "100", sub: "" },
            { tag: "no number", masked: true, name: "", number: "", agent: "Incoming call",
              shown: "", title: "Incoming call", sub: "Incoming call" },
            { tag: "prospect, no number", masked: false, name: "Priya", number: "", agent: "Renewals",
              shown: "", title: "Priya", sub: "Renewals" },
            { tag: "nothing", masked: false, name: "", number: "", agent: "", shown: "", title: "", sub: "" }
        ]
    }
    function test_whoIsOnTheLine(d) {
        const shown = PhoneFormat.shown(d.number, perms(d.masked))
        compare(shown, d.shown)
        compare(Logic.callTitle(d.name, shown, d.agent), d.title)
        compare(Logic.callSubtitle(d.name, shown, d.agent), d.sub)
    }

    // An answered inbound call does not read "Incoming call · 00:14".
    function test_agentText_data() {
        return [
            { tag: "inbound ringing", agent: "Incoming call", live: false, out: "Incoming call" },
            { tag: "inbound answered", agent: "Incoming call", live: true, out: "Inbound call" },
            { tag: "inbound with its agent's name", agent: "Support line", live: true, out: "Support line" },
            { tag: "outbound", agent: "Renewals", live: true, out: "Renewals" },
            { tag: "none", agent: undefined, live: true, out: "" }
        ]
    }
    function test_agentText(d) {
        compare(Logic.agentText(d.agent, d.live, "Inbound call"), d.out)
    }

    function test_queueEntries_data() {
        const a = { "callId": "a", "number": "9876543210", "name": "" }
        const b = { "callId": "b", "number": "9123456789", "name": "Meera Iyer" }
        const c = { "callId": "c", "number": "9000000001", "name": "9000000001" }
        const d = { "callId": "d", "number": "Incoming call", "name": "" }
        const e = { "callId": "e", "number": "+919000000002", "name": "+91 90000 00002" }
        const f = { "callId": "f", "number": "9000000003", "name": "Desk 9000000004" }
        return [
            { tag: "none", rows: [], masked: false, out: "" },
            { tag: "number only", rows: [a], masked: false, out: "+91 98765 43210" },
            { tag: "name and number", rows: [b], masked: false, out: "Meera Iyer (+91 91234 56789)" },
            { tag: "name equal to number", rows: [c], masked: false, out: "+91 90000 00001" },
            { tag: "name the same number written otherwise", rows: [e], masked: false, out: "+91 90000 00002" },
            { tag: "another number in the name", rows: [f], masked: false, out: "Desk 9000000004 (+91 90000 00003)" },
            { tag: "in order", rows: [a, b, d], masked: false, out: "+91 98765 43210, Meera Iyer (+91 91234 56789), Incoming call" },
            { tag: "masked", rows: [a, b, c, e], masked: true,
              out: "+91 XXX-XXX-XXXX, Meera Iyer (+91 XXX-XXX-XXXX), +91 XXX-XXX-XXXX, +91 XXX-XXX-XXXX" }
        ]
    }
    function test_queueEntries(d) {
        compare(Logic.queueEntries(d.rows, perms(d.masked)), d.out)
    }

    function test_columnWidth_data() {
        return [
            { tag: "300", w: 300, wide: false, col: 244 },
            { tag: "835", w: 835, wide: false, col: 779 },
            { tag: "836", w: 836, wide: false, col: 780 },
            { tag: "980", w: 980, wide: false, col: 780 },
            { tag: "981", w: 981, wide: true, col: 925 },
            { tag: "1616", w: 1616, wide: true, col: 1560 },
            { tag: "2400", w: 2400, wide: true, col: 1560 }
        ]
    }
    function test_columnWidth(d) {
        compare(Logic.isWide(d.w), d.wide)
        compare(Logic.columnWidth(d.w, d.wide, 28), d.col)
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer
import "../../qml/dialer/DialerLogic.js" as DialerLogic

// The dialer screen's pure decisions, with "now" fixed.
TestCase {
    name: "DialerLogic"

    // Thursday 14 March 2024, 10:30 local time.
    readonly property var now: new Date(2024, 2, 14, 10, 30, 0)
    // Ten past midnight on Friday 15 March.
    readonly property var justAfterMidnight: new Date(2024, 2, 15, 0, 10, 0)

    function test_fmtWhen_data() {
        return [
            { tag: "earlier today", iso: "2024-03-14T09:05:00", now: now, out: "9:05 AM" },
            { tag: "later today", iso: "2024-03-14T15:45:00", now: now, out: "3:45 PM" },
            { tag: "noon", iso: "2024-03-14T12:00:00", now: now, out: "12:00 PM" },
            { tag: "yesterday before midnight", iso: "2024-03-13T23:59:00", now: now, out: "Yesterday" },
            { tag: "yesterday's first minute", iso: "2024-03-13T00:00:00", now: now, out: "Yesterday" },
            { tag: "across midnight: twenty minutes ago", iso: "2024-03-14T23:50:00", now: justAfterMidnight, out: "Yesterday" },
            { tag: "across midnight: just now", iso: "2024-03-15T00:05:00", now: justAfterMidnight, out: "12:05 AM" },
            { tag: "three days ago", iso: "2024-03-11T18:00:00", now: now, out: "Mon" },
            { tag: "an hour short of a week", iso: "2024-03-07T11:30:00", now: now, out: "Thu" },
            { tag: "exactly a week", iso: "2024-03-07T10:30:00", now: now, out: "7 Mar" },
            { tag: "long ago", iso: "2023-12-01T08:00:00", now: now, out: "1 Dec" },
            { tag: "tomorrow", iso: "2024-03-15T09:00:00", now: now, out: "Fri" },
            { tag: "not a date", iso: "yesterday-ish", now: now, out: "" },
            { tag: "empty", iso: "", now: now, out: "" },
            { tag: "missing", iso: undefined, now: now, out: "" }
        ]
    }
    function test_fmtWhen(d) {
        compare(DialerLogic.fmtWhen(d.iso, d.now, "Yesterday"), d.out)
    }

    function test_missedCalls_data() {
        return [
            { tag: "inbound missed", row: { "outbound": false, "status": "missed" }, missed: true },
            { tag: "inbound no-answer", row: { "outbound": false, "status": "no-answer" }, missed: true },
            { tag: "customer hung up", row: { "outbound": false, "status": "customer-disconnected" }, missed: true },
            { tag: "inbound without status", row: { "outbound": false, "status": "" }, missed: true },
            { tag: "direction missing", row: { "status": "answered-elsewhere" }, missed: true },
            { tag: "inbound completed", row: { "outbound": false, "status": "completed" }, missed: false },
            { tag: "inbound in progress", row: { "outbound": false, "status": "in-progress" }, missed: false },
            { tag: "outbound missed", row: { "outbound": true, "status": "missed" }, missed: false },
            { tag: "outbound no-answer", row: { "outbound": true, "status": "no-answer" }, missed: false }
        ]
    }
    function test_missedCalls(d) {
        const rows = [{ "id": "a", "outbound": false, "status": "missed" },
                      Object.assign({ "id": "x" }, d.row),
                      { "id": "z", "outbound": true, "status": "completed" }]
        const ids = DialerLogic.missedCalls(rows).map(r => r.id)
        compare(ids, d.missed ? ["a", "x"] : ["a"], "order kept, only missed rows")
    }

    readonly property var tokens: [{ "id": "t1", "name": "+91 98000 00001" },
                                   { "id": "t2", "name": "" },
                                   { "id": "t3", "name": "Support line" }]

    function test_ensureToken_data() {
        return [
            { tag: "no list yet", tokens: [], current: "t9", last: "t9", out: null },
            { tag: "current stands", tokens: tokens, current: "t2", last: "t3", out: null },
            { tag: "last one comes back", tokens: tokens, current: "", last: "t3", out: { "tokenId": "t3", "store": false } },
            { tag: "unknown current, last known", tokens: tokens, current: "gone", last: "t2", out: { "tokenId": "t2", "store": false } },
            { tag: "neither known: first, stored", tokens: tokens, current: "gone", last: "gone too", out: { "tokenId": "t1", "store": true } },
            { tag: "nothing chosen: first, stored", tokens: tokens, current: "", last: "", out: { "tokenId": "t1", "store": true } },
            { tag: "ids compare exactly", tokens: tokens, current: "T1", last: " t1", out: { "tokenId": "t1", "store": true } }
        ]
    }
    function test_ensureToken(d) {
        compare(DialerLogic.ensureToken(d.tokens, d.current, d.last), d.out)
    }

    function test_headerLabel_data() {
        return [
            { tag: "chosen", id: "t3", out: "Support line" },
            { tag: "chosen without a name: the first's", id: "t2", out: "+91 98000 00001" },
            { tag: "not chosen: the first's", id: "", out: "+91 98000 00001" },
            { tag: "no list", id: "t1", list: [], out: "" },
            { tag: "number written as everywhere", id: "b", list: [{ "id": "b", "name": "2261204455" }], out: "+91 22612 04455" },
            { tag: "caption kept", id: "c", list: [{ "id": "c", "name": "Mumbai desk (+912261204455)" }], out: "Mumbai desk (+91 22612 04455)" }
        ]
    }
    function test_headerLabel(d) {
        compare(DialerLogic.headerLabel(d.list !== undefined ? d.list : tokens, d.id), d.out)
    }

    readonly property var agents: [{ "id": "a1", "name": "Sales bot" }, { "id": "a2", "name": "Survey" }]

    function test_syncAgent_data() {
        return [
            { tag: "named", mode: "agent", id: "a2", list: agents, out: { "agentId": "a2", "agentName": "Survey" } },
            { tag: "dropped", mode: "agent", id: "deleted", list: agents, out: { "agentId": "", "agentName": "All Agents" } },
            { tag: "list not loaded: kept", mode: "agent", id: "a9", list: [], out: null },
            { tag: "no agent chosen", mode: "agent", id: "", list: agents, out: null },
            { tag: "manual mode", mode: "manual", id: "a1", list: agents, out: null }
        ]
    }
    function test_syncAgent(d) {
        compare(DialerLogic.syncAgent(d.list, d.mode, d.id, "All Agents"), d.out)
    }

    function test_restoredMode_data() {
        return [
            { tag: "agent", stored: "agent", out: "agent" },
            { tag: "manual", stored: "manual", out: "manual" },
            { tag: "other case", stored: "Agent", out: "" },
            { tag: "garbage", stored: "auto", out: "" },
            { tag: "nothing", stored: "", out: "" }
        ]
    }
    function test_restoredMode(d) {
        compare(DialerLogic.restoredMode(d.stored), d.out)
    }

    function test_modeFor_data() {
        return [
            { tag: "1180", w: 1180, mode: 0 }, { tag: "1060", w: 1060, mode: 0 },
            { tag: "1059", w: 1059, mode: 1 }, { tag: "680", w: 680, mode: 1 },
            { tag: "679", w: 679, mode: 2 }, { tag: "420", w: 420, mode: 2 },
            { tag: "419", w: 419, mode: 3 }, { tag: "360", w: 360, mode: 3 }
        ]
    }
    function test_modeFor(d) {
        compare(DialerLogic.modeFor(d.w), d.mode)
    }
}

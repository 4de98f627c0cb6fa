// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import "../../qml/history/HistoryLogic.js" as HistoryLogic

TestCase {
    id: tc
    name: "HistoryLogic"

    function test_status_data() {
        return [
            { tag: "completed", st: "completed", kind: "green", label: "Completed", complete: true },
            { tag: "Completed", st: "Completed", kind: "green", label: "Completed", complete: true },
            { tag: "done", st: "DONE", kind: "green", label: "DONE", complete: true },
            { tag: "in-progress", st: "in-progress", kind: "yellow", label: "In progress", complete: false },
            { tag: "busy", st: "busy", kind: "orange", label: "Busy", complete: false },
            { tag: "Missed", st: "Missed", kind: "red", label: "Missed", complete: false },
            { tag: "no-answer", st: "no-answer", kind: "red", label: "No answer", complete: false },
            { tag: "NO-ANSWER", st: "NO-ANSWER", kind: "red", label: "NO ANSWER", complete: false },
            { tag: "no_answer", st: "no_answer", kind: "grey", label: "No_answer", complete: false },
            { tag: "customer-disconnected", st: "customer-disconnected", kind: "grey",
              label: "Customer disconnected", complete: false },
            { tag: "connection-lost", st: "connection-lost", kind: "red", label: "Connection lost", complete: false },
            { tag: "audio-failed", st: "audio-failed", kind: "red", label: "Audio failed", complete: false },
            { tag: "answered-elsewhere", st: "answered-elsewhere", kind: "grey", label: "Answered elsewhere",
              complete: false },
            { tag: "empty", st: "", kind: "grey", label: "", complete: false },
            { tag: "missing", st: undefined, kind: "grey", label: "", complete: false }
        ]
    }
    function test_status(data) {
        compare(HistoryLogic.statusKind(data.st), data.kind)
        compare(HistoryLogic.statusLabel(data.st), data.label)
        compare(HistoryLogic.isComplete(data.st), data.complete)
    }

    function test_duration_data() {
        return [
            { tag: "bill 0, duration 75", bill: 0, dur: 75, text: "01:15" },
            { tag: "bill rounds half up", bill: 42.6, dur: 50, text: "00:43" },
            { tag: "no bill on a local row", bill: undefined, dur: 59.4, text: "00:59" },
            { tag: "half a second up", bill: undefined, dur: 0.5, text: "00:01" },
            { tag: "one hour", bill: 3600, dur: 0, text: "1:00:00" },
            { tag: "hours unpadded", bill: 0, dur: 3725, text: "1:02:05" },
            { tag: "ten hours", bill: 0, dur: 36000, text: "10:00:00" },
            { tag: "both missing", bill: undefined, dur: undefined, text: "-" },
            { tag: "not a number", bill: "x", dur: "y", text: "-" },
            { tag: "negative", bill: 0, dur: -3, text: "-" }
        ]
    }
    function test_duration(data) {
        compare(HistoryLogic.durText(data.bill, data.dur), data.text)
    }

    // Local date-times (no zone), so the page's local formatting is what is checked.
    function test_timeLine_data() {
        return [
            { tag: "afternoon", iso: "2024-03-05T15:07:00", agent: "Asha", text: "Mar 5, 03:07 PM  ·  Asha" },
            { tag: "just after midnight", iso: "2024-03-06T00:05:00", agent: "", text: "Mar 6, 12:05 AM" },
            { tag: "just before midnight", iso: "2024-03-05T23:59:00", agent: "", text: "Mar 5, 11:59 PM" },
            { tag: "not a date", iso: "yesterday-ish", agent: "", text: "yesterday-ish" },
            { tag: "empty time, agent", iso: "", agent: "Asha", text: "  ·  Asha" },
            { tag: "nothing", iso: undefined, agent: undefined, text: "" }
        ]
    }
    function test_timeLine(data) {
        compare(HistoryLogic.timeLine(data.iso, data.agent), data.text)
    }

    function test_emptyKind_data() {
        return [
            { tag: "loading", loading: true, shown: 0, error: "", filter: "all", more: false, kind: "" },
            { tag: "rows shown hide the error", loading: false, shown: 2, error: "Boom", filter: "all", more: false,
              kind: "" },
            { tag: "error wins over incomplete", loading: false, shown: 0, error: "Boom", filter: "incomplete",
              more: true, kind: "error" },
            { tag: "no calls", loading: false, shown: 0, error: "", filter: "all", more: true, kind: "noCalls" },
            { tag: "no incomplete, all loaded", loading: false, shown: 0, error: "", filter: "incomplete",
              more: false, kind: "noIncomplete" },
            { tag: "no incomplete yet, more pages", loading: false, shown: 0, error: "", filter: "incomplete",
              more: true, kind: "incompleteSoFar" }
        ]
    }
    function test_emptyKind(data) {
        compare(HistoryLogic.emptyKind(data.loading, data.shown, data.error, data.filter, data.more), data.kind)
    }

    function test_wantsMore_data() {
        return [
            { tag: "near the end", more: true, lm: false, lc: false, ch: 1000, h: 400, y: 360, want: true },
            { tag: "far from the end", more: true, lm: false, lc: false, ch: 1000, h: 400, y: 359, want: false },
            { tag: "no more pages", more: false, lm: false, lc: false, ch: 1000, h: 400, y: 600, want: false },
            { tag: "page loading", more: true, lm: true, lc: false, ch: 1000, h: 400, y: 600, want: false },
            { tag: "first page loading", more: true, lm: false, lc: true, ch: 1000, h: 400, y: 600, want: false },
            { tag: "cannot scroll", more: true, lm: false, lc: false, ch: 300, h: 400, y: 0, want: false }
        ]
    }
    function test_wantsMore(data) {
        compare(HistoryLogic.wantsMore(data.more, data.lm, data.lc, data.ch, data.h, data.y), data.want)
    }

    function test_listWidth_data() {
        return [
            { tag: "1000", w: 1000, narrow: false, out: 340 },
            { tag: "1500", w: 1500, narrow: false, out: 390 },
            { tag: "2000", w: 2000, narrow: false, out: 420 },
            { tag: "narrow", w: 500, narrow: true, out: 500 }
        ]
    }
    function test_listWidth(data) {
        compare(HistoryLogic.listWidth(data.w, data.narrow), data.out)
    }
}

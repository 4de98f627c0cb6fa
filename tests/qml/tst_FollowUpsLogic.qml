// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import "../../qml/followups/FollowUpsLogic.js" as FollowUpsLogic

// Every "now" and due time is built from local calendar fields, so the tables hold in any zone;
// 8 March 2026 is a Sunday (and the day New York moves its clocks forward).
TestCase {
    id: tc
    name: "FollowUpsLogic"

    function at(y, mo, d, h, mi, s) { return new Date(y, mo - 1, d, h, mi, s || 0) }
    function iso(y, mo, d, h, mi, s) { return at(y, mo, d, h, mi, s).toISOString() }

    function test_bucketOf_data() {
        return [
            { tag: "null", now: at(2026, 3, 5, 9, 0), due: null, b: 3 },
            { tag: "absent", now: at(2026, 3, 5, 9, 0), due: undefined, b: 3 },
            { tag: "empty", now: at(2026, 3, 5, 9, 0), due: "", b: 3 },
            { tag: "unreadable", now: at(2026, 3, 5, 9, 0), due: "next week", b: 3 },
            { tag: "a second ago", now: at(2026, 3, 5, 9, 0), due: iso(2026, 3, 5, 8, 59, 59), b: 0 },
            { tag: "exactly now", now: at(2026, 3, 5, 9, 0), due: iso(2026, 3, 5, 9, 0), b: 1 },
            { tag: "23:59 today", now: at(2026, 3, 5, 9, 0), due: iso(2026, 3, 5, 23, 59), b: 1 },
            { tag: "next midnight", now: at(2026, 3, 5, 9, 0), due: iso(2026, 3, 6, 0, 0), b: 2 },
            { tag: "just before midnight, due after", now: at(2026, 3, 5, 23, 59, 59), due: iso(2026, 3, 6, 0, 0, 1), b: 2 },
            { tag: "just after midnight, same row", now: at(2026, 3, 6, 0, 0, 0), due: iso(2026, 3, 6, 0, 0, 1), b: 1 },
            { tag: "yesterday late", now: at(2026, 3, 6, 0, 0, 0), due: iso(2026, 3, 5, 23, 59), b: 0 },
            { tag: "Sunday night, Monday due", now: at(2026, 3, 8, 23, 30), due: iso(2026, 3, 9, 0, 15), b: 2 },
            { tag: "Monday, same row", now: at(2026, 3, 9, 0, 5), due: iso(2026, 3, 9, 0, 15), b: 1 },
            { tag: "new year's eve", now: at(2026, 12, 31, 23, 59), due: iso(2027, 1, 1, 0, 0), b: 2 },
            { tag: "month end", now: at(2026, 2, 28, 12, 0), due: iso(2026, 3, 1, 0, 0), b: 2 }
        ]
    }
    function test_bucketOf(data) {
        compare(FollowUpsLogic.bucketOf(data.due, data.now), data.b)
    }

    function test_dueText_data() {
        const now = at(2026, 3, 5, 14, 0)
        return [
            { tag: "no time", now: now, due: null, text: "No time set" },
            { tag: "today", now: now, due: iso(2026, 3, 5, 15, 30), text: "Today, 3:30 PM" },
            { tag: "today late", now: now, due: iso(2026, 3, 5, 23, 59), text: "Today, 11:59 PM" },
            { tag: "upcoming", now: now, due: iso(2026, 3, 10, 9, 5), text: "Tue 10 Mar, 9:05 AM" },
            { tag: "upcoming across the week", now: at(2026, 3, 8, 23, 30), due: iso(2026, 3, 9, 0, 0), text: "Mon 9 Mar, 12:00 AM" },
            { tag: "29 s", now: now, due: iso(2026, 3, 5, 13, 59, 31), text: "Overdue 0 min — was Thu 5 Mar, 1:59 PM" },
            { tag: "59 min 29 s", now: now, due: iso(2026, 3, 5, 13, 0, 31), text: "Overdue 59 min — was Thu 5 Mar, 1:00 PM" },
            { tag: "59 min 30 s", now: now, due: iso(2026, 3, 5, 13, 0, 30), text: "Overdue 1 h — was Thu 5 Mar, 1:00 PM" },
            { tag: "89 min", now: now, due: iso(2026, 3, 5, 12, 31), text: "Overdue 1 h — was Thu 5 Mar, 12:31 PM" },
            { tag: "90 min", now: now, due: iso(2026, 3, 5, 12, 30), text: "Overdue 2 h — was Thu 5 Mar, 12:30 PM" },
            { tag: "23 h 30 min", now: now, due: iso(2026, 3, 4, 14, 30), text: "Overdue 24 h — was Wed 4 Mar, 2:30 PM" },
            { tag: "24 h", now: now, due: iso(2026, 3, 4, 14, 0), text: "Overdue 1 d — was Wed 4 Mar, 2:00 PM" },
            { tag: "36 h", now: now, due: iso(2026, 3, 4, 2, 0), text: "Overdue 2 d — was Wed 4 Mar, 2:00 AM" }
        ]
    }
    function test_dueText(data) {
        compare(FollowUpsLogic.dueText(data.due, data.now), data.text)
    }

    // The stored offset is honoured: 10:00 UTC is 3:30 PM in Kolkata. Meaningful only in a zone
    // at +05:30 on that day (run this file with TZ=Asia/Kolkata).
    function test_foreignOffset() {
        const due = "2026-03-05T10:00:00+00:00"
        if (new Date(due).getTimezoneOffset() !== -330)
            skip("needs a +05:30 zone")
        compare(FollowUpsLogic.dueText(due, at(2026, 3, 5, 9, 0)), "Today, 3:30 PM")
        compare(FollowUpsLogic.bucketOf(due, at(2026, 3, 5, 15, 31)), 0)
    }

    function test_groups_data() {
        const now = at(2026, 3, 5, 14, 0)
        const rows = [
            { "id": "a", "due_at": iso(2026, 3, 4, 9, 0) },
            { "id": "b", "due_at": iso(2026, 3, 5, 18, 0) },
            { "id": "c", "due_at": null },
            { "id": "d", "due_at": iso(2026, 3, 5, 10, 0) },
            { "id": "e", "due_at": iso(2026, 3, 9, 10, 0) },
            { "id": "f" }
        ]
        return [
            { tag: "all buckets, list order kept", now: now, rows: rows,
              shape: "Overdue!:a,d|Today:b|Upcoming:e|No date:c,f" },
            { tag: "only upcoming", now: now, rows: [rows[4]], shape: "Upcoming:e" },
            { tag: "none", now: now, rows: [], shape: "" },
            { tag: "the next day moves every group", now: at(2026, 3, 9, 9, 0), rows: rows,
              shape: "Overdue!:a,b,d|Today:e|No date:c,f" }
        ]
    }
    function test_groups(data) {
        const g = FollowUpsLogic.groups(data.rows, data.now)
        compare(g.map(x => x.title + (x.overdue ? "!" : "") + ":" + x.rows.map(r => r.id).join(",")).join("|"),
                data.shape)
    }

    function test_msUntilRegroup_data() {
        const now = at(2026, 3, 5, 23, 0)
        return [
            { tag: "no rows: midnight", rows: [], ms: 3600000 },
            { tag: "a row falls overdue first", rows: [{ "due_at": iso(2026, 3, 5, 23, 30) }], ms: 1800001 },
            { tag: "due exactly now", rows: [{ "due_at": iso(2026, 3, 5, 23, 0) }], ms: 1 },
            { tag: "overdue and later rows change nothing",
              rows: [{ "due_at": iso(2026, 3, 5, 22, 0) }, { "due_at": iso(2026, 3, 6, 0, 30) }, { "due_at": null }],
              ms: 3600000 }
        ]
    }
    function test_msUntilRegroup(data) {
        compare(FollowUpsLogic.msUntilRegroup(data.rows, at(2026, 3, 5, 23, 0)), data.ms)
    }

    // The next local midnight, whatever the day's length.
    function test_msUntilMidnight_data() {
        return [
            { tag: "Saturday evening", now: at(2026, 3, 7, 18, 0), next: at(2026, 3, 8, 0, 0) },
            { tag: "Sunday evening", now: at(2026, 3, 8, 18, 0), next: at(2026, 3, 9, 0, 0) },
            { tag: "new year's eve", now: at(2026, 12, 31, 23, 59, 59), next: at(2027, 1, 1, 0, 0) }
        ]
    }
    function test_msUntilMidnight(data) {
        compare(FollowUpsLogic.msUntilRegroup([], data.now), data.next.getTime() - data.now.getTime())
    }
}

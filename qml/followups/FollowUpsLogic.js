// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
.pragma library

// Due buckets: 0 overdue, 1 due today, 2 upcoming, 3 no (readable) due time.
const OVERDUE = 0
const TODAY = 1
const UPCOMING = 2
const NO_DATE = 3

// The instant a `due_at` denotes, or null when it is empty or unreadable.
function dueDate(due) {
    if (due === null || due === undefined || due === "")
        return null
    const d = new Date(due)
    return isNaN(d.getTime()) ? null : d
}

// 00:00 local time of the day after `now`'s local date.
function endOfToday(now) {
    return new Date(now.getFullYear(), now.getMonth(), now.getDate() + 1)
}

// A due time equal to now is still today; one at the next local midnight is upcoming.
function bucketOf(due, now) {
    const d = dueDate(due)
    if (!d)
        return NO_DATE
    if (d.getTime() < now.getTime())
        return OVERDUE
    return d.getTime() < endOfToday(now).getTime() ? TODAY : UPCOMING
}

function title(bucket) {
    return [qsTr("Overdue"), qsTr("Today"), qsTr("Upcoming"), qsTr("No date")][bucket]
}

// Halves round up.
function _round(x) {
    return Math.floor(x + 0.5)
}

// How long ago from whole minutes: "59 min", "2 h", "1 d".
function ageText(mins) {
    if (mins < 60)
        return qsTr("%1 min").arg(mins)
    if (mins < 1440)
        return qsTr("%1 h").arg(_round(mins / 60))
    return qsTr("%1 d").arg(_round(mins / 1440))
}

// The due part of a row's second line, in local time.
function dueText(due, now) {
    const d = dueDate(due)
    if (!d)
        return qsTr("No time set")
    const b = bucketOf(due, now)
    if (b === TODAY)
        return qsTr("Today, %1").arg(Qt.formatDateTime(d, "h:mm AP"))
    const full = Qt.formatDateTime(d, "ddd d MMM, h:mm AP")
    if (b === OVERDUE) {
        const mins = _round((now.getTime() - d.getTime()) / 60000)
        return qsTr("Overdue %1 — was %2").arg(ageText(mins)).arg(full)
    }
    return full
}

// The rows split into buckets, in the rows' own order; empty buckets left out.
function groups(rows, now) {
    const buckets = [[], [], [], []]
    const list = rows || []
    for (let i = 0; i < list.length; ++i)
        buckets[bucketOf(list[i].due_at, now)].push(list[i])
    const out = []
    for (let b = 0; b < 4; ++b) {
        if (buckets[b].length > 0)
            out.push({ "title": title(b), "overdue": b === OVERDUE, "rows": buckets[b] })
    }
    return out
}

// Milliseconds from `now` until the grouping next changes: the next local midnight, or sooner
// when a row due today falls overdue first.
function msUntilRegroup(rows, now) {
    const t = now.getTime()
    let next = endOfToday(now).getTime()
    const list = rows || []
    for (let i = 0; i < list.length; ++i) {
        const d = dueDate(list[i].due_at)
        // A row turns overdue the moment after its due time.
        if (d && d.getTime() >= t && d.getTime() + 1 < next)
            next = d.getTime() + 1
    }
    return Math.max(1, next - t)
}

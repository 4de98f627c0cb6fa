// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
.pragma library

// Formatting and layout rules of one opened call's detail and its contact card: pure functions,
// so the tables can be tested without a screen.

// A storage key as a label: "_" become spaces and each word starts upper-case.
function prettyKey(k) {
    if (k === undefined || k === null || String(k) === "")
        return ""
    return String(k).replace(/_/g, " ").replace(/(^|[^A-Za-z0-9_])([A-Za-z0-9_])/g,
                                                  (m, before, c) => before + c.toUpperCase())
}

// Whole seconds, halves upwards; 0 for anything that is not a number.
function _seconds(sec) {
    const n = Number(sec)
    if (sec === null || sec === undefined || sec === "" || !isFinite(n))
        return 0
    return Math.floor(n + 0.5)
}

// A duration as "1m 30s" (no hour unit); "—" when there is none.
function fmtDurLong(sec) {
    const s = _seconds(sec)
    if (s <= 0)
        return "\u2014"
    const m = Math.floor(s / 60)
    return (m > 0 ? m + "m " : "") + (s % 60) + "s"
}

function _parse(iso) {
    const d = new Date(iso)
    return isNaN(d.getTime()) ? null : d
}

// The local date of an ISO date-time, e.g. "Jan 5, 2025"; the text itself when it is no date.
function fmtDate(iso) {
    if (iso === undefined || iso === null || String(iso) === "")
        return ""
    const d = _parse(String(iso))
    return d ? Qt.formatDate(d, "MMM d, yyyy") : String(iso)
}

// The local time of an ISO date-time, e.g. "09:05 PM"; the text itself when it is no date.
function fmtClock(iso) {
    if (iso === undefined || iso === null || String(iso) === "")
        return ""
    const d = _parse(String(iso))
    return d ? Qt.formatTime(d, "hh:mm AP") : String(iso)
}

function _text(v) {
    return v === undefined || v === null ? "" : String(v)
}

// The facts of a call as {key, label, value, mono} rows, only those that have a value, in the
// order they are shown. `mask` shows a number as the agent may see it; `labels` holds the
// translated captions by key and the " credits" suffix as `credits`.
function infoRows(call, mask, labels) {
    const c = call || {}
    const rows = []
    const add = (key, value, mono) => {
        if (value !== "")
            rows.push({ "key": key, "label": labels[key] || key, "value": value, "mono": mono })
    }
    add("from", _text(c.phoneFrom) === "" ? "" : mask(_text(c.phoneFrom)), true)
    add("to", _text(c.phoneTo) === "" ? "" : mask(_text(c.phoneTo)), true)
    add("date", fmtDate(c.createdAt), false)
    add("time", fmtClock(c.createdAt), false)
    add("duration", Number(c.duration) > 0 ? fmtDurLong(c.duration) : "", false)
    add("billDuration", Number(c.billDuration) > 0 ? fmtDurLong(c.billDuration) : "", false)
    add("billing", c.hasBilling === true ? Number(c.billing || 0).toFixed(3) + labels.credits : "", true)
    add("hangUp", _text(c.hangUpSource), false)
    add("agent", _text(c.agentName), false)
    return rows
}

// A collected value as shown: the booleans as words, anything else as it is.
function collectedValue(v, yes, no) {
    const s = _text(v)
    return s === "true" ? yes : s === "false" ? no : s
}

// What the transcript card shows: "loading", "failed", "empty" or "turns".
function transcriptState(loading, error, count) {
    if (loading)
        return "loading"
    if (_text(error) !== "")
        return "failed"
    return count > 0 ? "turns" : "empty"
}

// Text width of a turn: its one-line width, capped at 74 % of the list and at 620 px.
function turnTextWidth(natural, listWidth) {
    return Math.max(0, Math.min(natural, listWidth * 0.74, 620))
}

// Heights of the contact card for `total` fields, collapsed after `collapsedCount`.
function cardChrome(total, collapsedCount) {
    return total > collapsedCount ? 112 : 76
}
function cardRowsHeight(rows) {
    return Math.max(0, 32 * rows - 2)
}
function cardFullHeight(total, collapsedCount) {
    return cardChrome(total, collapsedCount) + cardRowsHeight(total)
}
function cardCollapsedHeight(total, collapsedCount) {
    return cardChrome(total, collapsedCount) + cardRowsHeight(Math.min(total, collapsedCount))
}
function cardPreferredHeight(total, collapsedCount, expanded) {
    return expanded ? Math.min(cardFullHeight(total, collapsedCount), 320)
                    : cardCollapsedHeight(total, collapsedCount)
}

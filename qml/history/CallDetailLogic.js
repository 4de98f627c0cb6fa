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
// order they are shown. `mask` shows a customer's number as the agent may see it, `own` the
// business's line; `labels` holds the translated captions by key and the " credits" suffix as
// `credits`.
function infoRows(call, mask, labels, own) {
    const c = call || {}
    const rows = []
    const add = (key, value, mono) => {
        if (value !== "")
            rows.push({ "key": key, "label": labels[key] || key, "value": value, "mono": mono })
    }
    // The business's own line (From of an outbound call, To of an inbound one) is never a
    // customer's number; a call of unknown direction masks both.
    const outbound = c.type === "outbound"
    const inbound = c.type === "inbound"
    const shown = (n, business) => n === "" ? "" : (business && own ? own(n) : mask(n))
    add("from", shown(_text(c.phoneFrom), outbound), true)
    add("to", shown(_text(c.phoneTo), inbound), true)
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

// A key written as words: "no_answer" reads "No answer".
function _words(k) {
    const s = _text(k).replace(/[_-]+/g, " ").trim()
    return s === "" ? "" : s.charAt(0).toUpperCase() + s.slice(1)
}

// The label of a disposition key in the catalogue (sub-dispositions included), else the key as
// words.
function dispositionLabel(key, catalogue) {
    const k = _text(key)
    const queue = Array.prototype.slice.call(catalogue || [])
    while (queue.length > 0) {
        const e = queue.shift()
        if (!e)
            continue
        if (_text(e.key) === k && _text(e.label) !== "")
            return _text(e.label)
        if (e.children && e.children.length)
            Array.prototype.push.apply(queue, Array.prototype.slice.call(e.children))
    }
    return _words(k)
}

// The readable parts of a JSON value: scalars as text (yes/no for booleans), objects and arrays
// flattened, empty parts left out.
function _parts(v, yes, no) {
    if (v === null || v === undefined)
        return []
    if (typeof v === "boolean")
        return [v ? yes : no]
    if (typeof v === "object") {
        const out = []
        for (const k of Object.keys(v))
            Array.prototype.push.apply(out, _parts(v[k], yes, no))
        return out
    }
    const s = String(v).trim()
    return s === "" ? [] : [s]
}

// A stored value as a person reads it: a disposition by its catalogue label, yes/no for the
// booleans, and a JSON object or list (an address, say) as its values joined by commas.
function readableValue(key, value, catalogue, yes, no) {
    const s = _text(value)
    const k = _text(key)
    if ((k === "disposition" || k === "disposition_sub") && s !== "")
        return dispositionLabel(s, catalogue)
    if (s === "true")
        return yes
    if (s === "false")
        return no
    const t = s.trim()
    if ((t.startsWith("{") && t.endsWith("}")) || (t.startsWith("[") && t.endsWith("]"))) {
        try {
            return _parts(JSON.parse(t), yes, no).join(", ")
        } catch (e) {
            return s
        }
    }
    return s
}

// Text kept in its own direction inside a line: a name in whatever script it is written, a
// number always left to right so its "+" stays in front.
function isolate(t) {
    return "\u2068" + _text(t) + "\u2069"
}
function isolateLtr(t) {
    return "\u2066" + _text(t) + "\u2069"
}

// A name and a number on one line, each isolated from the other's direction.
function nameAndNumber(name, number, separator) {
    const n = _text(number)
    return isolate(name) + (n !== "" ? separator + isolateLtr(n) : "")
}

// Whether `item` lies inside `ancestor`.
function isInside(item, ancestor) {
    for (let it = item; it; it = it.parent) {
        if (it === ancestor)
            return true
    }
    return false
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

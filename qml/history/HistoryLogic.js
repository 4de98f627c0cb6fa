// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
.pragma library

// Pure rules of the call history page: status tables, formats, the filter and the list's paging.

const kNarrowBelow = 760

function _lower(st) {
    return (st === undefined || st === null) ? "" : String(st).toLowerCase()
}

// The colour family of a call status: "green", "yellow", "orange", "red" or "grey".
function statusKind(st) {
    switch (_lower(st)) {
    case "completed": case "done":
        return "green"
    case "pending": case "in-progress": case "queued": case "ringing": case "connecting":
        return "yellow"
    case "busy":
        return "orange"
    case "failed": case "fail": case "no-answer": case "cancelled": case "canceled": case "missed": case "rejected":
    case "connection-lost": case "audio-failed":
        return "red"
    default:
        return "grey"
    }
}

// First character upper-cased, dashes as spaces, the rest of the case kept.
function statusLabel(st) {
    const s = (st === undefined || st === null) ? "" : String(st)
    if (s === "")
        return ""
    return s.charAt(0).toUpperCase() + s.slice(1).replace(/-/g, " ")
}

// What a call's writes not yet stored say about it (an entry of call.unsavedCalls, or nothing):
// "refused" once the backend refused one, "waiting" while one waits to go again, "superseded"
// when its edit of the customer's record was not sent over a newer one stored since, else "".
function saveState(entry) {
    if (!entry)
        return ""
    if (String(entry.error || "") !== "")
        return "refused"
    if (entry.waiting)
        return "waiting"
    return entry.superseded ? "superseded" : ""
}

function isComplete(st) {
    const s = _lower(st)
    return s === "completed" || s === "done"
}

// "mm:ss", "h:mm:ss", or "-" for nothing to show.
function fmtDur(sec) {
    const n = Number(sec)
    if (sec === undefined || sec === null || sec === "" || isNaN(n))
        return "-"
    const s = Math.floor(n + 0.5)
    if (s <= 0)
        return "-"
    const h = Math.floor(s / 3600)
    const m = Math.floor((s % 3600) / 60)
    const ss = s % 60
    const two = v => (v < 10 ? "0" : "") + v
    return h > 0 ? h + ":" + two(m) + ":" + two(ss) : two(m) + ":" + two(ss)
}

// The billed duration when there is one, else the call's duration.
function durText(billDuration, duration) {
    const b = Number(billDuration)
    return fmtDur(!isNaN(b) && b > 0 ? b : duration)
}

// The duration a call row shows: nothing when there is none to tell, rather than a lone dash.
function rowDurText(billDuration, duration) {
    const t = durText(billDuration, duration)
    return t === "-" ? "" : t
}

// Local date and time, or the text itself when it is not a date-time.
function fmtTime(iso) {
    const s = (iso === undefined || iso === null) ? "" : String(iso)
    if (s === "")
        return ""
    const d = new Date(s)
    if (isNaN(d.getTime()))
        return s
    return Qt.formatDateTime(d, "MMM d, hh:mm AP")
}

// The third line of a row: the time, then the agent after a middle-dot separator.
function timeLine(iso, agentName) {
    const a = (agentName === undefined || agentName === null) ? "" : String(agentName)
    return fmtTime(iso) + (a !== "" ? "  ·  " + a : "")
}

// What the list says while it shows no row: "" (nothing: loading or rows shown), "error",
// "incompleteSoFar" (no incomplete call among the pages loaded while more exist), "noIncomplete"
// or "noCalls".
function emptyKind(loadingCalls, shownCount, error, filter, hasMore) {
    if (loadingCalls || shownCount > 0)
        return ""
    if (error !== undefined && error !== null && String(error) !== "")
        return "error"
    if (filter === "incomplete")
        return hasMore ? "incompleteSoFar" : "noIncomplete"
    return "noCalls"
}

// Whether rows are shown although the backend's calls could not all be read: the list then says
// it is short (an empty list says so in its own place).
function listShort(loadingCalls, error, emptyKind) {
    return !loadingCalls && error !== undefined && error !== null && String(error) !== "" && emptyKind !== "error"
}

// Whether a scroll of the list should ask for the next page.
function wantsMore(hasMore, loadingMore, loadingCalls, contentHeight, height, contentY) {
    return hasMore && !loadingMore && !loadingCalls && contentHeight > height
        && contentY + height >= contentHeight - 240
}

// Width of the list pane beside the detail column; the full width on a narrow page.
function listWidth(pageWidth, narrow) {
    return narrow ? pageWidth : Math.min(420, Math.max(340, 0.26 * pageWidth))
}

// The non-empty parts of an accessible name, comma-separated.
function joinParts(parts) {
    return (parts || []).filter(s => s !== undefined && s !== null && s !== "").join(", ")
}

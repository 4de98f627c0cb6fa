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

// The fields a list row shows, absent values made empty, as one flat record (a list model row).
function rowRecord(r) {
    const s = v => (v === undefined || v === null) ? "" : String(v)
    const n = v => { const x = Number(v); return isNaN(x) ? 0 : x }
    return {
        "callId": s(r.id), "number": s(r.number), "outbound": r.outbound === true,
        "status": s(r.status), "createdAt": s(r.createdAt), "agentName": s(r.agentName),
        "prospectName": s(r.prospectName), "duration": n(r.duration), "billDuration": n(r.billDuration)
    }
}

// The rows the "incomplete" filter keeps, in their order.
function incomplete(calls) {
    return (calls || []).filter(c => !isComplete(c ? c.status : ""))
}

// Brings a ListModel (rows keyed by "callId") to `calls` in place: rows that are gone are removed,
// new rows are inserted where they belong, changed rows are set. Kept rows keep their delegates.
function syncModel(model, calls) {
    const want = (calls || []).map(rowRecord)
    if (model.count === 0) {
        // A first fill: one insertion for all rows.
        model.append(want)
        return
    }
    const keep = {}
    for (let k = 0; k < want.length; ++k)
        keep[want[k].callId] = true
    for (let i = model.count - 1; i >= 0; --i) {
        if (!keep[model.get(i).callId])
            model.remove(i, 1)
    }
    for (let j = 0; j < want.length; ++j) {
        const w = want[j]
        if (j < model.count && model.get(j).callId === w.callId) {
            const cur = model.get(j)
            for (const key in w) {
                if (cur[key] !== w[key]) {
                    model.set(j, w)
                    break
                }
            }
            continue
        }
        let at = -1
        for (let m = j + 1; m < model.count; ++m) {
            if (model.get(m).callId === w.callId) { at = m; break }
        }
        if (at >= 0) {
            model.move(at, j, 1)
            model.set(j, w)
        } else {
            model.insert(j, w)
        }
    }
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

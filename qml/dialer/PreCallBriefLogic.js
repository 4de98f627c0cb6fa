// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
.pragma library
.import "../kit/ServiceRows.js" as ServiceRows

// What the pre-call brief says about a number: which brief and promises are its, how long ago
// the last call was, when a promise falls due. "now" is passed in, so the rules can be tested.

var followUpsMarker = "\n\nFollow-ups:"

// The last 10 ASCII digits of a number, or "" when it has fewer.
function last10(p) {
    const d = String(p === undefined || p === null ? "" : p).replace(/[^0-9]/g, "")
    return d.length >= 10 ? d.slice(d.length - 10) : ""
}

// The service's brief is about the number with this key.
function isMine(key, brief) {
    return key.length === 10 && !!brief && brief.phone === key
}

// Earlier calls of the brief when it is this number's, newest first.
function callsOf(key, brief) {
    if (!isMine(key, brief) || !Array.isArray(brief.calls))
        return []
    return brief.calls
}

// Open promises to the number, in the service's order.
function promisesFor(key, followUps) {
    if (key.length !== 10)
        return []
    return ServiceRows.rows(followUps).filter(f => f && last10(f.phone) === key)
}

// The card shows only a settled brief of this number with a call or a promise to tell about, or
// that it could not be read (a customer called before must not look new).
function shown(key, brief, calls, promises, failed) {
    return isMine(key, brief) && !brief.loading
        && (!!failed || calls.length > 0 || promises.length > 0 || unread(key, brief) > 0)
}

// Earlier calls of the brief that could not be read (left out of it).
function unread(key, brief) {
    return isMine(key, brief) && !brief.loading ? Math.max(0, Number(brief.unread) || 0) : 0
}

function roundHalfUp(x) {
    return Math.floor(x + 0.5)
}

// How long ago a time was: {unit, n} with unit "min", "h", "yesterday" or "days"; null when
// the time cannot be read.
function ago(iso, now) {
    const t = new Date(iso)
    if (!iso || isNaN(t.getTime()))
        return null
    const minutes = roundHalfUp((now.getTime() - t.getTime()) / 60000)
    if (minutes < 60)
        return { "unit": "min", "n": Math.max(1, minutes) }
    if (minutes < 1440)
        return { "unit": "h", "n": roundHalfUp(minutes / 60) }
    const days = roundHalfUp(minutes / 1440)
    return days === 1 ? { "unit": "yesterday", "n": 1 } : { "unit": "days", "n": days }
}

// Label of a disposition key from the catalogue's top-level entries; an unknown key as it is.
function dispositionLabel(k, catalogue) {
    if (!k)
        return ""
    const list = ServiceRows.rows(catalogue)
    for (let i = 0; i < list.length; ++i) {
        if (list[i] && list[i].key === k)
            return String(list[i].label)
    }
    return String(k)
}

// When a promise falls due: {kind, format} with kind "overdue", "today" or "later" and the
// date format to show it with; null without a readable time.
function due(dueIso, now) {
    if (!dueIso)
        return null
    const d = new Date(dueIso)
    if (isNaN(d.getTime()))
        return null
    if (d.getTime() < now.getTime())
        return { "kind": "overdue", "format": "ddd h:mm AP", "date": d }
    const tomorrow = new Date(now.getFullYear(), now.getMonth(), now.getDate() + 1)
    if (d.getTime() < tomorrow.getTime())
        return { "kind": "today", "format": "h:mm AP", "date": d }
    return { "kind": "later", "format": "ddd d MMM, h:mm AP", "date": d }
}

// The summary without the trailing follow-ups block: the promise lines show the current list.
function summaryText(summary) {
    const s = String(summary === undefined || summary === null ? "" : summary)
    const at = s.indexOf(followUpsMarker)
    return at >= 0 ? s.slice(0, at) : s
}

// The parts of the last call's header, empty ones dropped.
function joinHeader(parts) {
    return parts.filter(p => p !== "" && p !== undefined && p !== null).join("  ·  ")
}

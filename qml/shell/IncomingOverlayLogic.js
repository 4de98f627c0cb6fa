// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The incoming-call sheet's rules: when a name line shows and what it says, the waits, the
// queue width.
.pragma library

// A name line only when there is a name and it is not just the raw number again.
function showName(name, number) {
    return !!name && String(name) !== String(number === undefined || number === null ? "" : number)
}

// The line under a caller's number: the name shown (empty when none shows), and what is said of
// details that could not be read (empty when they were), side by side.
function nameLine(shownName, unreadText) {
    const name = shownName ? String(shownName) : ""
    const unread = unreadText ? String(unreadText) : ""
    return name && unread ? name + " · " + unread : name || unread
}

// How long a call has waited, "m:ss" (whole seconds, never negative); empty when unknown.
function waitText(queuedAt, now) {
    const t = Number(queuedAt)
    if (!isFinite(t) || t <= 0)
        return ""
    const s = Math.max(0, Math.floor((Number(now) - t) / 1000))
    const sec = s % 60
    return Math.floor(s / 60) + ":" + (sec < 10 ? "0" : "") + sec
}

// The queue keeps 28 px on each side and never grows past 560 px.
function listWidth(sheetWidth) {
    return Math.max(0, Math.min(sheetWidth - 56, 560))
}

// The calls of a service's list as a plain array of their own.
function rows(list) {
    const out = []
    for (let i = 0; list && i < list.length; ++i)
        out.push(Object.assign({}, list[i]))
    return out
}

// How many calls the queue as shown differs by from the queue as it is: those come and those
// gone, told by their ids.
function callsChanged(shown, now) {
    const ids = (list) => {
        const out = []
        for (let i = 0; list && i < list.length; ++i)
            out.push(String(list[i].callId))
        return out
    }
    const a = ids(shown)
    const b = ids(now)
    return a.filter((id) => b.indexOf(id) < 0).length + b.filter((id) => a.indexOf(id) < 0).length
}

// Whether a call is still in the service's queue, told by its id.
function isQueued(list, callId) {
    for (let i = 0; list && i < list.length; ++i) {
        if (String(list[i].callId) === String(callId))
            return true
    }
    return false
}

// The queue's title: how many callers wait now.
function queueTitle(count) {
    return count === 1 ? qsTr("1 incoming call") : qsTr("%1 incoming calls").arg(count)
}

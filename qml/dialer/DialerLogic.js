// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
.pragma library
.import "../kit/CallingTokens.js" as CallingTokens

// The dialer screen's decisions: width modes, the chosen calling number and agent, missed calls,
// and the time of a recent call. "Now" is always passed in.

// 0 wide, 1 medium, 2 compact, 3 tiny; each threshold belongs to the wider mode.
function modeFor(width) {
    if (width >= 1060)
        return 0
    if (width >= 680)
        return 1
    if (width >= 420)
        return 2
    return 3
}

function indexOfId(list, id) {
    const rows = list || []
    for (let i = 0; i < rows.length; ++i)
        if (rows[i] && rows[i].id === id)
            return i
    return -1
}

// What keeps a calling number chosen once the list is there: null when the current choice stands
// (or there is no list yet), else {"tokenId", "store"} with "store" true when the pick must be
// remembered as the last calling number.
function ensureToken(tokens, tokenId, lastTokenId) {
    const rows = tokens || []
    if (rows.length === 0 || indexOfId(rows, tokenId) >= 0)
        return null
    if (lastTokenId && indexOfId(rows, lastTokenId) >= 0)
        return { "tokenId": lastTokenId, "store": false }
    return { "tokenId": String(rows[0].id), "store": true }
}

// The window header's calling-number label: the chosen entry's name, else the first entry's.
function headerLabel(tokens, tokenId) {
    const rows = tokens || []
    const i = indexOfId(rows, tokenId)
    let label = i >= 0 && rows[i].name ? String(rows[i].name) : ""
    if (label === "" && rows.length > 0 && rows[0].name)
        label = String(rows[0].name)
    return CallingTokens.shownLabel(label)
}

// A remembered agent comes back as an id: name it once the list is there, or drop it. Null when
// nothing changes, else {"agentId", "agentName"}.
function syncAgent(agents, agentMode, agentId, allAgentsName) {
    const rows = agents || []
    if (agentMode !== "agent" || !agentId || rows.length === 0)
        return null
    const i = indexOfId(rows, agentId)
    if (i >= 0)
        return { "agentId": agentId, "agentName": String(rows[i].name || "") }
    return { "agentId": "", "agentName": allAgentsName }
}

// A stored call mode counts only when it is one of the two.
function restoredMode(stored) {
    return stored === "agent" || stored === "manual" ? stored : ""
}

// Inbound rows that did not connect, in their order.
function missedCalls(rows) {
    return (rows || []).filter(r => r && !r.outbound
                                && r.status !== "completed" && r.status !== "in-progress")
}

function _startOfDay(d) {
    return new Date(d.getFullYear(), d.getMonth(), d.getDate())
}

// The time column of a recent call: the time today, `yesterday` for the day before, the day's
// name within a week (later times included), else day and month.
function fmtWhen(iso, now, yesterday) {
    if (!iso)
        return ""
    const d = new Date(iso)
    if (isNaN(d.getTime()))
        return ""
    const today = _startOfDay(now)
    const day = _startOfDay(d)
    if (day.getTime() === today.getTime())
        return Qt.formatTime(d, "h:mm AP")
    const before = new Date(today.getFullYear(), today.getMonth(), today.getDate() - 1)
    if (day.getTime() === before.getTime())
        return yesterday
    if (now.getTime() - d.getTime() < 7 * 24 * 3600 * 1000)
        return Qt.formatDate(d, "ddd")
    return Qt.formatDate(d, "d MMM")
}

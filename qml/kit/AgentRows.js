// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
.pragma library

// Rows of the AI agent picker: the "All Agents" row, the search filter and the end of the run of
// recently used agents, which carries the divider.

var allAgents = "All Agents"

function ready(entry) { return entry.suggestionReady === true }

function starred(entry) { return ready(entry) || (Number(entry.lastUsedAt) || 0) > 0 }

function graded(entry) { return entry.scoreLabel !== undefined }

function score(entry) { return Number(entry.score) || 0 }

// The Theme token of a grade's colour.
function scoreTintKey(s) {
    if (s >= 3)
        return "green"
    if (s === 2)
        return "emerald"
    if (s === 1)
        return "amber"
    return "textDim"
}

// { rows, lastRecentIndex }: "All Agents" first, then the agents matching `search` (lower-cased,
// not trimmed) in the service's order.
function build(agents, search) {
    var q = String(search || "").toLowerCase()
    var rows = [{ "id": "", "name": allAgents, "purpose": "" }]
    var lastRecent = 0
    var list = agents || []
    for (var i = 0; i < list.length; ++i) {
        var a = list[i]
        var name = String(a.name === undefined || a.name === null ? "" : a.name)
        if (q.length > 0 && name.toLowerCase().indexOf(q) < 0)
            continue
        rows.push(a)
        if (q.length === 0 && (Number(a.lastUsedAt) || 0) > 0)
            lastRecent = rows.length - 1
    }
    return { "rows": rows, "lastRecentIndex": lastRecent }
}

function endsRecents(grouped, index, lastRecentIndex) {
    return grouped && index > 0 && index === lastRecentIndex
}

// The second line: the grade's reason, else the purpose.
function secondLine(entry) {
    var why = entry.scoreWhy ? String(entry.scoreWhy) : ""
    return why !== "" ? why : (entry.purpose ? String(entry.purpose) : "")
}

// The parts of a row a screen reader hears, the empty ones left out.
function spoken(parts) {
    return parts.filter(function (part) { return part !== "" }).join(", ")
}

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

// A row's identity in the open list: its agent's id ("" for "All Agents").
function key(entry) {
    return entry && entry.id !== undefined && entry.id !== null ? String(entry.id) : ""
}

// How `next` differs from the rows shown, by agent: "same" (the same agents in the same order,
// only what a row says may differ), "grows" (the shown rows, then more at the end: nothing drawn
// moves) or "moves" (rows come or go among those shown). `changed` counts the agents come or gone.
function change(shown, next) {
    var head = 0
    while (head < shown.length && head < next.length && key(shown[head]) === key(next[head]))
        ++head
    var was = {}
    var now = {}
    var changed = 0
    for (var i = 0; i < shown.length; ++i)
        was[key(shown[i])] = true
    for (var j = 0; j < next.length; ++j) {
        now[key(next[j])] = true
        if (!was[key(next[j])])
            ++changed
    }
    for (var k = 0; k < shown.length; ++k) {
        if (!now[key(shown[k])])
            ++changed
    }
    var kind = head === shown.length ? (head === next.length ? "same" : "grows") : "moves"
    return { "kind": kind, "changed": changed }
}

// The steps that bring the shown rows to `next` touching only the rows that came or went: the
// rows both share at the start and at the end stay. { head, gone, come: [rows to insert at head] }.
function steps(shown, next) {
    var head = 0
    while (head < shown.length && head < next.length && key(shown[head]) === key(next[head]))
        ++head
    var tail = 0
    while (tail < shown.length - head && tail < next.length - head
           && key(shown[shown.length - 1 - tail]) === key(next[next.length - 1 - tail]))
        ++tail
    return { "head": head, "gone": shown.length - head - tail, "come": next.slice(head, next.length - tail) }
}

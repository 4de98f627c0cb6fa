// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import "../../qml/kit/AgentRows.js" as AgentRows

TestCase {
    name: "AgentRows"

    function agent(id, name, used, extra) {
        const a = { id: id, name: name, purpose: "", lastUsedAt: used }
        for (const k in extra || {})
            a[k] = extra[k]
        return a
    }

    readonly property var recentThree: [agent("A", "Alpha", 30), agent("B", "Bravo", 20), agent("C", "Sales Desk", 10),
        agent("D", "INSIDE SALES", 0), agent("E", "Echo Bot", 0)]

    function test_rows_data() {
        return [
            { tag: "no agents", agents: [], search: "", names: "All Agents", last: 0 },
            { tag: "recent run then rest", agents: recentThree, search: "",
              names: "All Agents,Alpha,Bravo,Sales Desk,INSIDE SALES,Echo Bot", last: 3 },
            { tag: "single recent", agents: [agent("A", "Alpha", 5), agent("B", "Bravo", 0)], search: "",
              names: "All Agents,Alpha,Bravo", last: 1 },
            { tag: "none recent", agents: [agent("A", "Alpha", 0), agent("B", "Bravo")], search: "",
              names: "All Agents,Alpha,Bravo", last: 0 },
            { tag: "search any case, no run", agents: recentThree, search: "sales",
              names: "All Agents,Sales Desk,INSIDE SALES", last: 0 },
            { tag: "one space", agents: recentThree, search: " ",
              names: "All Agents,Sales Desk,INSIDE SALES,Echo Bot", last: 0 },
            { tag: "nameless matches only empty search", agents: [{ id: "n" }], search: "a",
              names: "All Agents", last: 0 },
        ]
    }
    function test_rows(data) {
        const built = AgentRows.build(data.agents, data.search)
        compare(built.rows.map(r => r.name).join(","), data.names)
        compare(built.lastRecentIndex, data.last)
        compare(built.rows[0].id, "")
    }

    function test_divider_data() {
        return [
            { tag: "ends run", grouped: true, index: 3, last: 3, ends: true },
            { tag: "other row", grouped: true, index: 2, last: 3, ends: false },
            { tag: "no recents", grouped: true, index: 0, last: 0, ends: false },
            { tag: "searching", grouped: false, index: 3, last: 3, ends: false },
        ]
    }
    function test_divider(data) {
        compare(AgentRows.endsRecents(data.grouped, data.index, data.last), data.ends)
    }

    function test_flags_data() {
        return [
            { tag: "plain", entry: agent("x", "X", 0), starred: false, ready: false, graded: false, tint: "textDim", second: "" },
            { tag: "used", entry: agent("x", "X", 9), starred: true, ready: false, graded: false, tint: "textDim", second: "" },
            { tag: "ready, never used", entry: agent("x", "X", 0, { suggestionReady: true }), starred: true, ready: true, graded: false, tint: "textDim", second: "" },
            { tag: "ready must be true", entry: agent("x", "X", 0, { suggestionReady: "true" }), starred: false, ready: false, graded: false, tint: "textDim", second: "" },
            { tag: "best", entry: agent("x", "X", 0, { score: 3, scoreLabel: "Best", purpose: "p", scoreWhy: "why" }), starred: false, ready: false, graded: true, tint: "green", second: "why" },
            { tag: "better", entry: agent("x", "X", 0, { score: 2, scoreLabel: "Better", purpose: "p" }), starred: false, ready: false, graded: true, tint: "emerald", second: "p" },
            { tag: "good", entry: agent("x", "X", 0, { score: 1, scoreLabel: "Good" }), starred: false, ready: false, graded: true, tint: "amber", second: "" },
            { tag: "not set up", entry: agent("x", "X", 0, { score: 0, scoreLabel: "Not set up" }), starred: false, ready: false, graded: true, tint: "textDim", second: "" },
        ]
    }
    function test_flags(data) {
        compare(AgentRows.starred(data.entry), data.starred)
        compare(AgentRows.ready(data.entry), data.ready)
        compare(AgentRows.graded(data.entry), data.graded)
        compare(AgentRows.scoreTintKey(AgentRows.score(data.entry)), data.tint)
        compare(AgentRows.secondLine(data.entry), data.second)
    }

    // How a new list differs from the rows shown, by agent, and the fewest rows to change.
    function test_change_data() {
        const a = agent("A", "Alpha", 0), b = agent("B", "Bravo", 0), c = agent("C", "Charlie", 0)
        const all = { id: "", name: "All Agents" }
        return [
            { tag: "the same agents", shown: [all, a, b], next: [all, agent("A", "Alpha", 9), b], kind: "same", changed: 0, head: 3, gone: 0, come: "" },
            { tag: "more at the end", shown: [all], next: [all, a, b], kind: "grows", changed: 2, head: 1, gone: 0, come: "A,B" },
            { tag: "one at the start", shown: [all, a, b], next: [all, c, a, b], kind: "moves", changed: 1, head: 1, gone: 0, come: "C" },
            { tag: "the first goes", shown: [all, a, b, c], next: [all, b, c], kind: "moves", changed: 1, head: 1, gone: 1, come: "" },
            { tag: "all go", shown: [all, a, b], next: [all], kind: "moves", changed: 2, head: 1, gone: 2, come: "" },
            { tag: "one swapped in the middle", shown: [all, a, b, c], next: [all, a, agent("D", "Delta", 0), c], kind: "moves", changed: 2, head: 2, gone: 1, come: "D" },
        ]
    }
    function test_change(data) {
        const ch = AgentRows.change(data.shown, data.next)
        compare(ch.kind, data.kind)
        compare(ch.changed, data.changed)
        const s = AgentRows.steps(data.shown, data.next)
        compare(s.head, data.head)
        compare(s.gone, data.gone)
        compare(s.come.map(r => r.id).join(","), data.come)
        // The steps bring the shown rows to the new list.
        const out = data.shown.slice()
        out.splice(s.head, s.gone, ...s.come)
        compare(out.map(r => r.id), data.next.map(r => r.id))
    }
}

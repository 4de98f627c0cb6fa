// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer
import "support/Waits.js" as Waits

// TestCase itself is not visible: the components live in this item.
Item {
    id: host
    width: 420
    height: 600

    TestCase {
        id: testCase
        name: "AgentPicker"
        when: windowShown

        Component {
            id: picker
            AgentPicker { width: 360 }
        }
        SignalSpy { id: chosen; signalName: "agentSelected" }

        function agents(n, recent) {
            const out = []
            for (let i = 0; i < n; ++i)
                out.push({ id: "g" + i, name: "Agent " + i, purpose: "", lastUsedAt: i < recent ? 100 - i : 0 })
            return out
        }

        function init() {
            dialer.agents = []
            dialer.loadingAgents = false
        }

        function open(p) {
            mouseClick(p)
            tryVerify(() => p.popup.opened)
            const list = p.popup.contentItem.children[2]
            tryVerify(() => rows(list).length === list.count)
            return list
        }

        function rows(list) {
            const out = []
            for (let i = 0; i < list.contentItem.children.length; ++i) {
                const r = list.contentItem.children[i]
                if (r.objectName === "agentRow")
                    out.push(r)
            }
            return out.sort((a, b) => a.index - b.index)
        }

        function test_listSize_data() {
            return [
                { tag: "no agents", n: 0, height: 48, overflow: false },
                { tag: "four fit", n: 4, height: 240, overflow: false },
                { tag: "five scroll", n: 5, height: 260, overflow: true },
            ]
        }
        function test_listSize(data) {
            dialer.agents = agents(data.n, 0)
            const p = createTemporaryObject(picker, host)
            const list = open(p)
            tryCompare(list, "height", data.height)
            compare(p.overflow, data.overflow)
            const r = rows(list)[0]
            compare(r.width, list.width - (data.overflow ? 14 : 0))
            compare(r.chosen, true)
        }

        function test_dividerFollowsSearch() {
            dialer.agents = agents(4, 2)
            const p = createTemporaryObject(picker, host)
            const list = open(p)
            compare(rows(list).filter(r => r.endsRecents).map(r => r.index), [2])
            const search = p.popup.contentItem.children[0]
            search.text = "agent"
            tryVerify(() => rows(list).length === list.count)
            compare(rows(list).filter(r => r.endsRecents).length, 0)
            search.text = ""
            tryVerify(() => rows(list).length === list.count)
            compare(rows(list).filter(r => r.endsRecents).map(r => r.index), [2])
        }

        function test_clickReportsAndClearsSearch() {
            dialer.agents = agents(3, 0)
            const p = createTemporaryObject(picker, host, { agentName: "Kept" })
            chosen.clear()
            chosen.target = p
            const list = open(p)
            const search = p.popup.contentItem.children[0]
            search.text = "2"
            tryCompare(list, "count", 2)
            mouseClick(rows(list)[1])
            compare(chosen.count, 1)
            compare(chosen.signalArguments[0][0], "g2")
            compare(chosen.signalArguments[0][1], "Agent 2")
            tryVerify(() => !p.popup.visible)
            compare(search.text, "")
            compare(p.agentName, "Kept")
        }

        function test_escapeKeepsSearch() {
            dialer.agents = agents(3, 0)
            const p = createTemporaryObject(picker, host)
            open(p)
            const search = p.popup.contentItem.children[0]
            search.text = "1"
            keyClick(Qt.Key_Escape)
            tryVerify(() => !p.popup.visible)
            open(p)
            compare(search.text, "1")
        }

        // A screen reader names the button by the agent it shows, and the search field and rows.
        function test_accessibleNames() {
            dialer.agents = agents(3, 0)
            const p = createTemporaryObject(picker, host, { agentName: "Sales Desk" })
            compare(p.children[0].Accessible.name, "AI agent: Sales Desk")
            const list = open(p)
            compare(p.popup.contentItem.children[0].Accessible.name, "Search agents")
            tryVerify(() => rows(list).length > 0)
            verify(rows(list).some(r => r.Accessible.name === "Agent 2"))
        }

        function test_loadingText() {
            dialer.loadingAgents = true
            const p = createTemporaryObject(picker, host, { agentName: "Sales Desk" })
            const text = () => Array.prototype.filter.call(p.children[0].contentItem.children, c => c.objectName === "triggerText")[0].text
            compare(text(), "Loading…")
            dialer.loadingAgents = false
            compare(text(), "Sales Desk")
        }

        // Agents that come while the open list shows none of them (still loading, the search
        // typed meanwhile) show at once, with the pointer resting on the list too, and are drawn.
        function test_agentsComingToAListOfNoneShowAtOnce() {
            dialer.agents = []
            const p = createTemporaryObject(picker, host)
            const list = open(p)
            const at = list.mapToItem(host, list.width / 2, 20)
            mouseMove(host, at.x, at.y)
            tryVerify(() => p.listRest.resting)
            p.popup.contentItem.children[0].text = "Agent 2"
            dialer.agents = agents(3, 0)
            waitForRendering(host)
            compare(list.count, 2)
            // Drawn, not only counted: the list makes room for them.
            tryVerify(() => rows(list).some(r => r.Accessible.name === "Agent 2" && r.visible
                                              && r.mapToItem(list, 0, 0).y + r.height <= list.height))
        }

        function names(list) {
            return rows(list).filter(r => r.index >= 0).map(r => r.Accessible.name)
        }
        function rowAt(list, y) {
            return rows(list).find(r => { const p = r.mapToItem(host, 0, 0); return r.index >= 0 && p.y <= y && y < p.y + r.height })
        }
        function graded(list, i) {
            const out = list.slice()
            out[i] = Object.assign({}, out[i], { score: 3, scoreLabel: "Best" })
            return out
        }

        // Agents coming or going above the row under a resting pointer wait, said by the cue, and
        // show once it moves; what moves nothing drawn (a row added at the end, a grade arriving)
        // and a pointer resting off the rows (on the search field) show at once.
        function test_rowsUnderARestingPointer_data() {
            const base = agents(6, 0)
            const more = { id: "new", name: "Agent new", purpose: "", lastUsedAt: 0 }
            return [
                { tag: "one comes at the start", to: [more].concat(base), on: "rows", waits: true },
                { tag: "the first goes", to: base.slice(1), on: "rows", waits: true },
                { tag: "all go", to: [], on: "rows", waits: true },
                { tag: "one comes at the end", to: base.concat([more]), on: "rows", waits: false },
                { tag: "a grade arrives", to: graded(base, 1), on: "rows", waits: false },
                { tag: "one comes at the start, the pointer on the search", to: [more].concat(base), on: "search", waits: false }
            ]
        }
        function test_rowsUnderARestingPointer(d) {
            dialer.agents = agents(6, 0)
            const p = createTemporaryObject(picker, host)
            const list = open(p)
            const cue = findChild(p.popup.contentItem, "agentsWaitCue")
            const search = p.popup.contentItem.children[0]
            const spot = d.on === "rows" ? rows(list)[2] : search
            const at = spot.mapToItem(host, spot.width / 3, spot.height / 2)
            mouseMove(host, at.x, at.y)
            Waits.frames(testCase, p.Window.window, 1)
            const before = names(list)
            const listHeight = list.height
            dialer.agents = d.to
            Waits.frames(testCase, p.Window.window, 2)
            const want = ["All Agents"].concat(d.to.map(a => a.name))
            if (d.waits) {
                compare(names(list), before, "the rows changed under the resting pointer")
                compare(rowAt(list, at.y).Accessible.name, "Agent 1")
                compare(list.height, listHeight)
                verify(cue.count > 0, "nothing said the rows wait")
            } else {
                compare(names(list), want)
                compare(cue.count, 0)
            }
            mouseMove(host, at.x, at.y + 4)
            tryCompare(cue, "count", 0, Waits.ceiling)
            tryVerify(() => names(list).join() === want.join(), Waits.ceiling, "the new rows stayed held")
            compare(rows(list).filter(r => r.index >= 0).map(r => r.graded), want.map((n, i) => i > 0 && d.to[i - 1].scoreLabel !== undefined))
        }

        // The agent's own search shows at once, over rows that waited for the pointer too.
        function test_searchShowsAtOnceOverWaitingRows() {
            dialer.agents = agents(6, 0)
            const p = createTemporaryObject(picker, host)
            const list = open(p)
            const cue = findChild(p.popup.contentItem, "agentsWaitCue")
            const row = rows(list)[2]
            const at = row.mapToItem(host, row.width / 3, row.height / 2)
            mouseMove(host, at.x, at.y)
            Waits.frames(testCase, p.Window.window, 1)
            dialer.agents = agents(6, 0).slice(2)
            Waits.frames(testCase, p.Window.window, 2)
            verify(cue.count > 0, "the rows did not wait")
            p.popup.contentItem.children[0].text = "Agent"
            Waits.frames(testCase, p.Window.window, 1)
            compare(names(list), ["All Agents", "Agent 2", "Agent 3", "Agent 4", "Agent 5"])
            compare(cue.count, 0)
        }

        // A list opened with no agents keeps the room they will take: their coming neither grows
        // nor moves the popup, at the window's foot too, and waits to fill that room while the
        // pointer rests in it.
        function test_emptyListKeepsTheAgentsRoom_data() {
            return [
                { tag: "pointer off the popup", y: 0, inRoom: false },
                { tag: "pointer off the popup, at the window's foot", y: 420, inRoom: false },
                { tag: "pointer in the empty room", y: 0, inRoom: true }
            ]
        }
        function test_emptyListKeepsTheAgentsRoom(d) {
            const p = createTemporaryObject(picker, host, { y: d.y })
            const list = open(p)
            const room = findChild(p.popup.contentItem, "noAgents")
            verify(room.visible)
            const at = d.inRoom ? room.mapToItem(host, room.width / 2, room.height / 2) : Qt.point(host.width - 2, 2)
            mouseMove(host, at.x, at.y)
            Waits.frames(testCase, p.Window.window, 1)
            const top = p.popup.background.mapToItem(host, 0, 0).y
            const height = p.popup.height
            dialer.agents = agents(8, 0)
            Waits.frames(testCase, p.Window.window, 2)
            compare(p.popup.background.mapToItem(host, 0, 0).y, top)
            compare(p.popup.height, height)
            compare(list.count, 9)
            compare(list.height, d.inRoom ? 48 : 260)
            mouseMove(host, at.x + 4, at.y)
            tryCompare(list, "height", 260, Waits.ceiling)
            verify(!room.visible)
            compare(p.popup.height, height)
        }

        // Typing a search never moves or resizes the open list, near the window's foot too.
        function test_popupHoldsItsPlace_data() {
            return [
                { tag: "one match", query: "Agent 3" },
                { tag: "no match", query: "zzz" }
            ]
        }
        function test_popupHoldsItsPlace(d) {
            dialer.agents = agents(8, 0)
            const p = createTemporaryObject(picker, host, { y: 420 })
            open(p)
            waitForRendering(host)
            const y0 = p.popup.background.mapToItem(host, 0, 0).y
            const h0 = p.popup.height
            p.popup.contentItem.children[0].text = d.query
            waitForRendering(host)
            compare(p.popup.height, h0)
            compare(p.popup.background.mapToItem(host, 0, 0).y, y0)
        }
    }
}

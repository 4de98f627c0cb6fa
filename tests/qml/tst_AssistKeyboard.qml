// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls.Basic
import QtTest
import OrvixDialer
import "support/Waits.js" as Waits

// The call assist panel and the capture board from the keyboard alone: Tab reaches the answers'
// fold and dismiss marks, the stage bars, the checklist items, the battle-card lists, cards and
// Dismiss, and the board's Save, in reading order; each shows its ring whole, is named for a
// screen reader, and Return, Enter, Space and the press action do what a click does.
Item {
    id: host
    width: 400
    height: 1500

    // A button to start from, with the panel after it.
    Component {
        id: benchC
        Column {
            readonly property alias before: before
            readonly property alias panel: panel
            width: host.width
            Button { id: before; text: "before" }
            AssistPanel { id: panel; width: 360; height: 1300 }
        }
    }
    Component {
        id: boardC
        Column {
            readonly property alias before: before
            readonly property alias panel: board
            width: host.width
            Button { id: before; text: "before" }
            DataCollectionPanel { id: board; width: 380; height: 420 }
        }
    }

    TestCase {
        id: tc
        name: "AssistKeyboard"
        when: windowShown

        readonly property var stages: [
            { "id": "open", "title": "Opening", "covered": 1, "total": 1, "items": [
                { "id": "i1", "label": "Greet", "mandatory": true, "covered": true, "coveredAt": 75, "source": "auto", "quote": "hi there" }] },
            { "id": "disc", "title": "Discovery", "covered": 0, "total": 2, "items": [
                { "id": "i3", "label": "Budget", "mandatory": true, "covered": false },
                { "id": "i4", "label": "Timeline", "mandatory": false, "covered": false }] },
            { "id": "close", "title": "Close", "covered": 0, "total": 1, "items": [
                { "id": "i5", "label": "Book a demo", "mandatory": false, "covered": false }] }
        ]
        readonly property var cards: [
            { "id": "price", "title": "Too expensive", "kind": "objection", "steps": ["Acknowledge"], "fired": false, "dismissed": false, "quote": "" },
            { "id": "angry", "title": "Upset caller", "kind": "sentiment", "steps": ["Slow down"], "fired": true, "dismissed": false, "quote": "this is ridiculous" },
            { "id": "promise", "title": "Never promise returns", "kind": "violation", "steps": [], "fired": false, "dismissed": false, "quote": "" }
        ]
        readonly property var answers: [
            { "id": "b", "query": "Newest", "answer": "B", "found": true, "pending": false, "auto": true },
            { "id": "a", "query": "Older", "answer": "A", "found": true, "pending": false, "auto": true },
            { "id": "t", "query": "Typed", "pending": true, "auto": false }
        ]

        // Each group's stops, as a screen reader names them, in reading order.
        readonly property var answerStops: ["Dismiss answer: Newest", "Hide earlier answers",
                                            "Dismiss answer: Older", "Dismiss answer: Typed"]
        readonly property var checklistStops: ["Stage 1 of 3: Opening, 1 of 1 covered",
                                               "Stage 2 of 3: Discovery, 0 of 2 covered",
                                               "Stage 3 of 3: Close, 0 of 1 covered",
                                               "Budget", "Timeline", "Book a demo"]
        readonly property var cardStops: ["If the customer… (2)", "Too expensive", "Upset caller",
                                          "Dismiss card: Upset caller", "Never do (1)"]

        function init() {
            call.assist.log = []
            call.calls = []
            call.state = "in-progress"
            const v = { "received": true, "enabled": true, "reason": "", "playbookName": "Inbound sales",
                        "stages": tc.stages, "cards": tc.cards, "answers": tc.answers, "coveredCount": 1, "totalItems": 4 }
            for (const m in v)
                call.assist[m] = v[m]
            call.assist.changed()
            call.dataFields = [{ "key": "city", "type": "string", "description": "", "value": "" }]
            call.dataSaved = false
            call.dataSaving = false
            call.hasProspect = false
        }

        // The panel with the earlier answers unfolded and the situations list open on the card
        // that fired.
        function makePanel() {
            const b = createTemporaryObject(benchC, host)
            verify(b)
            b.panel.showEarlier = true
            b.panel.openList = "sit"
            b.panel.openCard = "angry"
            waitForRendering(b)
            return b
        }
        function makeBoard() {
            const b = createTemporaryObject(boardC, host)
            verify(b)
            waitForRendering(b)
            return b
        }
        function focused() { return host.Window.activeFocusItem }
        function inside(item, container) {
            for (let p = item; p; p = p.parent) {
                if (p === container)
                    return true
            }
            return false
        }
        // Tabs from the starting button until the panel is left behind: the stops on the way.
        function stops(b) {
            b.before.forceActiveFocus(Qt.TabFocusReason)
            const out = []
            for (let i = 0; i < 40; ++i) {
                keyClick(Qt.Key_Tab)
                const f = focused()
                if (!f || !inside(f, b.panel))
                    break
                out.push(f)
            }
            return out
        }
        // Tab reaches the item named `name`; returns it.
        function tabTo(b, name) {
            const found = stops(b).filter(s => s.Accessible.name === name)
            compare(found.length, 1, "one Tab stop named " + name)
            b.before.forceActiveFocus(Qt.TabFocusReason)
            for (let i = 0; i < 40 && focused() !== found[0]; ++i)
                keyClick(Qt.Key_Tab)
            verify(found[0].activeFocus)
            return found[0]
        }
        function ringOf(item) {
            const stack = [item]
            while (stack.length) {
                const it = stack.pop()
                if (it !== item && it.innerRadius !== undefined && it.shown !== undefined)
                    return it
                for (let i = 0; i < it.children.length; ++i)
                    stack.push(it.children[i])
            }
            return null
        }
        function logNames() { return call.assist.log.map(e => e.name + "(" + e.args.join(",") + ")") }
        function named(b, name) { return stops(b).filter(s => s.Accessible.name === name)[0] }

        // --- reach ---------------------------------------------------------------------------

        function test_tabOrder_data() {
            return [
                { tag: "knowledge answers", group: "knowledgeAnswers", names: tc.answerStops },
                { tag: "playbook checklist", group: "playbookChecklist", names: tc.checklistStops },
                { tag: "battle cards", group: "battleCards", names: tc.cardStops },
                { tag: "the whole panel, top to bottom", group: "",
                  names: tc.answerStops.concat(tc.checklistStops, tc.cardStops, ["Ask the knowledge base"]) },
            ]
        }
        function test_tabOrder(d) {
            const b = makePanel()
            const group = d.group === "" ? b.panel : findChild(b.panel, d.group)
            verify(group)
            compare(stops(b).filter(s => inside(s, group)).map(s => s.Accessible.name), d.names)
        }

        // Every stop, reached with Tab, shows its ring, whole inside each clipping ancestor.
        function test_ringAndName_data() {
            const rows = []
            for (const n of tc.answerStops.concat(tc.checklistStops, tc.cardStops))
                rows.push({ tag: n, name: n })
            return rows
        }
        function test_ringAndName(d) {
            const b = makePanel()
            const item = tabTo(b, d.name)
            verify([Accessible.Button, Accessible.CheckBox].indexOf(item.Accessible.role) >= 0,
                   "role " + item.Accessible.role)
            const ring = ringOf(item)
            verify(ring, "no ring")
            verify(ring.visible, "the ring does not show")
            for (let a = ring.parent; a; a = a.parent) {
                if (!a.clip)
                    continue
                const r = ring.mapToItem(a, 0, 0, ring.width, ring.height)
                verify(r.x >= -0.5 && r.y >= -0.5 && r.x + r.width <= a.width + 0.5 && r.y + r.height <= a.height + 0.5,
                       "the ring is cut by " + (a.objectName || a) + ": " + JSON.stringify(r))
            }
            b.before.forceActiveFocus(Qt.TabFocusReason)
            verify(!ring.visible, "the ring stays when the keyboard leaves")
        }

        // In a short panel each stop Tab reaches is scrolled into view, its ring with it.
        function test_tabScrollsIntoView() {
            const b = makePanel()
            b.panel.height = 260
            const body = findChild(b.panel, "assistBody")
            tryVerify(() => body.contentHeight > body.height + 100, Waits.ceiling, "nothing to scroll")
            const seen = stops(b).filter(s => inside(s, body))
            compare(seen.length, tc.answerStops.length + tc.checklistStops.length + tc.cardStops.length)
            b.before.forceActiveFocus(Qt.TabFocusReason)
            for (const s of seen) {
                keyClick(Qt.Key_Tab)
                compare(focused(), s)
                const r = ringOf(s)
                const m = r.mapToItem(body, 0, 0, r.width, r.height)
                verify(m.y >= -0.5 && m.y + m.height <= body.height + 0.5,
                       s.Accessible.name + " is out of view at " + m.y + " in " + body.height)
            }
            verify(body.contentY > 0, "the panel never scrolled")
        }

        // --- press ---------------------------------------------------------------------------

        function test_press_data() {
            const controls = [
                { tag: "fold", name: "Hide earlier answers", effect: (b) => !b.panel.showEarlier, log: [] },
                { tag: "newest dismiss", name: "Dismiss answer: Newest", log: ["dismissAnswer(b)"] },
                { tag: "earlier dismiss", name: "Dismiss answer: Older", log: ["dismissAnswer(a)"],
                  keyTo: "Hide earlier answers" },
                { tag: "stage bar", name: "Stage 1 of 3: Opening, 1 of 1 covered",
                  effect: (b) => b.panel.openStage === "open", log: [] },
                { tag: "checklist item", name: "Budget", log: ["toggleItem(i3)"] },
                { tag: "ahead item", name: "Book a demo", log: ["toggleItem(i5)"] },
                { tag: "list head", name: "If the customer… (2)", effect: (b) => b.panel.openList === "", log: [] },
                { tag: "card", name: "Too expensive", effect: (b) => b.panel.openCard === "price", log: ["openCard(price)"] },
                { tag: "card dismiss", name: "Dismiss card: Upset caller", effect: (b) => b.panel.openCard === "",
                  log: ["dismissCard(angry)"], keyTo: "Upset caller" },
            ]
            const keys = { "Return": Qt.Key_Return, "Enter": Qt.Key_Enter, "Space": Qt.Key_Space, "press action": 0 }
            const rows = []
            for (const c of controls)
                for (const k in keys)
                    rows.push(Object.assign({}, c, { tag: c.tag + ", " + k, key: keys[k] }))
            return rows
        }
        function test_press(d) {
            const b = makePanel()
            const item = tabTo(b, d.name)
            if (d.key === 0)
                item.Accessible.pressAction()
            else
                keyClick(d.key)
            compare(logNames(), d.log)
            if (d.effect)
                verify(d.effect(b), "nothing changed")
            // A stop that goes with its press hands the keyboard on instead of dropping it.
            if (d.keyTo && d.key !== 0)
                compare(focused() ? focused().Accessible.name : null, d.keyTo)
        }

        // --- the capture board's Save ----------------------------------------------------------

        function test_saveReachedAndPressed_data() {
            return [
                { tag: "Return", key: Qt.Key_Return },
                { tag: "Enter", key: Qt.Key_Enter },
                { tag: "Space", key: Qt.Key_Space },
                { tag: "press action", key: 0 },
            ]
        }
        function test_saveReachedAndPressed(d) {
            const b = makeBoard()
            b.before.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Tab)
            const save = findChild(b.panel, "saveBtn")
            verify(save.activeFocus, "the board's first stop is " + focused())
            compare(save.Accessible.name, "Save")
            const ring = ringOf(save)
            verify(ring && ring.visible, "Save shows no ring")
            if (d.key === 0)
                save.Accessible.pressAction()
            else
                keyClick(d.key)
            compare(call.calls.filter(c => c.name === "saveCollectedData").length, 1)
        }
    }
}

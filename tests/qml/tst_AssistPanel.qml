// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer
import "support/Waits.js" as Waits

Item {
    id: host
    width: 400
    height: 900

    // A strip to the right of the panel is off it: the pointer parks there.
    Component {
        id: panelComponent
        AssistPanel {
            width: 360
            height: host.height
        }
    }
    // Takes the dismissed answer away, as the call's assist state does when asked.
    Component {
        id: dismissWatch
        Connections {
            property bool seen: false
            target: call.assist
            function onLogChanged() {
                const last = call.assist.log[call.assist.log.length - 1]
                if (!last || last.name !== "dismissAnswer")
                    return
                seen = true
                call.assist.answers = call.assist.answers.filter(a => a.id !== last.args[0])
            }
        }
    }

    TestCase {
        id: tc
        name: "AssistPanel"
        when: windowShown

        readonly property string markup: "<b>Bold</b> <img src=\"http://127.0.0.1:9/x.png\"> &amp;"

        function stages() {
            return [
                { "id": "open", "title": "Opening", "covered": 2, "total": 2, "items": [
                    { "id": "i1", "label": "Greet", "mandatory": true, "covered": true, "coveredAt": 75, "source": "auto", "quote": "hi there" },
                    { "id": "i2", "label": "Name", "mandatory": false, "covered": true, "coveredAt": 0, "source": "manual", "quote": "" }] },
                { "id": "disc", "title": "Discovery", "covered": 0, "total": 2, "items": [
                    { "id": "i3", "label": "Budget", "mandatory": true, "covered": false },
                    { "id": "i4", "label": "Timeline", "mandatory": false, "covered": false }] },
                { "id": "close", "title": "Close", "covered": 0, "total": 1, "items": [
                    { "id": "i5", "label": "Book a demo", "mandatory": false, "covered": false }] }
            ]
        }
        function cards() {
            return [
                { "id": "price", "title": "Too expensive", "kind": "objection", "steps": ["Acknowledge", "Reframe value"], "fired": false, "dismissed": false, "quote": "" },
                { "id": "angry", "title": "Upset caller", "kind": "sentiment", "steps": ["Slow down"], "fired": true, "dismissed": false, "quote": "this is ridiculous" },
                { "id": "promise", "title": "Never promise returns", "kind": "violation", "steps": [], "fired": false, "dismissed": false, "quote": "" }
            ]
        }
        // One model change, as the real model makes it: every member set once, then changed().
        function snapshot(props) {
            const v = { "received": true, "enabled": true, "reason": "", "playbookName": "Inbound sales",
                        "stages": stages(), "cards": cards(), "answers": [], "coveredCount": 2, "totalItems": 5 }
            for (const k in (props || {}))
                v[k] = props[k]
            for (const m in v)
                call.assist[m] = v[m]
            call.assist.changed()
        }
        function init() {
            // Off the panel: a pointer resting on it holds what would move the sections.
            mouseMove(host, host.width - 2, host.height - 2)
            call.assist.log = []
            call.state = "in-progress"
            snapshot()
        }
        function makePanel() {
            const p = createTemporaryObject(panelComponent, host)
            verify(p)
            waitForRendering(p)
            return p
        }
        function all(item, name, out) {
            out = out || []
            if (!item)
                return out
            if (item.objectName === name && item.visible)
                out.push(item)
            const kids = item.children || []
            for (let i = 0; i < kids.length; ++i)
                all(kids[i], name, out)
            return out
        }
        function one(p, name) {
            const found = all(p, name)
            compare(found.length, 1, "one visible " + name)
            return found[0]
        }
        // Lets the columns place what just opened before clicking where it shows.
        function click(p, item) {
            waitForRendering(p)
            verify(item)
            mouseClick(item)
        }
        function logNames() { return call.assist.log.map(e => e.name + "(" + e.args.join(",") + ")") }
        function shown(item) {
            for (let it = item; it; it = it.parent) {
                if (!it.visible)
                    return false
            }
            return true
        }

        // --- frame -------------------------------------------------------------------------

        function test_unavailable_data() {
            return [
                { tag: "not entitled", reason: "not_entitled", text: "Call Assist isn't enabled for this account." },
                { tag: "load failed", reason: "load_failed", text: "Call Assist couldn't load for this call." },
                { tag: "no reason", reason: "", text: "Call Assist is unavailable for this call." },
                { tag: "unknown code", reason: "rate_limited", text: "Call Assist is unavailable for this call." }
            ]
        }
        function test_unavailable(d) {
            snapshot({ "enabled": false, "reason": d.reason })
            const p = makePanel()
            compare(findChild(p, "reasonText").text, d.text)
            verify(shown(findChild(p, "reasonText")))
            verify(!findChild(p, "assistBody").visible)
            verify(!findChild(p, "assistFooter").visible)
            verify(!findChild(p, "playbookName").visible)
            verify(!findChild(p, "coveredCount").visible)
        }

        function test_header_data() {
            return [
                { tag: "with items", total: 5, count: true },
                { tag: "no items", total: 0, count: false }
            ]
        }
        function test_header(d) {
            snapshot({ "totalItems": d.total, "coveredCount": 0 })
            const p = makePanel()
            verify(findChild(p, "playbookName").visible)
            compare(findChild(p, "playbookName").text, "Inbound sales")
            compare(findChild(p, "coveredCount").visible, d.count)
            if (d.count)
                compare(findChild(p, "coveredCount").text, "0/5")
            verify(findChild(p, "assistBody").visible)
            verify(!findChild(p, "unavailable").visible)
        }

        // Turning off hides the body and footer but keeps the view state.
        function test_disableKeepsViewState() {
            const p = makePanel()
            p.openList = "rule"
            p.openStage = "close"
            snapshot({ "enabled": false })
            verify(!findChild(p, "assistBody").visible)
            compare(p.openList, "rule")
            compare(p.openStage, "close")
        }

        function test_callStateReset_data() {
            return [
                { tag: "connecting", state: "connecting", reset: true },
                { tag: "ringing", state: "ringing", reset: true },
                { tag: "in-progress", state: "in-progress", reset: false },
                { tag: "completed", state: "completed", reset: false },
                { tag: "error", state: "error", reset: false },
                { tag: "idle", state: "idle", reset: false }
            ]
        }
        function test_callStateReset(d) {
            call.state = d.state === "in-progress" ? "completed" : "in-progress"
            const p = makePanel()
            p.openStage = "close"
            p.openList = "sit"
            p.openCard = "price"
            p.fade("a1")
            p.showEarlier = true
            call.state = d.state
            compare(p.openStage, d.reset ? "" : "close")
            compare(p.openList, d.reset ? "" : "sit")
            compare(p.fadedAnswers.a1 === true, !d.reset)
            compare(p.showEarlier, !d.reset)
            compare(p.openCard, "price", "the open card waits for the model to drop it")
        }

        function test_cardFired_data() {
            return [
                { tag: "a situation", id: "angry", before: "rule", list: "sit", card: "angry" },
                { tag: "a rule", id: "promise", before: "sit", list: "rule", card: "promise" },
                { tag: "an unknown card", id: "ghost", before: "sit", list: "", card: "" }
            ]
        }
        function test_cardFired(d) {
            const p = makePanel()
            p.openList = d.before
            call.assist.cardFired(d.id)
            compare(p.openCard, d.id)
            compare(p.openList, d.list)
            call.assist.changed()
            compare(p.openCard, d.card, "the next change drops a card the model does not hold")
            if (d.card !== "") {
                const open = all(p, "cardEntry").filter(e => e.isOpen)
                compare(open.length, 1)
                compare(open[0].cardId, d.id)
                verify(findChild(open[0], "cardSteps").visible)
            }
            compare(logNames(), [], "a card that fires tells the server nothing")
        }

        // With the pointer resting on an item of the checklist, what would move it waits until the
        // pointer moves: an answer coming or growing above, the stage in play moving on, a stage
        // coming or going (the bars narrow or widen), a card's list opening. With the pointer away (or once it moves) each shows at once.
        function test_restingPointerHoldsTheSections_data() {
            const answer = { "id": "a1", "query": "late fee", "answer": "Waived once a year.", "found": true,
                             "pending": false, "auto": true, "sources": [] }
            const covered = stages().map(st => st.id !== "disc" ? st : Object.assign({}, st, {
                "covered": 2, "items": st.items.map(it => Object.assign({}, it, { "covered": true, "coveredAt": 95 })) }))
            // Resting on the panel counts wherever it rests: on its header above the scrolling
            // body, or on the question box below it, the hand lies over the sections too.
            return [
                { tag: "an unasked answer comes", change: { "answers": [answer] }, rest: true },
                { tag: "an unasked answer comes, pointer away", change: { "answers": [answer] }, rest: false },
                { tag: "an unasked answer comes, pointer on the header", change: { "answers": [answer] }, rest: true,
                  at: "playbookName" },
                { tag: "an unasked answer comes, pointer on the question box", change: { "answers": [answer] },
                  rest: true, at: "questionField" },
                { tag: "the stage in play is covered", change: { "stages": covered }, rest: true },
                { tag: "the stage in play is covered, pointer on the header", change: { "stages": covered }, rest: true,
                  at: "coveredCount" },
                { tag: "a stage comes at the end", change: { "stages": stages().concat([{ "id": "after", "title": "After-care",
                      "covered": 0, "total": 0, "items": [] }]) }, rest: true, bars: 4 },
                { tag: "a stage comes at the end, pointer on the header", change: { "stages": stages().concat([{ "id": "after",
                      "title": "After-care", "covered": 0, "total": 0, "items": [] }]) }, rest: true, bars: 4, at: "playbookName" },
                { tag: "a stage comes at the end, pointer away", change: { "stages": stages().concat([{ "id": "after",
                      "title": "After-care", "covered": 0, "total": 0, "items": [] }]) }, rest: false, bars: 4 },
                { tag: "the first stage goes", change: { "stages": stages().slice(1) }, rest: true, bars: 2 },
                { tag: "the first stage goes, pointer away", change: { "stages": stages().slice(1) }, rest: false, bars: 2 },
                { tag: "a card fires", fire: "price", rest: true },
                { tag: "a card fires, pointer on the header", fire: "price", rest: true, at: "playbookName" },
                { tag: "a card fires, pointer away", fire: "price", rest: false }
            ]
        }
        function test_restingPointerHoldsTheSections(d) {
            mouseMove(host, host.width - 2, host.height - 2)
            const p = makePanel()
            p.height = 420
            Waits.frames(tc, host.Window.window, 1)
            const budget = () => all(p, "itemRow").find(r => r.item.label === "Budget")
            const row = budget()
            verify(row, "Budget is in play")
            const where = () => budget() ? budget().mapToItem(host, 0, 0).y : -1
            const before = where()
            const spot = d.at ? one(p, d.at) : row
            const c = spot.mapToItem(host, Math.min(spot.width / 2, 30), spot.height / 2)
            if (d.rest)
                mouseMove(host, c.x, c.y)
            Waits.frames(tc, host.Window.window, 1)
            const shown = () => d.fire ? p.openList === "sit" : d.change.answers ? all(p, "newestAnswer").length === 1
                              : d.bars ? all(p, "stageBar").length === d.bars : all(p, "stageTitle")[0].text === "Close"
            if (d.fire)
                call.assist.cardFired(d.fire)
            else
                snapshot(d.change)
            // The frame that lays the change out, and two more for what it set off.
            Waits.frames(tc, host.Window.window, 3)
            if (!d.rest) {
                verify(shown(), "the change did not show with the pointer away")
                return
            }
            verify(!shown(), "the change showed under the resting pointer")
            compare(where(), before, "the item under the pointer moved")
            compare(budget(), row)
            // It says, in the header, that something waits.
            const cue = one(p, "assistWaitCue")
            verify(cue.shown, "no cue that something waits")
            compare(findChild(cue, "waitCueText").text, "1 change")
            // The pointer moves on: the change shows, and the cue goes.
            mouseMove(host, c.x + 4, c.y)
            tryVerify(shown, Waits.ceiling, "the change never showed")
            verify(!cue.shown, "the cue stays")
        }

        // The agent's own question and its answer show at once, with the pointer resting on the
        // panel: the key that sends the question lets go of what waited before it, and what the
        // question brings (its entry, then its answer) is the agent's own doing. An answer nobody
        // asked for that comes meanwhile waits as ever.
        function test_agentsOwnQuestionShowsWhileResting_data() {
            return [
                { tag: "the question's entry", answer: false, own: true },
                { tag: "the question's answer", answer: true, own: true },
                { tag: "an unasked answer after the question", answer: false, own: false }
            ]
        }
        function test_agentsOwnQuestionShowsWhileResting(d) {
            mouseMove(host, host.width - 2, host.height - 2)
            const p = makePanel()
            p.height = 420
            Waits.frames(tc, host.Window.window, 1)
            const row = all(p, "itemRow").find(r => r.item.label === "Budget")
            const c = row.mapToItem(host, row.width / 2, row.height / 2)
            mouseMove(host, c.x, c.y)
            Waits.frames(tc, host.Window.window, 1)
            const f = p.questionField
            f.forceActiveFocus()
            for (const ch of "late fee")
                keyClick(ch)
            keyClick(Qt.Key_Return)
            compare(logNames(), ["search(late fee)"])
            verify(p.pointerRest.resting, "the pointer left the panel")
            // What the service makes of it, after the key: the entry, then its answer.
            const entry = { "id": "q1", "query": d.own ? "late fee" : "refunds", "pending": true,
                            "auto": !d.own, "sources": [] }
            snapshot({ "answers": [entry] })
            if (d.answer)
                snapshot({ "answers": [Object.assign({}, entry, { "pending": false, "found": true,
                                                                  "answer": "Waived once a year." })] })
            Waits.frames(tc, host.Window.window, 3)
            const query = all(p, "answerQuery")
            if (!d.own) {
                compare(query.length, 0, "an unasked answer came under the resting pointer")
                return
            }
            compare(query.length, 1, "the agent's own question waits for the pointer")
            compare(query[0].text, "late fee")
            compare(one(p, "answerText").text, d.answer ? "Waived once a year." : "Searching…")
        }

        // What the agent does shows at once even with the pointer resting on the panel: a stage
        // picked (here by a screen reader's press, which moves neither pointer nor keyboard), an
        // answer dismissed.
        function test_agentsOwnActionShowsWhileResting_data() {
            return [
                { tag: "a stage picked", act: "stage" },
                { tag: "an answer dismissed", act: "dismiss" }
            ]
        }
        function test_agentsOwnActionShowsWhileResting(d) {
            const answer = { "id": "a1", "query": "late fee", "answer": "Waived once a year.", "found": true,
                             "pending": false, "auto": false, "sources": [] }
            mouseMove(host, host.width - 2, host.height - 2)
            const p = makePanel()
            p.height = 420
            snapshot({ "answers": [answer] })
            Waits.frames(tc, host.Window.window, 1)
            const row = all(p, "itemRow").find(r => r.item.label === "Budget")
            const c = row.mapToItem(host, row.width / 2, row.height / 2)
            mouseMove(host, c.x, c.y)
            Waits.frames(tc, host.Window.window, 1)
            verify(p.pointerRest.resting)
            if (d.act === "stage") {
                const close = all(p, "stageBar").find(b => b.stage.id === "close")
                close.press()
                compare(all(p, "stageTitle")[0].text, "Close", "the stage picked waits for the pointer")
            } else {
                const dismissed = createTemporaryObject(dismissWatch, tc)
                findChild(p, "newestAnswer").dismissRequested()
                verify(dismissed.seen, "the dismissal was not asked for")
                compare(all(p, "newestAnswer").filter(a => a.visible).length, 0,
                        "the dismissed answer stays up")
            }
        }

        function test_question_data() {
            return [
                { tag: "trimmed", typed: "  refund policy  ", sent: ["search(refund policy)"], left: "" },
                { tag: "blank", typed: "   ", sent: [], left: "   " }
            ]
        }
        function test_question(d) {
            const p = makePanel()
            const f = p.questionField
            f.forceActiveFocus()
            f.text = d.typed
            keyClick(Qt.Key_Return)
            compare(logNames(), d.sent)
            compare(f.text, d.left)
            f.text = "x y"
            keyClick(Qt.Key_Enter)
            compare(logNames(), d.sent.concat(["search(x y)"]), "Enter sends as Return does")
        }

        // The question box is named for a screen reader and rings while it has the keyboard.
        function test_questionFieldNamedAndRinged() {
            const p = makePanel()
            const f = p.questionField
            compare(f.Accessible.name, "Ask the knowledge base")
            f.forceActiveFocus(Qt.TabFocusReason)
            let ring = null
            for (let i = 0; i < f.children.length; ++i) {
                if (f.children[i].innerRadius !== undefined && f.children[i].shown !== undefined)
                    ring = f.children[i]
            }
            verify(ring && ring.visible, "no ring on the question box")
        }

        // What the agent is typing survives the model's rebuilds.
        function test_typingSurvivesSnapshot() {
            const p = makePanel()
            const f = p.questionField
            f.forceActiveFocus()
            keyClick("w")
            keyClick("h")
            snapshot({ "answers": [{ "id": "n1", "query": "q", "answer": "a", "found": true, "pending": false }] })
            call.assist.cardFired("angry")
            compare(f.text, "wh")
            verify(f.activeFocus)
            compare(logNames(), [])
        }

        // --- answers -----------------------------------------------------------------------

        // A new answer arriving while the agent reads further down is brought into view.
        function test_newAnswerScrolledIntoView() {
            snapshot({ "answers": [{ "id": "a", "query": "Q", "answer": "Yes.", "found": true, "pending": false }] })
            const p = makePanel()
            p.height = 220
            const body = findChild(p, "assistBody")
            tryVerify(() => body.contentHeight > body.height + 40, Waits.ceiling, "nothing to scroll: " + body.contentHeight)
            body.contentY = body.contentHeight - body.height
            snapshot({ "answers": [{ "id": "b", "query": "Refunds?", "answer": "Within 30 days.", "found": true, "pending": false },
                                   { "id": "a", "query": "Q", "answer": "Yes.", "found": true, "pending": false }] })
            tryCompare(body, "contentY", 0)
        }

        function test_answerLooks_data() {
            return [
                { tag: "pending", a: { "id": "a", "query": "Q", "pending": true, "auto": false, "sources": [] },
                  text: "Searching…", italic: true, dim: true },
                { tag: "found", a: { "id": "a", "query": "Q", "answer": "Yes, 30 days.", "found": true, "pending": false, "auto": false,
                                     "sources": [{ "source": "Policy.pdf", "snippet": "within 30 days" }, { "source": "FAQ", "snippet": "" }] },
                  text: "Yes, 30 days.", italic: false, dim: false, chips: ["Policy.pdf", "FAQ"] },
                { tag: "not found", a: { "id": "a", "query": "Q", "answer": "Nothing in the knowledge base.", "found": false, "pending": false, "error": "" },
                  text: "Nothing in the knowledge base.", italic: true, dim: true },
                { tag: "service error", a: { "id": "a", "query": "Q", "answer": "", "found": false, "pending": false, "error": "kb_down" },
                  text: "No answer found in the knowledge base.", italic: true, dim: true },
                { tag: "not found, no words", a: { "id": "a", "query": "Q", "found": false, "pending": false },
                  text: "No answer found in the knowledge base.", italic: true, dim: true },
                { tag: "no reply", a: { "id": "a", "query": "Q", "answer": "No answer came back — try again.", "pending": false, "error": "no_reply" },
                  text: "No answer came back — try again.", italic: true, dim: true },
                { tag: "automatic", a: { "id": "a", "query": "Q", "answer": "Auto", "found": true, "pending": false, "auto": true, "sources": [] },
                  text: "Auto", italic: false, dim: false, auto: true }
            ]
        }
        function test_answerLooks(d) {
            snapshot({ "answers": [d.a] })
            const p = makePanel()
            const t = one(p, "answerText")
            compare(t.text, d.text)
            compare(t.font.italic, d.italic)
            compare(Qt.colorEqual(t.color, d.dim ? Theme.textDim : Theme.text), true)
            compare(one(p, "answerQuery").text, "Q")
            compare(all(p, "autoTag").length, d.auto ? 1 : 0)
            const card = findChild(p, "newestAnswer")
            verify(Qt.colorEqual(card.border.color, d.auto ? Theme.brand : Theme.borderSoft))
            compare(all(p, "sourceText").map(t => t.text), d.chips || [])
            compare(findChild(card, "fadeTimer").running, d.auto === true)
            verify(!findChild(p, "foldRow").visible)
        }

        function test_noAnswersNoSection() {
            const p = makePanel()
            verify(!findChild(p, "knowledgeAnswers").visible)
        }

        function answers3() {
            return [
                { "id": "b", "query": "Newest", "answer": "B", "found": true, "pending": false, "auto": true },
                { "id": "a", "query": "Older", "answer": "A", "found": true, "pending": false, "auto": true },
                { "id": "t", "query": "Typed", "pending": true, "auto": false }
            ]
        }

        // The newest automatic answer fades after its wait; the one behind it then takes the card
        // and waits afresh; a typed answer never starts the wait.
        function test_autoFade() {
            snapshot({ "answers": answers3() })
            const p = makePanel()
            const card = findChild(p, "newestAnswer")
            const timer = findChild(card, "fadeTimer")
            compare(timer.interval, 25000)
            verify(timer.running)
            compare(findChild(p, "foldLabel").text, "2 earlier")
            timer.triggered()
            compare(p.fadedAnswers.b, true)
            compare(one(p, "answerQuery").text, "Older")
            compare(findChild(p, "foldLabel").text, "1 earlier")
            verify(timer.running, "the next automatic answer waits its own turn")
            timer.triggered()
            compare(one(p, "answerQuery").text, "Typed")
            compare(one(p, "answerText").text, "Searching…")
            verify(!timer.running)
            verify(!findChild(p, "foldRow").visible)
            compare(logNames(), [], "fading tells the service nothing")
        }

        function test_foldAndDismiss() {
            snapshot({ "answers": answers3() })
            const p = makePanel()
            compare(all(p, "earlierAnswer").length, 0)
            click(p, findChild(p, "foldRow"))
            compare(p.showEarlier, true)
            waitForRendering(p)
            compare(findChild(p, "foldLabel").text, "Hide earlier answers")
            const earlier = all(p, "earlierAnswer")
            compare(earlier.map(e => findChild(e, "earlierQuery").text), ["Older", "Typed"])
            compare(earlier.map(e => findChild(e, "earlierText").text), ["A", ""], "a pending answer shows no text behind the fold")
            click(p, findChild(earlier[1], "earlierDismiss"))
            click(p, findChild(findChild(p, "newestAnswer"), "answerDismiss"))
            compare(logNames(), ["dismissAnswer(t)", "dismissAnswer(b)"])
        }

        // A snapshot that rebuilds the answers keeps the earlier cards the agent is reading.
        function test_earlierCardsKeyed() {
            snapshot({ "answers": answers3() })
            const p = makePanel()
            p.showEarlier = true
            const before = all(p, "earlierAnswer")
            const rebuilt = answers3()
            rebuilt[2] = { "id": "t", "query": "Typed", "answer": "Found it", "found": true, "pending": false }
            rebuilt.unshift({ "id": "c", "query": "Newer", "answer": "C", "found": true, "pending": false })
            snapshot({ "answers": rebuilt })
            const after = all(p, "earlierAnswer")
            compare(after.length, 3)
            verify(after[1] === before[0] && after[2] === before[1], "kept cards are the same items")
            compare(findChild(after[2], "earlierText").text, "Found it")
        }

        // --- checklist ---------------------------------------------------------------------

        function test_checklist() {
            const p = makePanel()
            compare(all(p, "stageBar").length, 3)
            compare(one(p, "stageInPlay").stage.id, "disc")
            compare(findChild(one(p, "stageInPlay"), "stagePosition").text, "Stage 2 of 3")
            compare(findChild(one(p, "stageAhead"), "stagePosition").text, "Next up")
            compare(one(p, "nextText").text, "Next: Budget")
            compare(all(one(p, "stageInPlay"), "mustTag").length, 1)
            // Pin the first stage: its stamps show, the ahead block is Discovery.
            click(p, all(p, "stageBar")[0])
            compare(p.openStage, "open")
            const inPlay = one(p, "stageInPlay")
            compare(inPlay.stage.id, "open")
            compare(all(inPlay, "itemStamp").map(s => s.text), ["✦ 1:15"])
            compare(all(inPlay, "mustTag").length, 0, "a covered mandatory item shows no Must")
            compare(all(p, "nextBox").length, 0, "nothing left to say in a complete stage")
            compare(one(p, "stageAhead").stage.id, "disc")
            // The bar in play unpins.
            click(p, all(p, "stageBar")[0])
            compare(p.openStage, "")
            compare(one(p, "stageInPlay").stage.id, "disc")
            // A tap on an item of the stage ahead toggles it.
            click(p, all(one(p, "stageAhead"), "itemRow")[0])
            compare(logNames(), ["toggleItem(i5)"])
        }

        function test_noStagesNothingDrawn() {
            snapshot({ "stages": [] })
            const p = makePanel()
            verify(!findChild(p, "playbookChecklist").visible)
        }

        // A tick rebuilds the stages; the rows and bars stay the same items.
        function test_checklistKeyed() {
            const p = makePanel()
            const bars = all(p, "stageBar")
            const rows = all(one(p, "stageInPlay"), "itemRow")
            const s = stages()
            s[1].items[0].covered = true
            s[1].covered = 1
            snapshot({ "stages": s })
            verify(all(p, "stageBar").every((b, i) => b === bars[i]))
            const after = all(one(p, "stageInPlay"), "itemRow")
            verify(after[0] === rows[0] && after[1] === rows[1])
            verify(findChild(after[0], "itemLabel").font.strikeout)
            // A screen reader hears each item by its label, ticked once covered.
            compare(after.map(r => [r.Accessible.name, r.Accessible.checked]),
                    [["Budget", true], ["Timeline", false]])
            after[1].Accessible.pressAction()
            compare(logNames(), ["toggleItem(i4)"])
            compare(one(p, "nextText").text, "Next: Timeline")
        }

        // --- battle cards ------------------------------------------------------------------

        function test_lists() {
            const p = makePanel()
            const sit = findChild(p, "situationList"), rule = findChild(p, "ruleList")
            compare(findChild(sit, "countPill").children[0].text, "2")
            compare(findChild(rule, "countPill").children[0].text, "1")
            verify(sit.alerting && !rule.alerting)
            compare(all(p, "cardEntry").length, 0, "closed lists make no entries")
            click(p, findChild(rule, "listHead"))
            compare(p.openList, "rule")
            click(p, findChild(sit, "listHead"))
            compare(p.openList, "sit")
            waitForRendering(p)
            compare(all(sit, "cardEntry").length, 2)
            click(p, findChild(sit, "listHead"))
            compare(p.openList, "")
        }

        function test_openAndDismissCard() {
            const p = makePanel()
            p.openList = "sit"
            waitForRendering(p)
            const entries = all(p, "cardEntry")
            click(p, findChild(entries[0], "cardTitleRow"))
            compare(p.openCard, "price")
            click(p, findChild(entries[1], "cardTitleRow"))
            compare(p.openCard, "angry")
            verify(entries[0].dimmed && !entries[1].dimmed)
            compare(one(entries[1], "heardLine").text, "Heard: “this is ridiculous”")
            compare(all(entries[1], "stepText").map(t => t.text), ["Slow down"])
            compare(logNames(), ["openCard(price)", "openCard(angry)"])
            // A click on the open card closes it and sends nothing.
            click(p, findChild(entries[1], "cardTitleRow"))
            compare(p.openCard, "")
            compare(call.assist.log.length, 2)
            // Dismiss shows only on an open, lit card.
            click(p, findChild(entries[0], "cardTitleRow"))
            compare(all(entries[0], "dismissLink").length, 0)
            click(p, findChild(entries[1], "cardTitleRow"))
            click(p, one(entries[1], "dismissLink"))
            compare(logNames().slice(-1), ["dismissCard(angry)"])
            compare(p.openCard, "")
        }

        // A card that came without an id is closed until clicked, opens and closes like any other
        // (it tells the service nothing, which could not tell which card it is), and another
        // card's opening closes it.
        function test_cardWithoutId() {
            const c = cards()
            c.unshift({ "title": "Asks for a discount", "kind": "objection", "steps": ["Hold the price"], "fired": false })
            snapshot({ "cards": c })
            const p = makePanel()
            p.openList = "sit"
            waitForRendering(p)
            const entries = all(p, "cardEntry")
            compare(entries.length, 3)
            verify(!entries[0].isOpen, "a card without an id shows closed")
            compare(all(entries[0], "stepText").length, 0)
            verify(!entries[1].dimmed && !entries[2].dimmed)
            click(p, findChild(entries[0], "cardTitleRow"))
            verify(entries[0].isOpen)
            compare(all(entries[0], "stepText").map(t => t.text), ["Hold the price"])
            verify(entries[1].dimmed)
            compare(logNames(), [])
            // A new snapshot of the same cards keeps it open.
            snapshot({ "cards": c })
            verify(entries[0].isOpen)
            click(p, findChild(entries[0], "cardTitleRow"))
            verify(!entries[0].isOpen)
            compare(p.openCard, "")
            click(p, findChild(entries[0], "cardTitleRow"))
            click(p, findChild(entries[1], "cardTitleRow"))
            verify(!entries[0].isOpen && entries[1].isOpen)
            compare(logNames(), ["openCard(price)"])
        }

        // A snapshot that rebuilds the cards keeps the open card expanded in the same entry.
        function test_openCardSurvivesSnapshot() {
            const p = makePanel()
            call.assist.cardFired("angry")
            const entry = all(p, "cardEntry")[1]
            verify(entry.isOpen)
            const c = cards()
            c.push({ "id": "late", "title": "Competitor named", "kind": "objection", "steps": [], "fired": false })
            snapshot({ "cards": c })
            compare(p.openCard, "angry")
            const after = all(p, "cardEntry")
            compare(after.length, 3)
            verify(after[1] === entry && entry.isOpen)
        }

        // --- plain text --------------------------------------------------------------------

        function test_markupShowsLiterally() {
            const m = markup
            const s = stages()
            s[1].title = m
            s[1].items[0].label = m
            const c = cards()
            c[1].title = m
            c[1].steps = [m, m]
            c[1].quote = m
            snapshot({ "playbookName": m, "stages": s, "cards": c, "answers": [
                { "id": "n", "query": m, "answer": m, "found": true, "pending": false, "sources": [{ "source": m, "snippet": m }] },
                { "id": "o", "query": m, "answer": m, "found": true, "pending": false }] })
            const p = makePanel()
            p.showEarlier = true
            call.assist.cardFired("angry")
            const names = ["playbookName", "answerQuery", "answerText", "earlierQuery", "earlierText",
                           "stageTitle", "itemLabel", "nextText", "cardTitle", "stepText", "heardLine", "sourceText"]
            for (const n of names) {
                const found = all(p, n).filter(t => t.text.indexOf(m) >= 0)
                verify(found.length > 0, n + " shows the markup")
                for (const t of found)
                    compare(t.textFormat, Text.PlainText, n)
            }
        }
    }
}

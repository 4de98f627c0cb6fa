// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer
import "support/Waits.js" as Waits
import "support/TabWalk.js" as TabWalk

// What lies under the agent's pointer on the in-call screen stays there at every window size:
// the call's controls through the answer and what the live call brings, the outcome chips when
// one is chosen, the language picker through a choice, and the header card's live marker when
// the customer is held.
Item {
    id: host
    width: 1900
    height: 1100

    Component {
        id: viewComponent
        InCallView {}
    }

    TestCase {
        id: testCase
        name: "InCallPlaces"
        when: windowShown

        readonly property var sizes: [
            { "tag": "800x600", "w": 744, "h": 548 },
            { "tag": "1024x700", "w": 968, "h": 648 },
            { "tag": "1100x720", "w": 1044, "h": 668 },
            { "tag": "1280x800", "w": 1224, "h": 748 },
            { "tag": "1920x1080", "w": 1864, "h": 1028 }
        ]
        // Text fields first, so the cursor has somewhere to go; a long label on one of them.
        readonly property var fields: [
            { "key": "customer_full_legal_name_as_written_on_the_policy_document", "type": "string", "description": "", "value": "" },
            { "key": "plan", "type": "string", "description": "Which plan (Monthly / Annual)", "value": "" },
            { "key": "interested", "type": "boolean", "description": "", "value": "" },
            { "key": "rating", "type": "integer", "description": "Call quality out of 5", "value": "" },
            { "key": "callback_date", "type": "string", "description": "", "value": "" },
            { "key": "budget_amount", "type": "number", "description": "", "value": "" },
            { "key": "city", "type": "string", "description": "", "value": "Pune" },
            { "key": "email", "type": "string", "description": "", "value": "priya@example.com" }
        ]

        function init() {
            call.state = "idle"
            call.number = "+919876543210"
            call.agentName = "Renewals coach"
            call.backendStatus = "completed"
            call.endReason = "Completed"
            call.durationSec = 240
            call.assist.received = false
            call.assist.enabled = true
            call.summaryLoading = false
            call.callSummary = "The customer asked for the renewal quote again and agreed to a callback on Friday."
            call.suggestion = ""
            call.suggestionPending = false
            call.prospectName = "Priya Sharma"
            call.prospectPhone = "+919876543210"
            call.hasProspect = true
            call.prospectData = [{ "key": "city", "value": "Pune" }, { "key": "plan", "value": "Gold" },
                                 { "key": "notes", "value": "Prefers evenings" }]
            call.dataFields = testCase.fields
            call.wrapupRemaining = 20
            call.wrapupHeld = false
            availability.liveTranscriptEnabled = false
            availability.copilotChecked = true
            availability.copilotEnabled = false
            dialer.brief = { "phone": "9876543210", "loading": false,
                             "calls": [{ "id": "c0", "at": "2024-03-13T10:00:00", "status": "completed",
                                         "summary": "Asked for the renewal quote." }] }
            dialerPerms.masked = false
            incoming.incomingCalls = []
        }

        function wrapupView(d) {
            availability.copilotEnabled = d.copilot
            call.state = "completed"
            const v = createTemporaryObject(viewComponent, host, { "width": d.w, "height": d.h })
            verify(v)
            waitForRendering(v)
            return v
        }
        function rectIn(item, v) {
            const p = item.mapToItem(v, 0, 0)
            return { "x": p.x, "y": p.y, "w": item.width, "h": item.height }
        }
        // Every shown item of one name under `item`.
        function shownNamed(item, name, out) {
            if (item.objectName === name && item.visible)
                out.push(item)
            for (let i = 0; i < item.children.length; ++i)
                shownNamed(item.children[i], name, out)
            return out
        }
        // The header card says what the customer hears, as the simple layout's bar does: live,
        // or on hold in amber while the agent holds them, in the same room either way.
        function test_headerReadsTheHold_data() {
            return [
                { tag: "live", held: false, word: "LIVE", tone: "red" },
                { tag: "on hold", held: true, word: "ON HOLD", tone: "amber" }
            ]
        }
        function test_headerReadsTheHold(d) {
            call.hasProspect = false
            call.othersHeld = false
            call.state = "in-progress"
            const v = createTemporaryObject(viewComponent, host, { "width": 744, "height": 548 })
            waitForRendering(v)
            const marker = findChild(v, "liveMarker")
            verify(marker.visible)
            const width = marker.width
            call.othersHeld = d.held
            waitForRendering(v)
            compare(findChild(marker, "liveWord").text, d.word)
            compare(findChild(marker, "liveWord").color, Theme[d.tone])
            compare(marker.width, width)
            call.othersHeld = false
        }

        // Mute and Hold keep their place and width from the call's start to its answer and
        // through what the live call brings: a nudge, callers waiting, mute and hold themselves.
        function test_controlsKeepTheirPlace_data() {
            const rows = []
            for (const s of sizes) {
                rows.push({ tag: s.tag + ", plain account", w: s.w, h: s.h })
                rows.push({ tag: s.tag + ", transcript", w: s.w, h: s.h, transcript: true })
            }
            return rows
        }
        function controlRects(v) {
            const out = {}
            for (const name of ["muteBtn", "holdBtn", "topMute", "topHold"]) {
                for (const c of shownNamed(v, name, []))
                    out[name] = rectIn(c, v)
            }
            return out
        }
        function test_controlsKeepTheirPlace(d) {
            call.hasProspect = false
            call.nudge.kind = ""
            call.nudge.text = ""
            call.muted = false
            call.othersHeld = false
            call.durationSec = 0
            availability.liveTranscriptEnabled = d.transcript === true
            availability.copilotEnabled = false
            call.state = "connecting"
            const v = createTemporaryObject(viewComponent, host, { "width": d.w, "height": d.h })
            waitForRendering(v)
            const before = controlRects(v)
            compare(Object.keys(before).length, 2, JSON.stringify(before))
            const steps = [
                ["answered", () => { call.state = "in-progress"; call.durationSec = 1 }],
                ["a nudge", () => { call.nudge.kind = "deadair"; call.nudge.text = "Silence 0:14 — say something" }],
                ["callers waiting", () => { incoming.incomingCalls = [{ "callId": "a", "number": "9123456789", "name": "Meera Iyer" }] }],
                ["muted", () => { call.muted = true }],
                ["held", () => { call.othersHeld = true }],
                ["ten minutes in", () => { call.durationSec = 600 }]
            ]
            for (const step of steps) {
                step[1]()
                waitForRendering(v)
                compare(JSON.stringify(controlRects(v)), JSON.stringify(before), step[0])
            }
            call.nudge.kind = ""
            call.muted = false
            call.othersHeld = false
        }

        // Call assist arriving mid-call in a narrow window opens its panel above the board: the
        // field the pointer rests on, or the one the agent types in with the pointer off the page,
        // stays where it was drawn, the board's first field or one the agent scrolled the board to.
        function test_boardStaysAsAssistArrives_data() {
            const rows = []
            for (const s of sizes.slice(0, 2)) {
                for (const look of ["pointer", "keyboard"]) {
                    rows.push({ tag: s.tag + ", " + look, w: s.w, h: s.h, look: look, field: 0 })
                    rows.push({ tag: s.tag + ", " + look + ", deep in the board", w: s.w, h: s.h, look: look,
                                field: 5 })
                }
            }
            return rows
        }
        function test_boardStaysAsAssistArrives(d) {
            call.hasProspect = false
            call.state = "in-progress"
            call.durationSec = 30
            const v = createTemporaryObject(viewComponent, host, { "width": d.w, "height": d.h })
            waitForRendering(v)
            const flick = findChild(v, "inCallScroll")
            const field = findChild(findChild(v, "open:" + testCase.fields[d.field].key), "valueField")
            // The board's own scroll, a whole notch of pixels, puts the field in its middle.
            const board = findChild(v, "bodyFlick")
            board.contentY = Math.round(Math.max(0, Math.min(field.mapToItem(board.contentItem, 0, 0).y - board.height / 2,
                                                             board.contentHeight - board.height)))
            verify(d.field === 0 || board.contentY > 0, "the board did not scroll")
            // The field in the middle of the view, as far as the page scrolls.
            flick.contentY = Math.max(0, Math.min(field.mapToItem(flick.contentItem, 0, 0).y - flick.height / 2,
                                                  flick.contentHeight - flick.height))
            mouseMove(host, host.width - 4, host.height - 4) // off the page
            if (d.look === "pointer") {
                const at = field.mapToItem(host, field.width / 2, field.height / 2)
                mouseMove(host, at.x, at.y)
            } else {
                field.forceActiveFocus(Qt.TabFocusReason)
            }
            // The page scrolled to the focus, and the frame that draws it.
            Waits.frames(testCase, v.Window.window, 2)
            const place = () => JSON.stringify(rectIn(field, v), (k, val) => typeof val === "number" ? Math.round(val) : val)
            const before = place()
            const inView = field.mapToItem(flick, 0, 0).y
            verify(inView >= 0 && inView + field.height <= flick.height, "the field is out of view")
            const boardY = board.contentY
            const boardTop = board.mapToItem(flick.contentItem, 0, 0).y
            call.assist.received = true
            // The frame that lays the arrival out, and two more for what it set off.
            Waits.frames(testCase, v.Window.window, 3)
            verify(findChild(v, "assistPanelNarrow").visible, "call assist did not open")
            verify(board.mapToItem(flick.contentItem, 0, 0).y > boardTop + 100, "the panel did not open above the board")
            compare(place(), before)
            compare(board.contentY, boardY, "the board's own scroll moved")
            if (d.look === "keyboard")
                verify(field.activeFocus, "the keyboard left the field")
        }

        // The customer's record found unreadable mid-call, with the pointer resting on the board's
        // Confirm card (its Change) or, in the simple layout, on a field of the contact beside the
        // board: nothing moves, as the failure comes or as Try again's answer takes it away; a cue
        // says something waits, and once the pointer moves the failure is said.
        function test_recordFailureMovesNothing_data() {
            const rows = []
            for (const way of ["comes", "goes"]) {
                // The simple layout is a wide window's.
                for (const s of [sizes[0], sizes[4]])
                    rows.push({ tag: s.tag + ", the board, " + way, w: s.w, h: s.h, simple: false, way: way,
                                at: "changeBtn", strip: "recordFailed" })
                for (const s of [sizes[2], sizes[4]])
                    rows.push({ tag: s.tag + ", the simple layout, " + way, w: s.w, h: s.h, simple: true, way: way,
                                at: "value:plan", strip: "sideRecordFailed" })
            }
            return rows
        }
        function test_recordFailureMovesNothing(d) {
            const why = "The server's answer was incomplete. Please try again."
            availability.liveTranscriptEnabled = !d.simple
            availability.copilotEnabled = false
            call.assist.enabled = false
            call.assist.received = false
            call.dataFields = testCase.fields.map(f => f.key === "plan" ? Object.assign({}, f, { "value": "Annual", "auto": true }) : f)
            call.prospectError = d.way === "goes" ? why : ""
            call.state = "in-progress"
            call.durationSec = 30
            const v = createTemporaryObject(viewComponent, host, { "width": d.w, "height": d.h })
            waitForRendering(v)
            verify(d.simple ? v.simpleLayout : !v.simpleLayout, "not the layout asked for")
            const target = shownNamed(v, d.at, [])[0]
            verify(target, d.at + " is not shown")
            const flick = findChild(v, "inCallScroll")
            flick.contentY = Math.max(0, Math.min(target.mapToItem(flick.contentItem, 0, 0).y - flick.height / 2,
                                                  flick.contentHeight - flick.height))
            Waits.frames(testCase, v.Window.window, 1)
            const strip = () => shownNamed(v, d.strip, [])
            compare(strip().length, d.way === "goes" ? 1 : 0)
            const at = target.mapToItem(host, target.width / 2, target.height / 2)
            mouseMove(host, at.x, at.y)
            Waits.frames(testCase, v.Window.window, 1)
            const place = () => JSON.stringify(rectIn(target, v), (k, val) => typeof val === "number" ? Math.round(val) : val)
            const before = place()
            call.prospectError = d.way === "comes" ? why : ""
            // The frame that lays the change out, and two more for what it set off.
            Waits.frames(testCase, v.Window.window, 3)
            compare(place(), before, d.at + " moved under the resting pointer")
            compare(strip().length, d.way === "goes" ? 1 : 0, "the strip came or went under the resting pointer")
            const cue = shownNamed(v, "waitCue", []).find(c => c.shown)
            verify(cue, "no cue that something waits")
            // One failure, counted once: the board's strip and the one beside it never both.
            compare(cue.count, 1, "the cue's count")
            verify(cue.Accessible.name.startsWith("1 change"), cue.Accessible.name)
            // The pointer moves on: the strip follows.
            mouseMove(host, at.x + 3, at.y)
            tryVerify(() => strip().length === (d.way === "comes" ? 1 : 0), Waits.ceiling, "the strip never followed")
            call.prospectError = ""
        }

        // A short catalogue, and the sandbox's: seven outcomes, three with sub-dispositions, more
        // than the card shows at once in a short window.
        readonly property var catalogues: ({
            "short": [
                { "key": "interested", "label": "Interested", "color": "#22c55e", "icon": "check", "children": [] },
                { "key": "call_back_later", "label": "Call Back Later", "color": "#f59e0b", "icon": "clock",
                  "children": [{ "key": "tomorrow", "label": "Tomorrow" }, { "key": "next_week", "label": "Next week" }] },
                { "key": "not_interested", "label": "Not Interested", "color": "#ef4444", "icon": "x", "children": [] },
                { "key": "wrong_number", "label": "Wrong Number", "color": "#64748b", "icon": "phone", "children": [] }
            ],
            "sandbox": [
                { "key": "interested", "label": "Interested", "color": "#22c55e", "icon": "check",
                  "children": [{ "key": "demo_booked", "label": "Branch visit booked" },
                               { "key": "send_details", "label": "Send details on WhatsApp" }] },
                { "key": "callback", "label": "Callback requested", "color": "#f59e0b", "icon": "clock",
                  "children": [{ "key": "callback_today", "label": "Later today" },
                               { "key": "callback_this_week", "label": "Later this week" }] },
                { "key": "not_interested", "label": "Not interested", "color": "#ef4444", "icon": "x",
                  "children": [{ "key": "price_too_high", "label": "Rate too high" },
                               { "key": "using_competitor", "label": "Renewed elsewhere" }] },
                { "key": "no_answer", "label": "No answer", "color": "#94a3b8", "icon": "phone-off",
                  "isDefault": true, "children": [] },
                { "key": "wrong_number", "label": "Wrong number", "color": "#94a3b8", "icon": "phone-off", "children": [] },
                { "key": "do_not_call", "label": "Do not call", "color": "#ef4444", "icon": "phone-off", "children": [] },
                { "key": "festive_offer", "label": "Festive offer accepted", "color": "#a78bfa", "icon": "gift",
                  "children": [] }
            ]
        })

        // Choosing an outcome, one with sub-dispositions or not, leaves the outcome card's top,
        // every chip and Clear where they were: the pointer stays on the chip it pressed, and a
        // second press at the same point takes that chip back rather than choosing its neighbour.
        // Clear and the sub-dispositions the choice brings lie in the card's visible part.
        function test_outcomeKeepsThePlace_data() {
            const rows = []
            for (const s of sizes) {
                for (const key of ["call_back_later", "interested"])
                    rows.push({ tag: s.tag + ", " + key, w: s.w, h: s.h, copilot: false, key: key, cat: "short" })
                for (const key of ["interested", "callback", "not_interested", "no_answer"])
                    rows.push({ tag: s.tag + ", sandbox's, " + key, w: s.w, h: s.h, copilot: false, key: key, cat: "sandbox" })
                rows.push({ tag: s.tag + ", sandbox's, copilot", w: s.w, h: s.h, copilot: true, key: "interested",
                            cat: "sandbox" })
            }
            return rows
        }
        // The card's top and every chip of `list` (the call's outcomes by default).
        function chipRects(v, list) {
            const out = { "card": rectIn(findChild(v, "dispBox"), v).y }
            for (const o of (list || call.outcomes))
                out[o.key] = rectIn(findChild(v, "chip:" + o.key), v)
            return out
        }
        function test_outcomeKeepsThePlace(d) {
            call.outcomes = catalogues[d.cat]
            call.disposition = ""
            call.dispositionSub = ""
            const v = wrapupView(d)
            const before = chipRects(v)
            const chip = findChild(v, "chip:" + d.key)
            const at = chip.mapToItem(v, chip.width / 2, chip.height / 2)
            const entry = call.outcomes.find(e => e.key === d.key)
            mouseClick(v, at.x, at.y)
            compare(call.disposition, d.key)
            // The frame that lays the choice out, and two more for what it set off.
            Waits.frames(testCase, v.Window.window, 3)
            compare(JSON.stringify(chipRects(v)), JSON.stringify(before))
            // Clear shows in the card's heading, over the chips, where the pointer finds it.
            const clear = findChild(v, "clearBtn")
            verify(clear.visible && TabWalk.cutBy(clear, v) === "", "Clear is cut by " + TabWalk.cutBy(clear, v))
            verify(rectIn(clear, v).y + clear.height <= before[call.outcomes[0].key].y)
            for (const sub of entry.children)
                compare(TabWalk.cutBy(findChild(v, "sub:" + sub.key), v), "", sub.key + " is out of sight")
            // Pressed again where it was drawn: the same chip, which takes the choice back.
            mouseClick(v, at.x, at.y)
            compare(call.disposition, "")
            Waits.frames(testCase, v.Window.window, 3)
            compare(JSON.stringify(chipRects(v)), JSON.stringify(before))
            call.disposition = ""
            call.outcomes = []
        }

        // The account's outcomes read again during the wrap-up, more of them or fewer, or some
        // left out: with the pointer resting on a chip nothing in the card moves and its header
        // says something waits, until the pointer moves; with it resting on the board the new
        // chips are drawn at once and the card takes them at the page's end, the board's field
        // and the card's top staying where they were drawn.
        function test_outcomesReadAgainMoveNothing_data() {
            const rows = []
            for (const s of [sizes[0], sizes[1], sizes[4]]) {
                for (const at of ["chip", "board"]) {
                    rows.push({ tag: s.tag + ", on the " + at + ", more", w: s.w, h: s.h, at: at, from: "short", to: "sandbox" })
                    rows.push({ tag: s.tag + ", on the " + at + ", fewer", w: s.w, h: s.h, at: at, from: "sandbox", to: "short" })
                    rows.push({ tag: s.tag + ", on the " + at + ", some left out", w: s.w, h: s.h, at: at, from: "short",
                                to: "short", leftOut: 2 })
                }
            }
            return rows
        }
        // The first shown field of the board lying wholly in the page's view.
        function fieldInView(v) {
            const flick = findChild(v, "inCallScroll")
            for (const f of testCase.fields) {
                const tile = findChild(v, "open:" + f.key) || findChild(v, "done:" + f.key)
                const field = tile ? (findChild(tile, "valueField") || findChild(tile, "doneArea")) : null
                if (!field || !field.visible)
                    continue
                const top = field.mapToItem(flick, 0, 0).y
                if (top >= 0 && top + field.height <= flick.height)
                    return field
            }
            return null
        }
        function test_outcomesReadAgainMoveNothing(d) {
            call.outcomes = catalogues[d.from]
            call.outcomesLeftOut = 0
            call.disposition = ""
            const v = wrapupView({ w: d.w, h: d.h, copilot: false })
            Waits.frames(testCase, v.Window.window, 1)
            const target = d.at === "chip" ? findChild(v, "chip:" + call.outcomes[call.outcomes.length - 1].key) : fieldInView(v)
            verify(target, "nothing to rest the pointer on")
            const at = target.mapToItem(host, target.width / 2, target.height / 2)
            mouseMove(host, at.x, at.y)
            Waits.frames(testCase, v.Window.window, 1)
            const round = (o) => JSON.stringify(o, (k, val) => typeof val === "number" ? Math.round(val) : val)
            const chipsBefore = round(chipRects(v))
            const before = round({ "target": rectIn(target, v), "card": rectIn(findChild(v, "dispBox"), v).y })
            const cue = findChild(v, "outcomesWaitCue")
            call.outcomes = catalogues[d.to]
            call.outcomesLeftOut = d.leftOut || 0
            // The frame that lays the change out, and two more for what it set off.
            Waits.frames(testCase, v.Window.window, 3)
            compare(round({ "target": rectIn(target, v), "card": rectIn(findChild(v, "dispBox"), v).y }), before,
                    "what the pointer rests on moved")
            const drawn = () => call.outcomes.every(o => { const c = findChild(v, "chip:" + o.key); return c && c.visible })
                                && findChild(v, "dispositionsUnread").visible === (d.leftOut > 0)
            if (d.at === "chip") {
                compare(round(chipRects(v, catalogues[d.from])), chipsBefore, "a chip moved under the resting pointer")
                verify(cue.shown, "no cue that the outcomes wait")
                mouseMove(host, at.x + 3, at.y)
                tryVerify(drawn, Waits.ceiling, "the outcomes never followed the pointer's move")
                verify(!cue.shown, "the cue stayed")
            } else {
                verify(drawn(), "the outcomes waited for a pointer resting elsewhere")
                verify(!cue.shown, "a cue with nothing waiting")
            }
            call.outcomesLeftOut = 0
            call.outcomes = []
        }

        // The summary written while the wrap-up shows grows its card above the outcomes: the
        // page grows upward, and the outcome card and every chip stay where the pointer found them.
        function test_outcomesStayWhileTheSummaryIsWritten_data() {
            return sizes.map(s => ({ tag: s.tag, w: s.w, h: s.h, copilot: false }))
        }
        function test_outcomesStayWhileTheSummaryIsWritten(d) {
            call.outcomes = catalogues["sandbox"]
            call.disposition = ""
            call.callSummary = ""
            call.summaryLoading = true
            const v = wrapupView(d)
            const summary = findChild(v, "summaryCard")
            verify(summary.visible)
            const height = summary.height
            const before = chipRects(v)
            call.callSummary = new Array(4).fill("The customer asked for the renewal quote again and agreed to a callback "
                                                 + "on Friday after the branch visit.").join(" ")
            call.summaryLoading = false
            // The frame that lays the arrival out, and two more for what it set off.
            Waits.frames(testCase, v.Window.window, 3)
            verify(summary.height > height + 10, "the summary card did not grow: " + height + " → " + summary.height)
            compare(JSON.stringify(chipRects(v)), JSON.stringify(before))
            call.outcomes = []
        }

        // Wherever the agent has scrolled the wrap-up (its end, a notch of the wheel up, half way
        // up, its top), what comes or grows above what they look at (the summary written, the end
        // banner) leaves the chip under the pointer, every outcome and the board where they
        // were: the page's place follows the content; the save's word under the page comes in
        // the line kept for it. The summary's card going when none came is made up for where it
        // lies above the view; at the page's top its room goes with it.
        function test_outcomesStayWhereverScrolled_data() {
            const rows = []
            for (const s of [sizes[0], sizes[1], sizes[4]]) {
                for (const at of ["end", "notch", "half", "top"]) {
                    for (const change of ["summary written", "banner", "not saved yet"])
                        rows.push({ tag: s.tag + ", " + at + ", " + change, w: s.w, h: s.h, at: at, change: change })
                    if (s.w < 1000 && at !== "top")
                        rows.push({ tag: s.tag + ", " + at + ", summary given up", w: s.w, h: s.h, at: at,
                                    change: "summary given up" })
                }
            }
            return rows
        }
        // Scrolls the page from its rest on the outcomes with the wheel, as the agent does.
        function wheelTo(v, at) {
            const flick = findChild(v, "inCallScroll")
            tryVerify(() => v._resting && Math.abs(flick.contentY - v._restY()) < 0.5, Waits.ceiling,
                      "the page never came to rest on the outcomes")
            const target = at === "half" ? flick.contentY / 2 : at === "top" ? 0 : flick.contentY - 1
            for (let i = 0; at !== "end" && i < 40 && flick.contentY > target + 0.5; ++i) {
                mouseWheel(flick, flick.width / 2, flick.height / 2, 0, 120)
                tryVerify(() => !flick.moving, Waits.ceiling, "the wheel's scroll never ended")
            }
        }
        // Rests the pointer on the lowest outcome in view, else low on the page.
        function restPointer(v) {
            const flick = findChild(v, "inCallScroll")
            let at = null
            for (const o of call.outcomes) {
                const chip = findChild(v, "chip:" + o.key)
                const top = chip.mapToItem(flick, 0, 0).y
                if (top >= 0 && top + chip.height <= flick.height)
                    at = chip.mapToItem(v, chip.width / 2, chip.height / 2)
            }
            if (!at)
                at = flick.mapToItem(v, flick.width / 2, flick.height - 10)
            mouseMove(v, at.x, at.y)
        }
        function test_outcomesStayWhereverScrolled(d) {
            call.outcomes = catalogues["sandbox"]
            call.disposition = ""
            call.callSummary = ""
            call.summaryLoading = true
            call.endReason = d.change === "banner" ? "" : "Customer disconnected"
            const v = wrapupView({ w: d.w, h: d.h, copilot: false })
            const flick = findChild(v, "inCallScroll")
            const summary = findChild(v, "summaryCard")
            wheelTo(v, d.at)
            restPointer(v)
            // What the agent sees: a frame drawn once the wheel's glide has ended, as the anchor
            // keeps things where they were drawn.
            Waits.frames(testCase, v.Window.window, 1)
            if (d.change === "summary given up")
                verify(summary.mapToItem(flick, 0, summary.height).y <= 0, "the summary's card is in view")
            // To the whole pixel: the wheel's glide may end a fraction off the pixel grid.
            const places = () => {
                const out = chipRects(v)
                out.board = rectIn(findChild(v, "dataCard"), v)
                return JSON.stringify(out, (k, val) => typeof val === "number" ? Math.round(val) : val)
            }
            const before = places()
            const height = summary.visible ? summary.height : 0
            if (d.change === "summary written")
                call.callSummary = new Array(4).fill("The customer asked for the renewal quote again and agreed to a "
                                                     + "callback on Friday after the branch visit.").join(" ")
            if (d.change === "banner")
                call.endReason = "Customer disconnected"
            else if (d.change === "not saved yet")
                call.notSavedYet = true
            else
                call.summaryLoading = false
            // The frame that lays the change out, and two more for what it set off.
            Waits.frames(testCase, v.Window.window, 3)
            if (d.change === "banner")
                verify(findChild(v, "endBanner").visible, "no banner came")
            else if (d.change === "not saved yet")
                compare(findChild(v, "saveNote").text, "Not saved yet")
            else
                verify(Math.abs((summary.visible ? summary.height : 0) - height) > 10,
                       "the summary's card did not change: " + height + " → " + summary.height)
            compare(places(), before)
            call.notSavedYet = false
            call.outcomes = []
        }

        // The summary's card coming (the summary asked for) or going (given up) with the pointer
        // resting on the board or on an outcome: what the pointer rests on stays where it was
        // drawn. On a page that does not scroll the card would move the board: resting on the
        // board, the card stays as it was, the board's cue counts it, and once the pointer moves
        // the card follows. Resting on an outcome, or on a page that scrolls, the card comes or
        // goes at once (and where the page does not scroll the board moves with it).
        function test_summaryCardWaitsForThePointerOnTheBoard_data() {
            const rows = []
            for (const s of [sizes[0], sizes[1], sizes[4]]) {
                for (const way of ["comes", "goes"]) {
                    for (const at of ["board", "outcome"])
                        rows.push({ tag: s.tag + ", on the " + at + ", " + way, w: s.w, h: s.h, way: way, at: at })
                }
            }
            return rows
        }
        function test_summaryCardWaitsForThePointerOnTheBoard(d) {
            call.outcomes = catalogues["short"]
            call.disposition = ""
            call.callSummary = ""
            call.summaryLoading = d.way === "goes"
            const v = wrapupView({ w: d.w, h: d.h, copilot: false })
            Waits.frames(testCase, v.Window.window, 1)
            const summary = findChild(v, "summaryCard")
            compare(summary.visible, d.way === "goes")
            const fits = !findChild(v, "inCallScroll").interactive
            // The tallest window's page fits: the rows there are the ones where the card moves the board.
            compare(fits, d.w > 1000, "whether the page scrolls")
            const target = d.at === "board" ? fieldInView(v) : findChild(v, "chip:" + call.outcomes[0].key)
            verify(target, "nothing to rest the pointer on")
            const at = target.mapToItem(host, target.width / 2, target.height / 2)
            mouseMove(host, at.x, at.y)
            Waits.frames(testCase, v.Window.window, 1)
            const round = (o) => JSON.stringify(o, (k, val) => typeof val === "number" ? Math.round(val) : val)
            const board = () => round(rectIn(findChild(v, "dataCard"), v))
            const before = round(rectIn(target, v))
            const boardBefore = board()
            const waiting = v.wideDataPanel.waitingCount
            call.summaryLoading = d.way === "comes"
            // The frame that lays the change out, and two more for what it set off.
            Waits.frames(testCase, v.Window.window, 3)
            compare(round(rectIn(target, v)), before, "what the pointer rests on moved")
            if (d.at === "outcome" || !fits) {
                compare(summary.visible, d.way === "comes", "the card waited for the pointer")
                compare(v.wideDataPanel.waitingCount, waiting, "a cue with nothing waiting")
                if (fits)
                    verify(board() !== boardBefore, "the board did not move with the card")
                call.outcomes = []
                return
            }
            compare(board(), boardBefore, "the board moved under the resting pointer")
            compare(summary.visible, d.way === "goes", "the card came or went under the resting pointer")
            compare(v.wideDataPanel.waitingCount, waiting + 1, "the board's cue does not count the card")
            verify(shownNamed(findChild(v, "dataCard"), "waitCue", []).some(c => c.shown && c.count === waiting + 1),
                   "no cue on the board that the card waits")
            if (d.way === "goes")
                compare(findChild(summary, "summaryText").text, "Writing the call summary…")
            // The pointer moves on: the card follows.
            mouseMove(host, at.x + 3, at.y)
            tryVerify(() => summary.visible === (d.way === "comes"), Waits.ceiling, "the card never followed")
            compare(v.wideDataPanel.waitingCount, waiting)
            call.outcomes = []
        }

        // The call ending with the pointer resting on the board and the agent typing in one of its
        // fields (which keeps the keyboard through the end): the summary asked for just after the
        // stage turns comes with the wrap-up, which lays the whole page out anew; nothing waits.
        function test_summaryCardComesWithTheWrapup() {
            call.outcomes = catalogues["short"]
            call.disposition = ""
            call.callSummary = ""
            call.summaryLoading = false
            availability.copilotEnabled = false
            call.state = "in-progress"
            call.durationSec = 30
            const v = createTemporaryObject(viewComponent, host, { "width": sizes[4].w, "height": sizes[4].h })
            waitForRendering(v)
            const target = fieldInView(v)
            verify(target && target.objectName === "valueField", "no field to type in")
            target.forceActiveFocus()
            const at = target.mapToItem(host, target.width / 2, target.height / 2)
            mouseMove(host, at.x, at.y)
            Waits.frames(testCase, v.Window.window, 1)
            const waiting = v.wideDataPanel.waitingCount
            call.state = "completed"
            call.summaryLoading = true
            // The frame that lays the wrap-up out, and two more for what it set off.
            Waits.frames(testCase, v.Window.window, 3)
            verify(target.activeFocus, "the field lost the keyboard")
            verify(v.columnFloor() < findChild(v, "inCallScroll").height, "the page scrolls: the card would move no board")
            verify(findChild(v, "summaryCard").visible, "the card waited for the pointer")
            compare(v.wideDataPanel.waitingCount, waiting, "a cue with nothing waiting")
            call.outcomes = []
        }

        // Clear pressed with the pointer in a page the wheel has scrolled a little clears the
        // choice and leaves the chips where they are: only the keyboard's moves are followed.
        function test_clearKeepsThePlace() {
            call.outcomes = catalogues["sandbox"]
            call.disposition = "interested"
            const v = wrapupView({ w: 744, h: 548, copilot: false })
            const flick = findChild(v, "inCallScroll")
            verify(flick.contentHeight > flick.height + 1, "the page does not scroll")
            const clear = findChild(v, "clearBtn")
            const rest = flick.contentY
            mouseWheel(clear, clear.width / 2, clear.height / 2, 0, 60)
            tryVerify(() => !flick.moving && flick.contentY < rest - 0.5, Waits.ceiling, "the wheel did not scroll the page")
            Waits.frames(testCase, v.Window.window, 1) // the glide's end drawn
            const before = chipRects(v)
            mouseClick(clear, clear.width / 2, clear.height - 4)
            compare(call.disposition, "")
            Waits.frames(testCase, v.Window.window, 3)
            compare(JSON.stringify(chipRects(v)), JSON.stringify(before))
            call.outcomes = []
        }

        // The keyboard moving back up the outcomes of a catalogue taller than the page, scrolled
        // down, brings the suggested one into view with its "Suggested" badge whole, not cut at
        // the page's top.
        function test_suggestedBadgeWhole_data() {
            return sizes.slice(0, 3).map(s => ({ tag: s.tag, w: s.w, h: s.h, copilot: false }))
        }
        function test_suggestedBadgeWhole(d) {
            const keys = []
            for (let i = 0; i < 20; ++i)
                keys.push("outcome_" + i)
            call.outcomes = keys.map((k, i) => ({ "key": k, "label": k.replace(/_/g, " "), "color": "#64748b",
                                                        "icon": "tag", "children": i === 1 ? [{ "key": "tomorrow", "label": "Tomorrow" }] : [] }))
            call.disposition = ""
            call.assist.dispositionSuggestion = keys[0]
            const v = wrapupView(d)
            const flick = findChild(v, "inCallScroll")
            verify(findChild(v, "dispBox").height > flick.height, "the outcomes fit the page")
            // The keyboard on the last outcome, the page scrolled down to the end.
            findChild(v, "chip:" + keys[19]).forceActiveFocus(Qt.TabFocusReason)
            waitForRendering(v)
            flick.contentY = flick.contentHeight - flick.height
            findChild(v, "chip:" + keys[0]).forceActiveFocus(Qt.BacktabFocusReason)
            tryVerify(() => flick.contentY < flick.contentHeight - flick.height, Waits.ceiling, "the page did not scroll up")
            const badge = findChild(findChild(v, "chip:" + keys[0]), "suggestedBadge")
            verify(badge.visible)
            tryVerify(() => badge.mapToItem(flick, 0, 0).y >= -0.5, Waits.ceiling,
                      "the badge is cut at " + badge.mapToItem(flick, 0, 0).y)
            call.assist.dispositionSuggestion = ""
            call.outcomes = []
        }

        // The language picker keeps its width whichever language is chosen and while a switch
        // is under way, and its place as the call goes live, holds and is released.
        function test_languagePickerKeepsItsPlace_data() {
            const rows = []
            for (const s of sizes)
                rows.push({ tag: s.tag, w: s.w, h: s.h })
            return rows
        }
        function test_languagePickerKeepsItsPlace(d) {
            call.hasProspect = false
            call.transcriptionLanguage = ""
            call.switchingLanguage = false
            availability.liveTranscriptEnabled = true
            call.state = "connecting"
            const v = createTemporaryObject(viewComponent, host, { "width": d.w, "height": d.h })
            waitForRendering(v)
            const picker = findChild(v, "languagePicker")
            verify(picker.visible)
            const before = rectIn(picker, v)
            const check = (what) => {
                waitForRendering(v)
                compare(JSON.stringify(rectIn(picker, v)), JSON.stringify(before), what)
            }
            call.state = "in-progress"
            call.durationSec = 3
            check("answered")
            for (const row of call.transcriptionLanguages) {
                call.transcriptionLanguage = row.k
                check(row.k)
            }
            call.switchingLanguage = true
            check("switching")
            call.switchingLanguage = false
            call.othersHeld = true
            check("held")
            call.othersHeld = false
            call.transcriptionLanguage = ""
        }
    }
}

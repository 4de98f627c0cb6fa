// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls.Basic
import QtTest
import OrvixDialer
import "support/Waits.js" as Waits
import "support/TabWalk.js" as TabWalk

// The in-call screen's cards at every window size the agent may use (the page is the window
// less the top bar and the rail): in the wrap-up with a full board each card keeps a usable
// height, none is drawn over another, and "Add call data" puts the cursor in a field in view.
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
        name: "InCallLayout"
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

        // Each size in the simple layout (contact and brief beside the board) and with Live
        // Copilot (the board alone in the row).
        function boardRows() {
            const rows = []
            for (const s of sizes) {
                rows.push({ tag: s.tag + ", plain account", w: s.w, h: s.h, copilot: false })
                rows.push({ tag: s.tag + ", copilot", w: s.w, h: s.h, copilot: true })
            }
            return rows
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
        function overlaps(a, b) {
            return a.x < b.x + b.w - 0.5 && b.x < a.x + a.w - 0.5 && a.y < b.y + b.h - 0.5 && b.y < a.y + a.h - 0.5
        }
        // The cards of the panel row as drawn: the data card and each visible side card.
        function cards(v) {
            const out = [findChild(v, "dataCard")]
            for (const name of ["sideBrief", "contactPanel"]) {
                const c = findChild(v, name)
                if (c && c.visible && findChild(v, "sideColumn").visible)
                    out.push(c)
            }
            return out
        }

        function test_boardCardsAtEverySize_data() {
            return boardRows()
        }
        function test_boardCardsAtEverySize(d) {
            const v = wrapupView(d)
            const body = findChild(v, "bodyFlick")
            verify(body.height >= 110, "the capture body is " + body.height + " px high")
            const row = rectIn(findChild(v, "panelRow"), v)
            const shown = cards(v)
            for (let i = 0; i < shown.length; ++i) {
                const a = rectIn(shown[i], v)
                verify(a.h >= Math.min(80, shown[i].implicitHeight) - 0.5, shown[i].objectName + " is " + a.h + " px high")
                verify(a.y >= row.y - 0.5 && a.y + a.h <= row.y + row.h + 0.5,
                       shown[i].objectName + " runs out of its row")
                for (let j = i + 1; j < shown.length; ++j)
                    verify(!overlaps(a, rectIn(shown[j], v)), shown[i].objectName + " overlaps " + shown[j].objectName)
            }
            // The contact card's own entries stay inside it.
            const contact = findChild(v, "contactPanel")
            if (contact.visible) {
                const c = rectIn(contact, v)
                const add = findChild(contact, "newKey")
                const a = rectIn(add, v)
                verify(a.y + a.h <= c.y + c.h + 0.5, "the contact's add row is drawn below its card")
            }
            // The board's scrolling sections stay clear of the wrap-up footer below them.
            const foot = rectIn(findChild(v, "wrapupFooter"), v)
            const page = findChild(v, "inCallScroll")
            verify(page.y + page.height <= foot.y + 0.5)
        }

        // Every shown item of one name under `item`.
        function shownNamed(item, name, out) {
            if (item.objectName === name && item.visible)
                out.push(item)
            for (let i = 0; i < item.children.length; ++i)
                shownNamed(item.children[i], name, out)
            return out
        }
        function hangupButton(v) {
            const found = shownNamed(v, "endBtn", []).concat(shownNamed(v, "topEndBtn", []))
            compare(found.length, 1, "one hang-up control shows")
            return found[0]
        }

        // A live call's controls are on screen at every size, without scrolling: each lies in
        // the view and outside the page's scrolling part, or inside what it shows.
        function test_liveControlsInView_data() {
            const rows = []
            for (const sz of sizes) {
                rows.push({ tag: sz.tag + ", plain account", w: sz.w, h: sz.h })
                rows.push({ tag: sz.tag + ", copilot", w: sz.w, h: sz.h, copilot: true, assist: true })
                rows.push({ tag: sz.tag + ", transcript", w: sz.w, h: sz.h, transcript: true })
            }
            return rows
        }
        function test_liveControlsInView(d) {
            availability.liveTranscriptEnabled = d.transcript === true
            availability.copilotEnabled = d.copilot === true
            call.state = "in-progress"
            call.durationSec = 80
            call.assist.received = d.assist === true
            const v = createTemporaryObject(viewComponent, host, { "width": d.w, "height": d.h })
            waitForRendering(v)
            const page = findChild(v, "inCallScroll")
            const controls = [hangupButton(v)]
            for (const name of ["muteBtn", "holdBtn", "mergeBtn", "topMute", "topHold", "topMerge"])
                controls.push(...shownNamed(v, name, []))
            verify(controls.length >= 4, "the call's controls are not all there")
            for (const c of controls) {
                const r = rectIn(c, v)
                verify(r.y >= -0.5 && r.y + r.h <= v.height + 0.5, c.objectName + " lies outside the view")
                let inPage = false
                for (let p = c; p; p = p.parent)
                    inPage = inPage || p === page.contentItem
                if (inPage) {
                    const pr = rectIn(page, v)
                    verify(r.y >= pr.y - 0.5 && r.y + r.h <= pr.y + pr.h + 0.5,
                           c.objectName + " is scrolled out of sight at " + r.y + " in a page " + pr.y + "–" + (pr.y + pr.h))
                }
            }
        }

        // From Call to the answer, with call assist and a suggested reply arriving on the way,
        // the hang-up control and the board stay where the pointer found them.
        function test_nothingMovesOnTheAnswer_data() {
            return [
                { tag: "plain account, wide", w: 1044, h: 668, assist: true },
                { tag: "plain account, narrow", w: 744, h: 548, assist: false },
                { tag: "transcript, wide", w: 1224, h: 748, transcript: true, assist: true },
                { tag: "copilot, wide", w: 1864, h: 1028, copilot: true, assist: true }
            ]
        }
        function test_nothingMovesOnTheAnswer(d) {
            call.hasProspect = false
            call.dataFields = fields
            dialer.brief = { "phone": "", "loading": false, "calls": [] }
            availability.liveTranscriptEnabled = d.transcript === true
            availability.copilotEnabled = d.copilot === true
            call.state = "connecting"
            const v = createTemporaryObject(viewComponent, host, { "width": d.w, "height": d.h })
            waitForRendering(v)
            const btn = hangupButton(v)
            const at = btn.mapToItem(v, btn.width, 0)
            const card = findChild(v, "dataCard")
            const cardAt = card.mapToItem(v, 0, 0)

            call.state = "in-progress"
            call.durationSec = 1
            call.assist.received = d.assist
            call.suggestion = "Offer the annual plan"
            waitForRendering(v)
            const live = hangupButton(v)
            compare(live, btn)
            const liveAt = live.mapToItem(v, live.width, 0)
            compare(Qt.point(liveAt.x, liveAt.y), Qt.point(at.x, at.y))
            const cardNow = card.mapToItem(v, 0, 0)
            compare(cardNow.y, cardAt.y)
        }

        // The board keeps at least three rows of fields in view in its own scroll at every size,
        // for a plain account, with Live Copilot and with the sandbox's sales script played out
        // (fields assist heard, a summary and an outcome suggested): the page scrolls instead.
        function test_boardKeepsThreeRows_data() {
            const rows = boardRows()
            for (const s of sizes)
                rows.push({ tag: s.tag + ", sales script", w: s.w, h: s.h, copilot: true, sales: true })
            return rows
        }
        function test_boardKeepsThreeRows(d) {
            if (d.sales) {
                call.assist.received = true
                call.assist.dispositionSuggestion = "interested"
                call.dataFields = [
                    { "key": "city", "type": "string", "description": "", "value": "Pune", "auto": true },
                    { "key": "loan_amount", "type": "number", "description": "", "value": "4500000", "auto": true },
                    { "key": "monthly_income", "type": "string", "description": "", "value": "1,20,000", "auto": true }
                ].concat(fields)
            }
            const v = wrapupView(d)
            const body = findChild(v, "bodyFlick")
            const tile = findChild(v, "open:plan")
            verify(tile && tile.height > 0)
            const rows = 3 * tile.height + 2 * 7
            verify(body.height >= rows, "the capture body is " + body.height + " px high, three rows need " + rows)
            // No card of the row is drawn over the board.
            const board = rectIn(findChild(v, "dataCard"), v)
            for (const name of ["sideBrief", "contactPanel", "summaryCard", "endBanner"]) {
                const c = findChild(v, name)
                if (c && c.visible && c.width > 0 && c.height > 0)
                    verify(!overlaps(board, rectIn(c, v)), name + " overlaps the board")
            }
            call.assist.dispositionSuggestion = ""
        }

        // With the sales script's playbook, cards and answer in the assist panel, what overflows
        // its scroll leaves the scroll bar its own strip: no card runs under it.
        function test_assistClearOfItsScrollBar_data() {
            // The sizes at which this much overflows the panel.
            return sizes.slice(0, 3).map(s => ({ tag: s.tag, w: s.w, h: s.h }))
        }
        function test_assistClearOfItsScrollBar(d) {
            const item = (id, covered) => ({ "id": id, "label": "Ask about " + id, "mandatory": true, "covered": covered,
                                             "coveredAt": covered ? 1 : 0, "source": "ai", "quote": "" })
            call.hasProspect = false
            availability.liveTranscriptEnabled = true
            call.assist.received = true
            call.assist.playbookName = "Home Loan Sales"
            call.assist.stages = ["open", "discover", "close"].map(
                st => ({ "id": st, "title": st, "covered": 1, "total": 4,
                         "items": [item(st + "1", true), item(st + "2", false), item(st + "3", false), item(st + "4", false)] }))
            call.assist.cards = [{ "id": "price", "title": "Rate too high", "kind": "situation", "steps": ["Acknowledge"],
                                   "fired": true, "dismissed": false, "quote": "too high" }]
            call.assist.answers = [{ "id": "a1", "query": "balance transfer eligibility", "found": true, "pending": false,
                                     "auto": false, "answer": "Loans older than 12 months with no missed EMI can be transferred.",
                                     "sources": [{ "source": "kb/balance-transfer", "snippet": "12 months" }] }]
            call.state = "in-progress"
            const v = createTemporaryObject(viewComponent, host, { "width": d.w, "height": d.h })
            waitForRendering(v)
            const body = shownNamed(v, "assistBody", [])[0]
            verify(body, "no assist panel")
            verify(body.contentHeight > body.height, "the panel does not overflow: " + body.contentHeight)
            const answers = findChild(body, "knowledgeAnswers")
            tryVerify(() => answers.width <= body.width - 10, Waits.ceiling,
                      "the answers are " + answers.width + " wide in a " + body.width + " scroll")
            call.assist.received = false
            call.assist.stages = []
            call.assist.cards = []
            call.assist.answers = []
        }

        // Every tile of the board has its own place, none drawn over another; on a tall window
        // two rows of tiles show at least.
        function test_tilesApart_data() {
            return boardRows()
        }
        function test_tilesApart(d) {
            const v = wrapupView(d)
            const body = findChild(v, "bodyFlick")
            const tiles = fields.map(f => findChild(v, (f.value === "" ? "open:" : "done:") + f.key))
            for (let i = 0; i < tiles.length; ++i) {
                verify(tiles[i] && tiles[i].visible && tiles[i].width > 0 && tiles[i].height > 0, fields[i].key)
                const a = rectIn(tiles[i], v)
                for (let j = i + 1; j < tiles.length; ++j)
                    verify(!overlaps(a, rectIn(tiles[j], v)), fields[i].key + " overlaps " + fields[j].key)
            }
            if (d.h >= 1000)
                verify(body.height >= 200, "the capture body is " + body.height + " px high")
        }

        // The call's buttons are reached with Tab in reading order, each shows the focus ring
        // while it has the keyboard, and Return presses the first one.
        function test_keyboard_data() {
            return [
                { tag: "call bar", w: 744, h: 548, state: "in-progress",
                  order: ["muteBtn", "holdBtn", "mergeBtn", "endBtn"], returnCalls: "toggleMute" },
                { tag: "simple layout's bar", w: 1044, h: 668, state: "in-progress",
                  order: ["topMute", "topHold", "topMerge", "topEndBtn"], returnCalls: "toggleMute" },
                { tag: "wrap-up", w: 1044, h: 668, state: "completed",
                  order: ["addDataBtn", "doneBtn"], returnCalls: "holdWrapup" }
            ]
        }
        function ringOf(item) {
            for (let i = 0; i < item.children.length; ++i) {
                const c = item.children[i]
                if (c.innerRadius !== undefined && c.shown !== undefined)
                    return c
            }
            return null
        }
        function test_keyboard(d) {
            call.hasProspect = false
            call.durationSec = 5
            call.state = d.state
            const v = createTemporaryObject(viewComponent, host, { "width": d.w, "height": d.h })
            waitForRendering(v)
            const first = shownNamed(v, d.order[0], [])[0]
            verify(first, d.order[0])
            first.forceActiveFocus(Qt.TabFocusReason)
            const seen = [v.Window.activeFocusItem.objectName]
            for (let i = 0; i < 12 && seen.length < 40; ++i) {
                const item = v.Window.activeFocusItem
                if (d.order.indexOf(item.objectName) >= 0) {
                    const ring = ringOf(item)
                    verify(ring, item.objectName + " has no focus ring")
                    verify(ring.visible, item.objectName + "'s ring does not show")
                }
                keyClick(Qt.Key_Tab)
                seen.push(v.Window.activeFocusItem.objectName)
            }
            const at = d.order.map(n => seen.indexOf(n))
            verify(at.every(i => i >= 0), "Tab went " + seen.join(" > "))
            for (let i = 1; i < at.length; ++i)
                verify(at[i] > at[i - 1], "Tab went " + seen.join(" > "))
            first.forceActiveFocus(Qt.TabFocusReason)
            call.calls = []
            keyClick(Qt.Key_Return)
            verify(call.calls.some(c => c.name === d.returnCalls), JSON.stringify(call.calls))
        }

        // Hold pressed from the keyboard keeps the keyboard and its ring while the request runs,
        // asking nothing more of a second Return, and after it settles.
        function test_ringAfterHold_data() {
            return [
                { tag: "call bar", w: 744, h: 548, name: "holdBtn" },
                { tag: "simple layout's bar", w: 1044, h: 668, name: "topHold" }
            ]
        }
        function test_ringAfterHold(d) {
            call.hasProspect = false
            call.holdPending = false
            call.othersHeld = false
            call.calls = []
            call.state = "in-progress"
            const v = createTemporaryObject(viewComponent, host, { "width": d.w, "height": d.h })
            waitForRendering(v)
            const hold = shownNamed(v, d.name, [])[0]
            verify(hold, d.name)
            hold.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            verify(call.calls.some(c => c.name === "toggleHold"), JSON.stringify(call.calls))
            call.holdPending = true
            keyClick(Qt.Key_Return)
            compare(call.calls.filter(c => c.name === "toggleHold").length, 1)
            verify(hold.activeFocus && ringOf(hold).visible, d.name + " lost the keyboard while its request ran")
            call.holdPending = false
            call.othersHeld = true
            tryVerify(() => hold.activeFocus && ringOf(hold).visible, Waits.ceiling,
                      d.name + " shows no ring after the hold settles")
            call.othersHeld = false
        }

        // The queue badge is a Tab stop in its row's reading order (before the language picker in
        // the header card, before the buttons in the simple layout's bar): it shows its ring and
        // the waiting callers, and Return, Enter or Space hides and shows them again.
        function test_queueBadgeKeyboard_data() {
            const rows = []
            for (const k of [["Return", Qt.Key_Return], ["Enter", Qt.Key_Enter], ["Space", Qt.Key_Space]]) {
                rows.push({ tag: "header card, " + k[0], w: 744, h: 548, after: "languagePicker", transcript: true,
                            key: k[1] })
                rows.push({ tag: "simple layout's bar, " + k[0], w: 1044, h: 668, after: "topMute", key: k[1] })
            }
            return rows
        }
        function test_queueBadgeKeyboard(d) {
            call.hasProspect = false
            call.durationSec = 5
            call.state = "in-progress"
            availability.liveTranscriptEnabled = d.transcript === true
            incoming.incomingCalls = [{ "callId": "a", "number": "9123456789", "name": "Meera Iyer" }]
            const v = createTemporaryObject(viewComponent, host, { "width": d.w, "height": d.h })
            waitForRendering(v)
            const badge = shownNamed(v, "queueBadge", [])[0]
            const near = shownNamed(v, d.before || d.after, [])[0]
            verify(badge && near)
            near.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Tab, d.before ? Qt.NoModifier : Qt.ShiftModifier)
            verify(badge.activeFocus, "the keyboard went to " + v.Window.activeFocusItem)
            compare(badge.Accessible.name, "1 waiting")
            verify(ringOf(badge) && ringOf(badge).visible, "no ring on the badge")
            const tip = findChild(badge, "queueTip")
            compare(tip.text, "Waiting: Meera Iyer (+91 91234 56789)")
            verify(tip.visible, "the waiting callers do not show")
            keyClick(d.key)
            verify(!tip.visible, "the key does not hide the waiting callers")
            keyClick(d.key)
            verify(tip.visible, "the key does not show the waiting callers again")
            keyClick(Qt.Key_Tab, d.before ? Qt.ShiftModifier : Qt.NoModifier)
            verify(near.activeFocus, "the keyboard went back to " + v.Window.activeFocusItem)
            verify(!tip.visible, "the waiting callers stay after the keyboard left")
        }

        // The sandbox's catalogue: seven outcomes, three with sub-dispositions.
        readonly property var sandboxOutcomes: {
            const sub = (keys) => keys.map(k => ({ "key": k, "label": k.replace(/_/g, " ") }))
            return [
                { "key": "interested", "label": "Interested", "color": "#22c55e", "icon": "check",
                  "children": sub(["demo_booked", "send_details"]) },
                { "key": "callback", "label": "Callback requested", "color": "#f59e0b", "icon": "clock",
                  "children": sub(["callback_today", "callback_this_week"]) },
                { "key": "not_interested", "label": "Not interested", "color": "#ef4444", "icon": "x",
                  "children": sub(["price_too_high", "using_competitor"]) },
                { "key": "no_answer", "label": "No answer", "color": "#94a3b8", "icon": "phone-off", "isDefault": true,
                  "children": [] },
                { "key": "wrong_number", "label": "Wrong number", "color": "#94a3b8", "icon": "phone-off", "children": [] },
                { "key": "do_not_call", "label": "Do not call", "color": "#ef4444", "icon": "phone-off", "children": [] },
                { "key": "festive_offer", "label": "Festive offer accepted", "color": "#a78bfa", "icon": "gift",
                  "children": [] }
            ]
        }
        // The wrap-up opened as the window journeys open it: a live call, ended, its summary
        // written a moment later; with the sandbox's sales script played out when asked.
        function endedView(d) {
            call.outcomes = sandboxOutcomes
            call.disposition = d.chosen || ""
            call.dispositionSub = ""
            availability.copilotEnabled = d.copilot === true
            if (d.sales) {
                call.assist.dispositionSuggestion = "interested"
                call.dataFields = [
                    { "key": "city", "type": "string", "description": "", "value": "Pune", "auto": true },
                    { "key": "loan_amount", "type": "number", "description": "", "value": "4500000", "auto": true },
                    { "key": "monthly_income", "type": "string", "description": "", "value": "1,20,000", "auto": true }
                ].concat(fields)
            }
            call.callSummary = ""
            call.state = "in-progress"
            const v = createTemporaryObject(viewComponent, host, { "width": d.w, "height": d.h })
            verify(v)
            waitForRendering(v)
            // The hang-up control has the keyboard, as after a click on it.
            hangupButton(v).forceActiveFocus(Qt.MouseFocusReason)
            call.assist.received = d.sales === true
            call.summaryLoading = true
            call.state = "completed"
            waitForRendering(v)
            call.callSummary = d.sales ? "The customer wants a home loan of about 45 lakh for a flat in Pune and found the rate "
                                         + "high; the balance-transfer option was offered and a callback agreed."
                                       : "The customer asked for the renewal quote again and agreed to a callback on Friday."
            call.summaryLoading = false
            // What the arrival set off runs a turn of the event loop later and lays the page out
            // again, which a busy machine can leave for later still: the page has come to rest on
            // the outcomes once two looks in a row find it, and Clear, at the same place.
            const page = findChild(v, "inCallScroll")
            const clear = findChild(v, "clearBtn")
            let last = ""
            tryVerify(() => {
                const now = [page.contentHeight, page.contentY, clear.mapToItem(page, 0, 0).y].join()
                const settled = now === last && v._resting && Math.abs(page.contentY - v._restY()) < 0.5
                last = now
                return settled
            }, Waits.ceiling, "the wrap-up page comes to rest on the outcomes")
            return v
        }
        function endedRows() {
            const rows = []
            for (const s of [sizes[0], sizes[1], sizes[3], sizes[4]]) {
                rows.push({ tag: s.tag + ", plain account", w: s.w, h: s.h })
                rows.push({ tag: s.tag + ", copilot", w: s.w, h: s.h, copilot: true })
                rows.push({ tag: s.tag + ", sales script", w: s.w, h: s.h, copilot: true, sales: true })
            }
            return rows
        }
        function cleanUpEnded() {
            call.assist.dispositionSuggestion = ""
            call.disposition = ""
            call.outcomes = []
        }

        // When the wrap-up opens, every outcome, the card's heading and Clear are drawn whole
        // inside every clipping area around them: nothing to scroll to inside the card.
        function test_everyOutcomeInView_data() {
            return endedRows()
        }
        function test_everyOutcomeInView(d) {
            d.chosen = "no_answer"
            const v = endedView(d)
            const shown = ["clearBtn", "noteField"].concat(sandboxOutcomes.map(o => "chip:" + o.key))
            for (const name of shown) {
                const item = findChild(v, name)
                verify(item && item.visible, name)
                compare(TabWalk.cutBy(item, v), "", name + " is cut")
            }
            cleanUpEnded()
        }

        // The page moving by itself, as its bounds change under it, keeps it resting on the
        // outcomes: only the agent's wheel, drag, scroll bar or keyboard lets go.
        function test_restSurvivesThePageMoving_data() {
            return [
                { tag: "window taller", w: 744, h: 548, change: v => { v.height += 120 } },
                { tag: "window shorter", w: 1224, h: 748, change: v => { v.height -= 150 } },
                { tag: "summary cleared", w: 744, h: 548, change: () => { call.callSummary = "" } },
                { tag: "summary cleared, short", w: 744, h: 470, change: () => { call.callSummary = "" } },
                { tag: "summary cleared, shorter", w: 744, h: 420, change: () => { call.callSummary = "" } },
                { tag: "summary cleared, shortest", w: 744, h: 380, change: () => { call.callSummary = "" } },
                { tag: "summary longer", w: 744, h: 548,
                  change: () => { call.callSummary = new Array(6).fill(call.callSummary).join(" ") } },
            ].map(r => Object.assign(r, { copilot: true, sales: true }))
        }
        function test_restSurvivesThePageMoving(d) {
            const v = endedView(d)
            const page = findChild(v, "inCallScroll")
            d.change(v)
            waitForRendering(v)
            tryVerify(() => v._resting && Math.abs(page.contentY - v._restY()) < 0.5, Waits.ceiling,
                      "the page let go of the outcomes")
            cleanUpEnded()
        }

        // The wrap-up hands the keyboard to the first outcome before the page is laid out, as a
        // busy machine can: the outcome's place from before the layout is not followed, and the
        // page comes to rest on the outcomes.
        function test_restHoldsWhenTheKeyboardComesFirst_data() {
            return [
                { tag: "card fits", w: 744, h: 548 },
                { tag: "card taller than the page", w: 744, h: 470 },
                { tag: "card much taller", w: 744, h: 420 },
            ]
        }
        function test_restHoldsWhenTheKeyboardComesFirst(d) {
            call.outcomes = sandboxOutcomes
            availability.copilotEnabled = true
            call.callSummary = ""
            call.state = "in-progress"
            const v = createTemporaryObject(viewComponent, host, { "width": d.w, "height": d.h })
            waitForRendering(v)
            hangupButton(v).forceActiveFocus(Qt.MouseFocusReason)
            call.state = "completed"
            // What the event loop would run next, before the page's layout.
            findChild(v, "chip:interested").forceActiveFocus(Qt.OtherFocusReason)
            v._showFocus()
            const page = findChild(v, "inCallScroll")
            waitForRendering(v)
            tryVerify(() => v._resting && Math.abs(page.contentY - v._restY()) < 0.5, Waits.ceiling,
                      "the page let go of the outcomes at " + page.contentY)
            cleanUpEnded()
        }

        // When the wrap-up opens, the board's add-a-field row is drawn whole. (At 800x600 the
        // outcomes, the countdown and Done leave the page no room for it under the card's.)
        function test_addFieldRowWhole_data() {
            return endedRows().filter(r => r.w > 744)
        }
        function test_addFieldRowWhole(d) {
            const v = endedView(d)
            for (const name of ["newKey", "addBtn"]) {
                const item = findChild(findChild(v, "dataCard"), name)
                verify(item && item.visible, name)
                compare(TabWalk.cutBy(item, v), "", name + " is cut")
            }
            cleanUpEnded()
        }

        // The keyboard's ring on each outcome and on each sub-outcome of the chosen one is drawn
        // whole, the last row's included.
        function test_outcomeRingsWhole_data() {
            return endedRows().filter(r => !r.copilot)
        }
        function test_outcomeRingsWhole(d) {
            d.chosen = "not_interested"
            const v = endedView(d)
            const names = sandboxOutcomes.map(o => "chip:" + o.key).concat(["sub:price_too_high", "sub:using_competitor"])
            for (const name of names) {
                const item = findChild(v, name)
                item.forceActiveFocus(Qt.TabFocusReason)
                waitForRendering(v)
                let ring = null
                for (let i = 0; i < item.children.length; ++i) {
                    if (item.children[i].innerRadius !== undefined && item.children[i].shown !== undefined)
                        ring = item.children[i]
                }
                verify(ring && ring.visible, name + " shows no ring")
                tryVerify(() => TabWalk.cutBy(ring, v) === "", Waits.ceiling, name + "'s ring is cut by " + TabWalk.cutBy(ring, v))
            }
            cleanUpEnded()
        }

        // A turn of the wheel or a drag anywhere in the wrap-up holds the countdown as a touch of
        // the form does, and still scrolls what lies under it; during the call it holds nothing.
        function test_scrollHoldsTheCountdown_data() {
            return [
                { tag: "wheel over the page", w: 744, h: 548, how: "wheel", on: "page", scrolls: true },
                { tag: "wheel over the outcomes", w: 744, h: 548, how: "wheel", on: "dispBox", scrolls: true },
                { tag: "wheel over the board", w: 1864, h: 1028, sales: true, how: "wheel", on: "bodyFlick" },
                { tag: "wheel over the countdown", w: 744, h: 548, how: "wheel", on: "wrapupBar" },
                { tag: "drag of the page", w: 744, h: 548, how: "drag", on: "page", scrolls: true },
                { tag: "drag of the page's scroll bar", w: 744, h: 548, how: "drag", on: "pageBar", scrolls: true },
                { tag: "wheel during the call", w: 744, h: 548, how: "wheel", on: "page", live: true, held: false }
            ]
        }
        function test_scrollHoldsTheCountdown(d) {
            let v
            if (d.live) {
                call.outcomes = sandboxOutcomes
                call.state = "in-progress"
                v = createTemporaryObject(viewComponent, host, { "width": d.w, "height": d.h })
                waitForRendering(v)
            } else {
                v = endedView(d)
            }
            const page = findChild(v, "inCallScroll")
            const target = d.on === "page" ? page : d.on === "pageBar" ? page.ScrollBar.vertical : findChild(v, d.on)
            verify(target && target.visible, d.on)
            // A point of the target inside the page's visible part, where it lies in the page.
            const r = target.mapToItem(v, 0, 0, target.width, target.height)
            const p = page.mapToItem(v, 0, 0, page.width, page.height)
            const inPage = d.on !== "wrapupBar"
            const top = inPage ? Math.max(r.y, p.y) : r.y
            const bottom = inPage ? Math.min(r.y + r.height, p.y + p.height) : r.y + r.height
            verify(bottom - top > 20, d.on + " is not in view")
            const x = d.on === "pageBar" ? r.x + r.width / 2 : r.x + Math.min(r.width / 2, 60)
            const y = d.on === "pageBar" ? page.mapToItem(v, 0, page.visibleArea.yPosition * page.height).y
                                           + page.visibleArea.heightRatio * page.height / 2
                                         : (top + bottom) / 2
            const before = page.contentY
            call.calls = []
            if (d.how === "wheel")
                mouseWheel(v, x, y, 0, 240)
            else
                mouseDrag(v, x, y, 0, d.on === "pageBar" ? -40 : 60)
            const held = call.calls.some(c => c.name === "holdWrapup")
            compare(held, d.held !== false, JSON.stringify(call.calls))
            if (d.scrolls)
                tryVerify(() => page.contentY < before - 0.5, Waits.ceiling, "the page did not scroll from " + before)
            cleanUpEnded()
        }

        // "Add call data" puts the cursor into an entry the agent can see: inside the board's
        // visible body and inside the page's visible part.
        function test_focusedFieldInView_data() {
            return boardRows()
        }
        function test_focusedFieldInView(d) {
            const v = wrapupView(d)
            v.focusDataEntry()
            const item = v.Window.activeFocusItem
            verify(item, "nothing has the focus")
            const body = findChild(v, "bodyFlick")
            const page = findChild(v, "inCallScroll")
            tryVerify(() => {
                const inBody = item.mapToItem(body, 0, 0)
                const inPage = item.mapToItem(page, 0, 0)
                return inBody.y >= -0.5 && inBody.y + item.height <= body.height + 0.5
                    && inPage.y >= -0.5 && inPage.y + item.height <= page.height + 0.5
            }, Waits.ceiling, "the focused entry is out of view")
        }
    }
}

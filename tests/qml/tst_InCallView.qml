// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Layouts
import QtTest
import OrvixDialer
import "support/Waits.js" as Waits
import "support/TabWalk.js" as TabWalk
import "support/InCallFixture.js" as InCallFixture

// The in-call screen's frame and header card: which sections show in each call state, layout
// mode and account, where the column sits, what the header says, and that a masked agent sees
// no full number in it.
Item {
    id: host
    width: 1300
    height: 900

    Component {
        id: viewComponent
        InCallView {}
    }
    Component {
        id: pageHostComponent
        PageHost {
            width: 900
            height: 700
            loggedIn: true
            loading: false
            accessChecked: true
            dialerAccess: true
            canDial: true
        }
    }

    TestCase {
        id: testCase
        name: "InCallView"
        when: windowShown

        // Every section the frame shows or hides by its rules.
        readonly property var sections: [
            "headerCard", "simpleCallBar", "endBanner", "preCallBrief", "summaryCard", "copilotCard",
            "copilotBoardNarrow", "assistPanelNarrow", "transcriptCardNarrow", "dataCard", "sideColumn",
            "transcriptColumn", "copilotBoardWide", "assistPanelWide", "callBarBottom", "callBarMiddle",
            "dispBox", "wrapupBar"
        ]
        readonly property string number: "+919876543210"

        function init() {
            InCallFixture.reset(testCase.number)
        }

        function makeView(w) {
            const v = createTemporaryObject(viewComponent, host, { "width": w, "height": host.height })
            verify(v)
            return v
        }
        function section(v, name) {
            const s = findChild(v, name)
            verify(s, "no section " + name)
            return s
        }
        function shownSections(v) {
            return sections.filter(n => section(v, n).visible)
        }

        // Live, held, merging, ended by each cause, wrap-up counting and held, error; narrow,
        // wide and simple; with and without transcript, Live Copilot and call assist.
        function test_whatShows_data() {
            const live = { "state": "in-progress", "backendStatus": "in-progress", "durationSec": 75 }
            const ended = (bs, reason) => ({ "state": "completed", "backendStatus": bs, "endReason": reason, "durationSec": 75 })
            const endSections = ["headerCard", "endBanner", "dataCard", "callBarBottom", "dispBox", "wrapupBar"]
            const simpleEnd = ["simpleCallBar", "endBanner", "dataCard", "dispBox", "wrapupBar"]
            return [
                { tag: "connecting, narrow", w: 700, call: { "state": "connecting" }, brief: true,
                  status: "Connecting…", shows: ["copilotCard", "headerCard", "preCallBrief", "dataCard", "callBarBottom"] },
                { tag: "connecting, simple", w: 1200, call: { "state": "connecting" }, brief: true,
                  shows: ["copilotCard", "simpleCallBar", "dataCard", "sideColumn"] },
                { tag: "connecting, no brief", w: 700, call: { "state": "connecting" },
                  status: "Connecting…", shows: ["copilotCard", "headerCard", "dataCard", "callBarBottom"] },
                { tag: "ringing, narrow, transcript", w: 700, call: { "state": "ringing" }, brief: true, account: { "transcript": true },
                  status: "Ringing…", shows: ["copilotCard", "headerCard", "preCallBrief", "transcriptCardNarrow", "dataCard", "callBarBottom"] },
                { tag: "ringing, wide, transcript", w: 1200, call: { "state": "ringing" }, brief: true, account: { "transcript": true },
                  status: "Ringing…", shows: ["copilotCard", "headerCard", "preCallBrief", "dataCard", "transcriptColumn", "callBarMiddle"] },
                { tag: "ringing, narrow, copilot", w: 700, call: { "state": "ringing" }, account: { "copilot": true },
                  status: "Ringing…", shows: ["headerCard", "copilotBoardNarrow", "dataCard", "callBarBottom"] },
                { tag: "ringing, assist before the answer", w: 700, call: { "state": "ringing" }, account: { "copilot": true },
                  assist: { "received": true }, status: "Ringing…", shows: ["headerCard", "assistPanelNarrow", "dataCard", "callBarBottom"] },
                { tag: "in progress, narrow", w: 700, call: live, brief: true,
                  status: "01:15", shows: ["copilotCard", "headerCard", "dataCard", "callBarBottom"] },
                { tag: "in progress, narrow, copilot", w: 700, call: live, account: { "copilot": true },
                  status: "01:15", shows: ["headerCard", "copilotBoardNarrow", "dataCard", "callBarBottom"] },
                { tag: "in progress, wide, copilot", w: 1200, call: live, account: { "copilot": true },
                  status: "01:15", shows: ["headerCard", "dataCard", "copilotBoardWide", "callBarBottom"] },
                { tag: "in progress, wide, copilot, assist", w: 1200, call: live, account: { "copilot": true }, assist: { "received": true },
                  status: "01:15", shows: ["headerCard", "dataCard", "assistPanelWide", "callBarBottom"] },
                { tag: "in progress, wide, all features", w: 1200, call: live, account: { "copilot": true, "transcript": true },
                  status: "01:15", shows: ["headerCard", "dataCard", "transcriptColumn", "callBarMiddle", "copilotBoardWide"] },
                { tag: "in progress, simple, assist arrived: the bar stays on top", w: 1200, call: live, assist: { "received": true },
                  shows: ["simpleCallBar", "copilotCard", "dataCard", "assistPanelWide"] },
                { tag: "in progress, simple, contact", w: 1200, call: Object.assign({ "hasProspect": true }, live),
                  shows: ["copilotCard", "simpleCallBar", "dataCard", "sideColumn"] },
                { tag: "in progress, simple, brief stays", w: 1200, call: live, brief: true,
                  shows: ["copilotCard", "simpleCallBar", "dataCard", "sideColumn"] },
                { tag: "in progress, simple, record not read", w: 1200, call: Object.assign({ "prospectError": "x" }, live),
                  shows: ["copilotCard", "simpleCallBar", "dataCard", "sideColumn"] },
                { tag: "in progress, simple, nothing on the side", w: 1200, call: live,
                  shows: ["copilotCard", "simpleCallBar", "dataCard"] },
                { tag: "in progress, suggestion strip", w: 700, call: Object.assign({ "suggestion": "Ask about the quote" }, live),
                  status: "01:15", shows: ["headerCard", "copilotCard", "dataCard", "callBarBottom"] },
                { tag: "in progress, suggestion streaming", w: 1200, call: Object.assign({ "suggestionPending": true }, live),
                  shows: ["simpleCallBar", "copilotCard", "dataCard"] },
                { tag: "in progress, suggestion on the board instead", w: 700, call: Object.assign({ "suggestion": "Ask" }, live),
                  account: { "copilot": true }, status: "01:15", shows: ["headerCard", "copilotBoardNarrow", "dataCard", "callBarBottom"] },
                { tag: "held, narrow", w: 700, call: Object.assign({ "othersHeld": true }, live),
                  status: "01:15", shows: ["copilotCard", "headerCard", "dataCard", "callBarBottom"] },
                { tag: "held, wide, transcript", w: 1200, call: Object.assign({ "othersHeld": true }, live), account: { "transcript": true },
                  status: "01:15", shows: ["copilotCard", "headerCard", "dataCard", "transcriptColumn", "callBarMiddle"] },
                { tag: "held, simple", w: 1200, call: Object.assign({ "othersHeld": true }, live),
                  shows: ["copilotCard", "simpleCallBar", "dataCard"] },
                { tag: "merging, narrow, transcript", w: 700, call: Object.assign({ "merging": true }, live), account: { "transcript": true },
                  status: "01:15", shows: ["copilotCard", "headerCard", "transcriptCardNarrow", "dataCard", "callBarBottom"] },
                { tag: "merging, wide, copilot", w: 1200, call: Object.assign({ "merging": true }, live), account: { "copilot": true },
                  status: "01:15", shows: ["headerCard", "dataCard", "copilotBoardWide", "callBarBottom"] },
                { tag: "ended, completed, narrow", w: 700, call: ended("completed", "Completed"), brief: true,
                  account: { "transcript": true, "copilot": true }, assist: { "received": true }, status: "Completed", shows: endSections },
                { tag: "ended, customer, wide, transcript", w: 1200, call: ended("customer-disconnected", "Customer disconnected"),
                  account: { "transcript": true }, status: "Customer disconnected", shows: endSections },
                { tag: "ended, connection lost, narrow", w: 700, call: ended("connection-lost", "Call ended — connection lost"),
                  status: "Connection lost", shows: endSections },
                { tag: "ended, no answer, wide, copilot", w: 1200, call: ended("no-answer", "No answer"), account: { "copilot": true },
                  status: "No answer", shows: endSections },
                { tag: "ended, failed, narrow", w: 700, call: ended("failed", "Call failed"),
                  status: "Failed", shows: endSections },
                { tag: "ended, busy, narrow", w: 700, call: ended("busy", "Busy"),
                  status: "Busy", shows: endSections },
                { tag: "ended, no reason yet", w: 700, call: ended("", ""),
                  status: "Ended", shows: ["headerCard", "dataCard", "callBarBottom", "dispBox", "wrapupBar"] },
                { tag: "ended, summary loading", w: 700, call: Object.assign({ "summaryLoading": true }, ended("completed", "Completed")),
                  assist: { "received": true, "enabled": true }, status: "Completed",
                  shows: ["headerCard", "endBanner", "summaryCard", "dataCard", "callBarBottom", "dispBox", "wrapupBar"] },
                { tag: "ended, summary written, simple", w: 1200, call: Object.assign({ "callSummary": "Wants a quote." }, ended("completed", "Completed")),
                  assist: { "received": true, "enabled": true },
                  shows: ["simpleCallBar", "endBanner", "summaryCard", "dataCard", "dispBox", "wrapupBar"] },
                { tag: "ended, summary, assist off since the end", w: 700, call: Object.assign({ "callSummary": "Wants a quote." }, ended("completed", "Completed")),
                  status: "Completed", shows: endSections.concat(["summaryCard"]) },
                { tag: "ended, a stale suggestion goes", w: 700, call: Object.assign({ "suggestion": "Offer the callback" }, ended("completed", "Completed")),
                  status: "Completed", shows: endSections },
                { tag: "ended, simple, contact", w: 1200, call: Object.assign({ "hasProspect": true }, ended("completed", "Completed")),
                  shows: simpleEnd.concat(["sideColumn"]) },
                { tag: "wrap-up counting, narrow", w: 700, call: Object.assign({ "wrapupRemaining": 12 }, ended("completed", "Completed")),
                  status: "Completed", shows: endSections },
                { tag: "wrap-up counting, wide", w: 1200, call: Object.assign({ "wrapupRemaining": 12 }, ended("completed", "Completed")),
                  account: { "transcript": true }, status: "Completed", shows: endSections },
                { tag: "wrap-up counting, simple", w: 1200, call: Object.assign({ "wrapupRemaining": 12 }, ended("completed", "Completed")),
                  shows: simpleEnd },
                { tag: "wrap-up held, narrow", w: 700, call: Object.assign({ "wrapupHeld": true, "wrapupRemaining": 9 }, ended("completed", "Completed")),
                  status: "Completed", shows: endSections },
                { tag: "wrap-up held, wide", w: 1200, call: Object.assign({ "wrapupHeld": true, "wrapupRemaining": 9 }, ended("completed", "Completed")),
                  account: { "copilot": true }, status: "Completed", shows: endSections },
                { tag: "wrap-up held, simple", w: 1200, call: Object.assign({ "wrapupHeld": true, "wrapupRemaining": 9 }, ended("completed", "Completed")),
                  brief: true, shows: simpleEnd.concat(["sideColumn"]) },
                { tag: "error, narrow", w: 700, call: { "state": "error" }, brief: true,
                  status: "Error", shows: ["headerCard", "dataCard", "callBarBottom"] },
                { tag: "error, simple", w: 1200, call: { "state": "error" },
                  shows: ["simpleCallBar", "dataCard"] }
            ]
        }
        function test_whatShows(d) {
            InCallFixture.serve(d)
            const v = makeView(d.w)
            compare(shownSections(v).sort().join(" "), d.shows.slice().sort().join(" "))
            if (d.status !== undefined)
                compare(findChild(v, "headerStatus").text, d.status)
        }

        // The customer's earlier outcome in the brief reads as the label of the call's own outcomes
        // (its owner's), not of the account worked in: before the answer and beside the board.
        function test_briefLabelsWithTheCallsOutcomes_data() {
            return [
                { tag: "ringing", w: 700, state: "ringing", brief: "preCallBrief" },
                { tag: "wrap-up, simple", w: 1200, state: "completed", brief: "sideBrief" }
            ]
        }
        function test_briefLabelsWithTheCallsOutcomes(d) {
            InCallFixture.serve({ "call": { "state": d.state } })
            dialer.brief = { "phone": "9876543210", "loading": false,
                             "calls": [{ "id": "c0", "at": new Date().toISOString(), "status": "completed",
                                         "disposition": "callback" }] }
            dialer.dispositions = [{ "key": "callback", "label": "Callback later" }]
            call.outcomes = [{ "key": "callback", "label": "Ring back Friday" }]
            const v = makeView(d.w)
            const brief = findChild(v, d.brief)
            verify(brief && brief.visible, d.brief + " is not shown")
            const header = findChild(brief, "briefHeader").text
            verify(header.indexOf("Ring back Friday") >= 0, header)
        }

        // A record that could not be read says so where the record shows (beside the board in the
        // simple layout, on the board otherwise), with Try again; never as a customer without one.
        function test_recordNotRead_data() {
            return [
                { tag: "simple", w: 1200, where: "sideRecordFailed", other: "recordFailed" },
                { tag: "narrow", w: 700, where: "recordFailed", other: "sideRecordFailed" }
            ]
        }
        function test_recordNotRead(d) {
            InCallFixture.serve({ "call": { "state": "in-progress", "backendStatus": "in-progress",
                                            "prospectError": "The server's reply has no \"orvix_prospects\"." } })
            const v = makeView(d.w)
            waitForRendering(v)
            const strip = findChild(v, d.where)
            verify(strip.visible)
            compare(findChild(strip, "errorText").text, "This customer's record could not be read.")
            verify(!findChild(v, d.other).visible)
            mouseClick(findChild(strip, "retryButton"))
            compare(call.calls.filter(c => c.name === "retryProspect").length, 1)
            verify(strip.visible)
            call.prospectError = ""
            call.prospectRetrying = false
            verify(!strip.visible)
        }

        // Earlier calls that could not be read are read again by the call, in the account that
        // owns it, not by the dialer in the account worked in.
        function test_briefNotRead_data() {
            return [
                { tag: "connecting, narrow", w: 700, where: "preCallBrief" },
                { tag: "in progress, simple", w: 1200, where: "sideBrief",
                  call: { "state": "in-progress", "backendStatus": "in-progress" } }
            ]
        }
        function test_briefNotRead(d) {
            InCallFixture.serve({ "call": d.call || { "state": "connecting" } })
            dialer.brief = { "phone": "9876543210", "loading": false, "calls": [] }
            dialer.briefFailed = true
            const v = makeView(d.w)
            waitForRendering(v)
            const strip = findChild(findChild(v, d.where), "briefFailed")
            verify(strip.visible, "the brief's failure is not shown")
            dialer.calls = []
            mouseClick(findChild(strip, "retryButton"))
            compare(call.calls.filter(c => c.name === "retryBrief").length, 1)
            compare(dialer.calls.filter(c => c.name === "requestBrief").length, 0)
        }

        // The 980-pixel threshold and the column's place.
        function test_column_data() {
            return [
                { tag: "300", w: 300, col: 244, mode: "narrow" },
                { tag: "700", w: 700, col: 644, mode: "narrow" },
                { tag: "980", w: 980, col: 780, mode: "narrow" },
                { tag: "981", w: 981, col: 925, mode: "wide" },
                { tag: "1300", w: 1300, col: 1244, mode: "wide" }
            ]
        }
        function test_column(d) {
            availability.liveTranscriptEnabled = true
            call.state = "in-progress"
            const v = makeView(d.w)
            waitForRendering(v)
            const col = findChild(v, "inCallColumn")
            compare(col.width, d.col)
            const at = col.mapToItem(v, 0, 0)
            compare(at.x, (d.w - d.col) / 2)
            compare(at.y, 22)
            // A bar at the bottom is pinned under the page, a page gap below the column.
            const bar = section(v, "callBarBottom")
            if (bar.visible) {
                const b = bar.mapToItem(v, 0, 0)
                compare(b.y + bar.height, v.height - 22)
                compare(col.height, b.y - 44)
            } else {
                compare(col.height, v.height - 44)
            }
            verify(!findChild(v, "inCallScroll").interactive)
            const wide = d.mode === "wide"
            compare(v.wide, wide)
            compare(section(v, "transcriptCardNarrow").visible, !wide)
            compare(section(v, "callBarBottom").visible, !wide)
            compare(section(v, "transcriptColumn").visible, wide)
            compare(section(v, "callBarMiddle").visible, wide)
            const row = findChild(v, "panelRow")
            for (let i = 0; i < row.children.length; ++i) {
                const c = row.children[i]
                if (c.visible)
                    verify(c.x >= 0 && c.x + c.width <= row.width + 0.5, c.objectName + " runs past the row")
            }
        }

        // A resize and an arriving snapshot switch the mode mid-call; the wrap-up drops the
        // transcript column and brings the bar down.
        function test_modeChangesDuringTheCall() {
            call.state = "in-progress"
            const v = makeView(1200)
            verify(v.simpleLayout)
            call.assist.received = true
            verify(!v.simpleLayout)
            verify(section(v, "assistPanelWide").visible)
            v.width = 980
            verify(section(v, "assistPanelNarrow").visible)
            verify(!section(v, "assistPanelWide").visible)
            v.width = 1200
            call.state = "completed"
            verify(v.simpleLayout, "the wrap-up of a plain account is simple")
            verify(!section(v, "assistPanelWide").visible)
            verify(section(v, "simpleCallBar").visible)
            compare(v.wideDataPanel.showProspect, false)
        }

        // The account's features read again mid-call lay the page out anew. Resting on the part
        // that would move (the board), the change waits, said above the page, until the pointer
        // moves or a key is pressed; the transcript waits on the header too, where its language
        // picker comes. Off the page, or Live Copilot with the pointer on the header, it comes at
        // once. The wrap-up keeps the layout the call ended with, wherever the pointer is.
        function test_featuresMidCall_data() {
            return [
                { tag: "Live Copilot comes, pointer off the page", change: "copilot", at: "", waits: false },
                { tag: "Live Copilot comes, pointer on the header", change: "copilot", at: "headerCard", waits: false },
                { tag: "Live Copilot comes, pointer on the board, then moves", change: "copilot", at: "dataCard",
                  waits: true, release: "move" },
                { tag: "transcript comes, pointer on the board, then a key", change: "transcript", at: "dataCard",
                  waits: true, release: "key" },
                { tag: "transcript comes, pointer on the header, then moves", change: "transcript", at: "headerCard",
                  waits: true, release: "move" },
                { tag: "Live Copilot comes in the wrap-up", change: "copilot", at: "", ended: true, waits: true }
            ]
        }
        function test_featuresMidCall(d) {
            mouseMove(host, host.width - 2, host.height - 2) // off the page
            call.state = d.ended ? "completed" : "in-progress"
            // The header shows before and after: the other feature is on.
            availability.liveTranscriptEnabled = d.change !== "transcript"
            availability.copilotEnabled = d.change !== "copilot"
            const v = makeView(1200)
            waitForRendering(v)
            const on = () => d.change === "copilot" ? v.copilotOn : v.transcriptOn
            verify(!on())
            const card = section(v, "dataCard")
            const cue = findChild(v, "layoutWaitCue")
            verify(cue)
            let at = Qt.point(host.width - 2, host.height - 2)
            if (d.at !== "") {
                const s = section(v, d.at)
                at = s.mapToItem(host, s.width / 2, s.height / 2)
                mouseMove(host, at.x, at.y)
            }
            waitForRendering(v)
            const before = card.mapToItem(host, 0, 0)
            const width = card.width
            if (d.change === "copilot")
                availability.copilotEnabled = true
            else
                availability.liveTranscriptEnabled = true
            if (!d.waits) {
                verify(on(), "the new features waited for a pointer resting elsewhere")
                compare(cue.count, 0)
                return
            }
            waitForRendering(v)
            verify(!on(), "the layout changed under the resting pointer")
            const after = card.mapToItem(host, 0, 0)
            compare(Qt.point(after.x, after.y), Qt.point(before.x, before.y))
            compare(card.width, width)
            compare(cue.count, d.ended ? 0 : 1)
            if (d.ended)
                return
            if (d.release === "key")
                keyClick(Qt.Key_Shift)
            else
                mouseMove(host, at.x + 3, at.y + 3)
            tryVerify(on, Waits.ceiling, "the new features still wait once the pointer moved or a key was pressed")
            compare(cue.count, 0)
        }

        // When a call ends, its outcome, countdown and Done are in view without scrolling at
        // every window size the agent may use (the page is the window less the top bar and the
        // rail): the countdown and Done under the page, the outcomes in the page's visible part,
        // and the call's sections scroll above them without running under them.
        function test_wrapupInViewAtEverySize_data() {
            return [
                { tag: "800x600", w: 744, h: 548 },
                { tag: "1024x700", w: 968, h: 648 },
                { tag: "1100x720", w: 1044, h: 668 },
                { tag: "1280x800", w: 1224, h: 748 },
                { tag: "1920x1080", w: 1864, h: 1028 }
            ]
        }
        function test_wrapupInViewAtEverySize(d) {
            availability.copilotChecked = true
            availability.copilotEnabled = true
            call.assist.received = true
            call.assist.enabled = true
            call.state = "completed"
            call.endReason = "customer-ended"
            call.callSummary = "The customer asked for the renewal quote again and agreed to a callback on Friday."
            call.suggestion = "Offer the annual plan"
            const v = createTemporaryObject(viewComponent, host, { "width": d.w, "height": d.h })
            waitForRendering(v)
            const flick = findChild(v, "inCallScroll")
            const bar = findChild(v, "wrapupBar")
            verify(bar.visible)
            const barTop = bar.mapToItem(v, 0, 0).y
            verify(barTop >= flick.y + flick.height, "the wrap-up bar lies under the scrolling sections")
            verify(barTop + bar.height <= v.height + 0.5, "the wrap-up bar runs past the bottom edge")
            const card = findChild(v, "dispBox")
            verify(card.visible)
            const cardTop = card.mapToItem(flick, 0, 0).y
            verify(cardTop >= -0.5 && cardTop + card.height <= flick.height + 0.5,
                   "the outcomes lie at " + cardTop + "–" + (cardTop + card.height) + " in a page " + flick.height + " high")
            verify(flick.height >= 120, "the call's sections keep room to scroll in")
            // The sections above can all be scrolled into view.
            flick.flick(0, 20000)
            tryVerify(() => !flick.moving && flick.contentY === 0, Waits.ceiling, "the page did not scroll to its top")
            const header = findChild(v, "headerCard")
            verify(header.mapToItem(flick, 0, 0).y >= -0.5)
        }

        // Hanging up hands the keyboard to the wrap-up with its ring shown (the End button it was
        // on is gone): the first outcome, or Done when the account has none. A field the agent
        // is typing in keeps it.
        function test_keyboardAfterHangUp_data() {
            return [
                { tag: "bar at the bottom", account: { copilot: true }, w: 1044, outcomes: true, from: "endBtn",
                  to: "chip:interested" },
                { tag: "bar under the transcript", account: { transcript: true }, w: 1044, outcomes: true,
                  from: "endBtn", to: "chip:interested" },
                { tag: "bar on top", account: {}, w: 1044, outcomes: true, from: "topEndBtn", to: "chip:interested" },
                { tag: "800x600, no outcomes", account: {}, w: 744, outcomes: false, from: "endBtn", to: "doneBtn" },
                { tag: "typing in the board", account: { copilot: true }, w: 1044, outcomes: true, from: "newKey",
                  to: "newKey" },
            ]
        }
        function test_keyboardAfterHangUp(d) {
            call.outcomes = d.outcomes ? [{ "key": "interested", "label": "Interested" },
                                                { "key": "no_answer", "label": "No answer" }] : []
            InCallFixture.serve({ call: { "state": "in-progress" }, account: d.account })
            const v = createTemporaryObject(viewComponent, host, { "width": d.w, "height": 548 })
            waitForRendering(v)
            const from = TabWalk.shownChild(v, d.from)
            verify(from, d.from)
            from.forceActiveFocus(Qt.TabFocusReason)
            verify(from.activeFocus)
            call.state = "completed"
            const to = d.to === d.from ? from : findChild(v, d.to)
            verify(to, d.to)
            tryVerify(() => to.activeFocus, Waits.ceiling, "the keyboard is on " + v.Window.activeFocusItem)
            if (d.to === d.from)
                return
            // From there, each Tab lands on a named stop that shows it has the keyboard.
            for (let i = 0; i <= 2; ++i) {
                const f = v.Window.activeFocusItem
                verify(f.Accessible.name !== "", "Tab " + i + " lands on an unnamed " + f)
                if (!(f instanceof TextInput)) {
                    const ring = TabWalk.ringOf(f)
                    verify(ring && ring.visible, "Tab " + i + " lands on " + f + " without a ring")
                }
                keyClick(Qt.Key_Tab)
            }
        }

        // With the header card, Tab reads the page top down: the header's controls, then the
        // board, then the call bar.
        function test_tabOrderWithHeaderCard_data() {
            return [
                { tag: "bar under the transcript", account: { transcript: true }, w: 1044,
                  order: ["queueBadge", "languagePicker", "dataCard", "callBarMiddle"] },
                { tag: "narrow, transcript", account: { transcript: true }, w: 744,
                  order: ["queueBadge", "languagePicker", "dataCard", "callBarBottom"] },
                { tag: "bar at the bottom", account: { copilot: true }, w: 1044,
                  order: ["queueBadge", "dataCard", "callBarBottom"] },
            ]
        }
        function test_tabOrderWithHeaderCard(d) {
            InCallFixture.serve({ call: { "state": "in-progress" }, account: d.account })
            incoming.incomingCalls = [{ "callId": "q1", "number": "+919812345678", "name": "", "queuedAt": Date.now() }]
            const v = createTemporaryObject(viewComponent, host, { "width": d.w, "height": 668 })
            waitForRendering(v)
            verify(section(v, "headerCard").visible)
            // The section of the view each Tab stop lies in, in the order Tab reaches them.
            const seen = []
            let it = v
            for (let i = 0; i < 40; ++i) {
                it = it.nextItemInFocusChain(true)
                if (!it || it === v)
                    break
                let zone = ""
                for (let p = it; p && p !== v; p = p.parent) {
                    if (d.order.indexOf(p.objectName) >= 0) {
                        zone = p.objectName
                        break
                    }
                }
                if (zone !== "" && seen[seen.length - 1] !== zone)
                    seen.push(zone)
                if (seen.length > d.order.length)
                    break
            }
            compare(seen.slice(0, d.order.length), d.order)
        }

        function test_header_data() {
            return [
                { tag: "connecting", call: { "state": "connecting" }, ring: true, ringColor: "amber", live: false, color: "textDim" },
                { tag: "ringing", call: { "state": "ringing" }, ring: true, ringColor: "amber", live: false, color: "amber" },
                { tag: "ringing, backend answered", call: { "state": "ringing", "backendStatus": "in-progress" },
                  ring: true, ringColor: "amber", live: false, color: "brandLight" },
                { tag: "in progress", call: { "state": "in-progress", "mediaPath": "WebRTC · direct" },
                  ring: true, ringColor: "brandDark", live: true, path: true, color: "brandLight" },
                { tag: "in progress, path unknown", call: { "state": "in-progress" },
                  ring: true, ringColor: "brandDark", live: true, path: false, color: "brandLight" },
                { tag: "completed", call: { "state": "completed", "backendStatus": "completed", "mediaPath": "WebSocket" },
                  ring: false, live: false, color: "textDim" },
                { tag: "error", call: { "state": "error" }, ring: false, live: false, color: "textDim" }
            ]
        }
        function test_header(d) {
            InCallFixture.serve(d)
            availability.copilotEnabled = true // keeps the header on a wide window
            const v = makeView(700)
            waitForRendering(v)
            v.width = 1200
            const card = section(v, "headerCard")
            verify(card.visible)
            compare(findChild(card, "pulseRing").visible, d.ring)
            if (d.ring)
                compare(String(findChild(card, "pulseRing").color), String(Theme[d.ringColor]))
            compare(findChild(card, "liveMarker").visible, d.live)
            compare(findChild(card, "headerMeter").visible, d.live)
            // The path's slot stays while the path is unknown (so it coming moves nothing), empty.
            const path = findChild(card, "mediaPath")
            compare(path.visible && path.text !== "", d.path === true)
            compare(path.visible, d.live)
            compare(String(v.statusColor()), String(Theme[d.color]))
            compare(findChild(card, "headerTitle").text, "+91 98765 43210")
            compare(findChild(card, "headerAgent").text, "Renewals coach")
            waitForRendering(v)
            const agent = findChild(card, "headerAgent")
            verify(!agent.truncated, "agent cut to " + agent.width + " of " + agent.implicitWidth)
        }

        // No number: the agent's name titles the card; no agent: the status starts the row. The
        // number is written as every page writes it, and masked after that.
        function test_headerNames_data() {
            return [
                { tag: "no number", number: "", agent: "Incoming call", title: "Incoming call", dot: true },
                { tag: "no agent", number: "9876543210", agent: "", title: "+91 98765 43210", dot: false },
                { tag: "stored with its country code", number: "+919876543210", agent: "Renewals",
                  title: "+91 98765 43210", dot: true },
                { tag: "masked", masked: true, number: "9876543210", agent: "Renewals",
                  title: "+91 XXX-XXX-XXXX", dot: true },
                { tag: "masked, stored with its country code", masked: true, number: "+919876543210", agent: "",
                  title: "+91 XXX-XXX-XXXX", dot: false },
                { tag: "abroad", number: "+44 20 7946 0958", agent: "", title: "+442079460958", dot: false },
                { tag: "neither", number: "", agent: "", title: "", dot: false }
            ]
        }
        function test_headerNames(d) {
            dialerPerms.masked = d.masked === true
            call.state = "ringing"
            call.number = d.number
            call.agentName = d.agent
            const v = makeView(700)
            const card = section(v, "headerCard")
            compare(findChild(card, "headerTitle").text, d.title)
            compare(findChild(card, "headerAgent").text, d.agent)
            compare(findChild(card, "headerDot").visible, d.dot)
            if (d.agent === "")
                compare(findChild(card, "headerStatus").x, 8)
        }

        // Long names elide and nothing in the card runs past it at the narrowest page.
        function test_headerFitsNarrowPage() {
            call.state = "in-progress"
            call.number = "+91 98765 43210 98765 43210 98765 43210"
            call.agentName = "A very long agent name that would not fit a narrow window at all"
            call.mediaPath = "WebRTC · line · relay"
            const v = makeView(300)
            waitForRendering(v)
            const card = section(v, "headerCard")
            const title = findChild(card, "headerTitle")
            verify(title.truncated, "the long number elides: " + title.width + " of " + title.implicitWidth + " in " + card.width)
            verify(title.width < title.implicitWidth)
            const status = findChild(card, "headerStatus")
            const p = status.mapToItem(card, status.width, 0)
            verify(p.x <= card.width, "status at " + p.x + " past " + card.width)
        }

        // The number stays whole on a live call from the smallest window up: the media figures
        // give way first. Widths are the page's at 800, 1024 and 1280 wide windows.
        function test_headerKeepsTheNumber_data() {
            return [
                { tag: "744, transcript", w: 744, transcript: true },
                { tag: "744", w: 744, transcript: false },
                { tag: "968, transcript", w: 968, transcript: true },
                { tag: "1224, transcript", w: 1224, transcript: true, all: true }
            ]
        }
        function test_headerKeepsTheNumber(d) {
            InCallFixture.serve({ call: { "state": "in-progress", "backendStatus": "in-progress", "mediaPath": "WebRTC · direct",
                            "number": "+91 98765 43210" },
                    account: { "transcript": d.transcript, "copilot": true } })
            const v = makeView(d.w)
            waitForRendering(v)
            const card = section(v, "headerCard")
            verify(card.visible)
            const title = findChild(card, "headerTitle")
            tryVerify(() => title.text !== "" && !title.truncated, Waits.ceiling,
                      "number cut to " + title.width + " of " + title.implicitWidth + " in " + card.width)
            compare(findChild(card, "languagePicker").visible, d.transcript)
            if (d.all) {
                verify(findChild(card, "headerMeter").visible)
                verify(findChild(card, "mediaPath").visible)
            }
        }

        function test_queueBadge_data() {
            const a = { "callId": "a", "number": "9123456789", "name": "" }
            const b = { "callId": "b", "number": "9000011111", "name": "Meera Iyer" }
            const c = { "callId": "c", "number": "+919000022222", "name": "919000022222" }
            return [
                { tag: "none", rows: [], shown: false },
                { tag: "one", rows: [a], shown: true, label: "1 waiting", tip: "Waiting: +91 91234 56789" },
                { tag: "two", rows: [a, b], shown: true, label: "2 in queue",
                  tip: "Waiting: +91 91234 56789, Meera Iyer (+91 90000 11111)" },
                { tag: "name is the number again", rows: [c], shown: true, label: "1 waiting",
                  tip: "Waiting: +91 90000 22222" },
                { tag: "masked", masked: true, rows: [a, b, c], shown: true, label: "3 in queue",
                  tip: "Waiting: +91 XXX-XXX-XXXX, Meera Iyer (+91 XXX-XXX-XXXX), +91 XXX-XXX-XXXX" }
            ]
        }
        function test_queueBadge(d) {
            dialerPerms.masked = d.masked === true
            call.state = "in-progress"
            const v = makeView(700)
            incoming.incomingCalls = d.rows
            const badge = findChild(section(v, "headerCard"), "queueBadge")
            compare(badge.visible, d.shown)
            if (!d.shown)
                return
            compare(findChild(badge, "queueLabel").text, d.label)
            // The queue as the service gives it, a list from C++, names each caller.
            compare(badge.tooltipText, d.tip)
            compare(badge.Accessible.description, d.tip)
            compare(badge.width, badge.implicitWidth)
            // The list follows the queue.
            incoming.incomingCalls = []
            verify(!badge.visible)
        }

        // The badge's pulse dims its tint, never its words: they keep their contrast.
        function test_queueBadgeWordsStayWhole() {
            call.state = "in-progress"
            const v = makeView(700)
            incoming.incomingCalls = [{ "callId": "a", "number": "9123456789", "name": "" }]
            const badge = findChild(section(v, "headerCard"), "queueBadge")
            const label = findChild(badge, "queueLabel")
            const shown = item => {
                let o = 1
                for (let p = item; p && p !== v; p = p.parent)
                    o *= p.opacity
                return o
            }
            const dims = item => {
                if (item.opacity < 0.9)
                    return true
                for (let i = 0; i < item.children.length; ++i)
                    if (dims(item.children[i]))
                        return true
                return false
            }
            let lowest = 1
            tryVerify(() => {
                lowest = Math.min(lowest, shown(label))
                return dims(badge)
            }, Waits.ceiling, "the badge does not pulse")
            lowest = Math.min(lowest, shown(label))
            compare(lowest, 1)
        }

        // Every text and accessible name of the header card, the badge's tooltip included.
        function headerTexts(item, out) {
            if (item.text !== undefined && typeof item.text === "string")
                out.push(item.text)
            if (item.Accessible && item.Accessible.name)
                out.push(item.Accessible.name)
            if (item.Accessible && item.Accessible.description)
                out.push(item.Accessible.description)
            if (item.tooltipText !== undefined)
                out.push(item.tooltipText)
            for (let i = 0; i < item.children.length; ++i)
                headerTexts(item.children[i], out)
            return out
        }
        // Seven digits or more in one run, blanks, dots, dashes and brackets between them ignored.
        function hasFullNumber(s) {
            const runs = String(s).match(/[0-9][0-9 .()+-]*[0-9]/g) || []
            return runs.some(r => r.replace(/[^0-9]/g, "").length >= 7)
        }

        function test_maskedHeader_data() {
            return [
                { tag: "may see numbers", masked: false, number: "+919876543210", agent: "Renewals coach" },
                { tag: "masked", masked: true, number: "+919876543210", agent: "Renewals coach" },
                { tag: "may see numbers, number as agent", masked: false, number: "", agent: "Caller 98765 43210" },
                { tag: "masked, number as agent", masked: true, number: "", agent: "Caller 98765 43210" }
            ]
        }
        function test_maskedHeader(d) {
            dialerPerms.masked = d.masked
            call.state = "in-progress"
            call.number = d.number
            call.agentName = d.agent
            incoming.incomingCalls = [{ "callId": "a", "number": "9123456789", "name": "" },
                                      { "callId": "b", "number": "9000011111", "name": "+91 90000 22222" }]
            availability.copilotEnabled = true
            const v = makeView(1200)
            const texts = headerTexts(section(v, "headerCard"), [])
            const full = texts.filter(hasFullNumber)
            // Unmasked, the numbers are there to be found: the walk sees them.
            if (d.masked)
                compare(full, [])
            else
                verify(full.length >= 3, "found " + JSON.stringify(full))
        }

        // The transcription language can be switched from the header while the transcript runs:
        // shown from the first ring so it does not appear under the pointer, live once answered.
        function test_languagePicker_data() {
            return [
                { tag: "ringing, narrow", w: 700, state: "ringing", transcript: true, shown: true, live: false },
                { tag: "live, narrow", w: 700, state: "in-progress", transcript: true, shown: true, live: true },
                { tag: "live, wide", w: 1200, state: "in-progress", transcript: true, shown: true, live: true },
                { tag: "live, no transcript", w: 700, state: "in-progress", transcript: false, shown: false },
                { tag: "wrap-up", w: 700, state: "completed", transcript: true, shown: false }
            ]
        }
        function test_languagePicker(d) {
            availability.liveTranscriptEnabled = d.transcript
            call.state = d.state
            call.transcriptionLanguage = "English (Indian)"
            const v = makeView(d.w)
            waitForRendering(v)
            const picker = findChild(section(v, "headerCard"), "languagePicker")
            verify(picker)
            compare(picker.visible, d.shown)
            if (!d.shown)
                return
            compare(picker.switchable, d.live)
            if (!d.live)
                return
            call.calls = []
            mouseClick(picker)
            tryCompare(picker.popup, "opened", true)
            const list = findChild(picker, "list")
            const row = list.itemAtIndex(1)
            verify(row)
            mouseClick(row)
            compare(call.calls.map(c => c.name + ":" + c.args[0]), ["setTranscriptionLanguage:Hindi"])
        }

        function test_focusDataEntry() {
            call.state = "completed"
            const v = makeView(700)
            verify(!v.wideDataPanel.activeFocus)
            v.focusDataEntry()
            verify(v.wideDataPanel.activeFocus)
        }

        // The shell's in-call slot hosts this screen, filling it, and drops it at "idle".
        function test_shellHostsTheScreen() {
            const h = createTemporaryObject(pageHostComponent, host, { "callState": "ringing" })
            const v = h.slots["incall"].item
            verify(v)
            compare(v.objectName, "inCallView")
            compare(v.width, h.width)
            compare(v.height, h.height)
            h.callState = "idle"
            compare(h.slots["incall"].item, null)
        }
    }
}

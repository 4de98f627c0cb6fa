// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer
import "../../qml/incall/SuggestionLogic.js" as SuggestionLogic
import "support/Waits.js" as Waits

Item {
    id: host
    width: 400
    height: 600

    // Stands in for the in-call screen: its flags and the history it keeps.
    Item {
        id: fakeView
        property bool live: true
        property bool calling: true
        property bool wide: false
        property bool assistOn: false
        property bool copilotOn: true
        readonly property alias suggestions: history
        SuggestionHistory { id: history }
    }

    Component {
        id: boardComponent
        CopilotBoard { width: 360; height: 420; view: fakeView }
    }
    Component {
        id: stripComponent
        SuggestionStrip { width: 360; view: fakeView }
    }

    TestCase {
        name: "InCallCopilot"
        when: windowShown

        function init() {
            Object.assign(fakeView, { live: true, calling: true, wide: false, assistOn: false, copilotOn: true })
            call.state = "in-progress"
            call.suggestionPending = false
            call.suggestion = ""
            history.clear()
        }
        // One suggestion event as the controller applies it: the flag and the text, then one signal.
        function event(text, pending) {
            call.suggestionPending = pending
            if (call.suggestion === text)
                call.suggestionChanged()
            else
                call.suggestion = text
        }
        function lines() {
            const out = []
            for (let i = 0; i < history.model.count; ++i)
                out.push(history.model.get(i).line)
            return out
        }

        function test_clock_data() {
            return [
                { tag: "morning", at: new Date(2024, 4, 2, 9, 5, 7), text: "9:05:07" },
                { tag: "afternoon", at: new Date(2024, 4, 2, 14, 30, 0), text: "14:30:00" },
                { tag: "midnight", at: new Date(2024, 4, 2, 0, 0, 9), text: "0:00:09" }
            ]
        }
        function test_clock(d) {
            compare(SuggestionLogic.clock(d.at), d.text)
        }

        // Events are [text, pending]; the history is newest first.
        function test_history_data() {
            const nine = []
            for (let i = 1; i <= 9; ++i)
                nine.push(["Line " + i, false])
            return [
                { tag: "streamed, recorded once at the end", events: [["Can", true], ["Can I", true], ["Can I help?", true], ["Can I help?", false]],
                  lines: ["Can I help?"] },
                { tag: "never finished", events: [["Can", true], ["Can I", true]], lines: [] },
                { tag: "same text twice", events: [["A", false], ["A", false]], lines: ["A"] },
                { tag: "A, B, A", events: [["A", false], ["B", false], ["A", false]], lines: ["A", "B", "A"] },
                { tag: "nine drop the oldest", events: nine,
                  lines: ["Line 9", "Line 8", "Line 7", "Line 6", "Line 5", "Line 4", "Line 3", "Line 2"] },
                { tag: "cleared, then the last line again", events: [["A", false], ["", false], ["A", false]], lines: ["A"] },
                { tag: "cleared, then a new line", events: [["A", false], ["", false], ["B", true], ["B", false]], lines: ["B", "A"] }
            ]
        }
        function test_history(d) {
            d.events.forEach(e => event(e[0], e[1]))
            compare(lines(), d.lines)
            compare(history.lastFinal, d.lines.length > 0 ? d.lines[0] : "")
            for (let i = 0; i < history.model.count; ++i)
                verify(/^\d{1,2}:\d\d:\d\d$/.test(history.model.get(i).at), history.model.get(i).at)
        }

        function test_stateClears_data() {
            return [
                { tag: "connecting", state: "connecting", cleared: true },
                { tag: "idle", state: "idle", cleared: true },
                { tag: "ringing", state: "ringing", cleared: false },
                { tag: "completed", state: "completed", cleared: false },
                { tag: "error", state: "error", cleared: false }
            ]
        }
        function test_stateClears(d) {
            event("A", false)
            event("B", false)
            compare(history.model.count, 2)
            call.state = d.state
            compare(history.model.count, d.cleared ? 0 : 2)
            compare(history.lastFinal, d.cleared ? "" : "B")
        }

        function test_surfaces_data() {
            return [
                { tag: "copilot, narrow", copilot: true, wide: false, calling: true, assist: false, text: "", pending: false, narrow: true, wideB: false, strip: false },
                { tag: "copilot, wide", copilot: true, wide: true, calling: true, assist: false, text: "Hi", pending: false, narrow: false, wideB: true, strip: false },
                { tag: "copilot, assist took over", copilot: true, wide: true, calling: true, assist: true, text: "Hi", pending: false, narrow: false, wideB: false, strip: false },
                { tag: "copilot, call over", copilot: true, wide: false, calling: false, assist: false, text: "Hi", pending: false, narrow: false, wideB: false, strip: false },
                { tag: "no copilot, suggestion", copilot: false, wide: false, calling: true, assist: false, text: "Hi", pending: false, narrow: false, wideB: false, strip: true },
                { tag: "no copilot, streaming empty", copilot: false, wide: true, calling: true, assist: true, text: "", pending: true, narrow: false, wideB: false, strip: true },
                { tag: "no copilot, a stale one after the call", copilot: false, wide: false, calling: false, assist: false, text: "Hi", pending: false, narrow: false, wideB: false, strip: false },
                { tag: "no copilot, nothing yet: the place is kept", copilot: false, wide: false, calling: true, assist: false, text: "", pending: false, narrow: false, wideB: false, strip: true, placeholder: true }
            ]
        }
        function test_surfaces(d) {
            Object.assign(fakeView, { copilotOn: d.copilot, wide: d.wide, calling: d.calling, assistOn: d.assist })
            event(d.text, d.pending)
            const narrow = createTemporaryObject(boardComponent, host)
            const wide = createTemporaryObject(boardComponent, host, { "wideSlot": true })
            const strip = createTemporaryObject(stripComponent, host)
            compare(narrow.visible, d.narrow)
            compare(wide.visible, d.wideB)
            compare(strip.visible, d.strip)
            if (d.strip)
                compare(findChild(strip, "stripText").text, d.placeholder ? "Suggestions show here during the call." : d.text)
        }

        // The two looks of the board and the strip while a suggestion streams and once it is done.
        function test_streaming_data() {
            return [
                { tag: "streaming", pending: true, text: "Would Thursday", pill: "thinking", border: Theme.brandLight, glow: 0.55 },
                { tag: "finished", pending: false, text: "Would Thursday work?", pill: "enabled", border: Theme.brand, glow: 0.28 }
            ]
        }
        function test_streaming(d) {
            fakeView.copilotOn = true
            const board = createTemporaryObject(boardComponent, host)
            event(d.text, d.pending)
            compare(findChild(board, "nowText").text, d.text)
            compare(findChild(board, "stateText").text, d.pill)
            compare(findChild(board, "caret").visible, d.pending)
            compare(board.pulse.running, d.pending)
            compare(board.blink.running, d.pending)
            tryVerify(() => Qt.colorEqual(board.border.color, d.border))
            tryCompare(findChild(board, "glow"), "opacity", d.glow)

            fakeView.copilotOn = false
            const strip = createTemporaryObject(stripComponent, host)
            compare(findChild(strip, "stripText").text, d.text)
            compare(findChild(strip, "caret").visible, d.pending)
            compare(strip.blink.running, d.pending)
        }

        // Endless animations run only while their surface shows.
        function test_animationsOnlyWhileShown() {
            event("Would", true)
            const board = createTemporaryObject(boardComponent, host)
            verify(board.pulse.running && board.blink.running)
            fakeView.calling = false
            verify(!board.visible)
            verify(!board.pulse.running && !board.blink.running)

            fakeView.copilotOn = false
            fakeView.calling = true
            const strip = createTemporaryObject(stripComponent, host)
            verify(strip.blink.running)
            host.visible = false
            verify(!strip.blink.running)
            host.visible = true
        }

        // A stream that stalls without its last words: the marks rest on their full look a few
        // seconds later, and the next words start them again.
        function test_restsWhenStalled_data() {
            return [
                { tag: "board pulse", copilotOn: true, anim: "pulse", item: "stateDot" },
                { tag: "board caret", copilotOn: true, anim: "blink", item: "caret" },
                { tag: "strip caret", copilotOn: false, anim: "blink", item: "caret" }
            ]
        }
        function test_restsWhenStalled(d) {
            fakeView.copilotOn = d.copilotOn
            event("Would", true)
            const surface = createTemporaryObject(d.copilotOn ? boardComponent : stripComponent, host)
            const anim = surface[d.anim]
            verify(anim.running)
            tryVerify(() => !anim.running, Waits.ceiling, "the mark still moves with no new words")
            compare(findChild(surface, d.item).opacity, 1)
            event("Would Thursday", true)
            verify(anim.running)
        }

        function test_placeholder_data() {
            return [
                { tag: "live", live: true, text: "Waiting for the customer to speak…" },
                { tag: "ringing", live: false, text: "Suggestions start once the call connects" }
            ]
        }
        function test_placeholder(d) {
            fakeView.live = d.live
            const board = createTemporaryObject(boardComponent, host)
            compare(findChild(board, "nowText").text, d.text)
            compare(findChild(board, "nowText").font.pixelSize, 13)
        }

        // The newest finished line is the one shown large: the list shows only the earlier ones.
        function test_earlier_data() {
            return [
                { tag: "one line", lines: ["A"], listed: false },
                { tag: "three lines", lines: ["A", "B", "C"], listed: true }
            ]
        }
        function test_earlier(d) {
            d.lines.forEach(t => event(t, false))
            const board = createTemporaryObject(boardComponent, host)
            const list = findChild(board, "earlierList")
            compare(findChild(board, "earlierLabel").visible, d.listed)
            compare(list.visible, d.listed)
            if (!d.listed)
                return
            tryVerify(() => list.itemAtIndex(1) !== null)
            compare(list.itemAtIndex(0).height, 0)
            verify(list.itemAtIndex(1).height > 0)
            compare(findChild(list.itemAtIndex(1), "histText").text, "B")
            compare(findChild(list.itemAtIndex(1), "histText").textFormat, Text.PlainText)
        }

        function test_stripElidesAtTwoLines() {
            fakeView.copilotOn = false
            event("A long suggestion that keeps going: ask whether Thursday morning suits them, then confirm the address, the invoice number and the refund", false)
            const strip = createTemporaryObject(stripComponent, host)
            const t = findChild(strip, "stripText")
            tryCompare(t, "lineCount", 2)
            verify(t.truncated)
        }
    }
}

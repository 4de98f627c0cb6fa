// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer

Item {
    id: host
    width: 340
    height: 300

    // Stands in for the in-call screen: the one flag the panel reads.
    Item {
        id: fakeView
        property bool live: true
    }

    ListModel { id: bareModel }

    Component {
        id: panelComponent
        TranscriptPanel {
            width: host.width
            height: host.height
            view: fakeView
        }
    }

    TestCase {
        name: "InCallTranscript"
        when: windowShown

        function init() {
            fakeView.live = true
            call.transcript.clear()
        }
        function line(text, agent, interim, tail) {
            return { "speaker": agent ? "You" : "Caller", "text": text, "agent": !!agent,
                     "interim": !!interim, "tail": tail || "" }
        }
        function makePanel(rows) {
            for (let i = 0; i < (rows || []).length; ++i)
                call.transcript.append(rows[i])
            const p = createTemporaryObject(panelComponent, host)
            verify(p)
            waitForRendering(p)
            return p
        }
        function fill(n) {
            const rows = []
            for (let i = 0; i < n; ++i)
                rows.push(line("Line " + i + " about the order and its delivery date", i % 2 === 0))
            return rows
        }
        function delegates(p) {
            const out = []
            for (let i = 0; i < p.list.count; ++i)
                out.push(p.list.itemAtIndex(i))
            return out
        }
        function bubbleText(p, i) {
            const item = p.list.itemAtIndex(i)
            verify(item, "delegate " + i)
            return findChild(item, "bubbleText")
        }

        // The list follows the model's own changes: an append makes exactly one delegate and
        // keeps every other; a change of one row redraws that row alone.
        function test_modelChanges_data() {
            return [
                { tag: "a new line", change: () => call.transcript.append(line("And one more", true)),
                  count: 4, changed: 3, text: "And one more", kept: [0, 1, 2] },
                { tag: "an interim update of the last row", change: () => call.transcript.setProperty(2, "text", "Sure, I can do Thursday"),
                  count: 3, changed: 2, text: "Sure, I can do Thursday …", kept: [0, 1, 2] },
                { tag: "a tail on a final row", change: () => call.transcript.setProperty(1, "tail", "and you"),
                  count: 3, changed: 1, text: "Yes, speaking and you …", kept: [0, 1, 2] },
                { tag: "the interim row turns final", change: () => call.transcript.setProperty(2, "interim", false),
                  count: 3, changed: 2, text: "Sure", kept: [0, 1, 2] }
            ]
        }
        function test_modelChanges(d) {
            const p = makePanel([line("Hello, is this Anil?", false), line("Yes, speaking", true),
                                 line("Sure", false, true)])
            const before = delegates(p)
            const texts = before.map((item, i) => bubbleText(p, i).text)
            d.change()
            compare(p.list.count, d.count)
            d.kept.forEach(i => verify(p.list.itemAtIndex(i) === before[i], "delegate " + i + " kept"))
            tryVerify(() => p.list.itemAtIndex(d.changed) !== null)
            compare(bubbleText(p, d.changed).text, d.text)
            for (let i = 0; i < texts.length; ++i) {
                if (i !== d.changed)
                    compare(bubbleText(p, i).text, texts[i], "row " + i + " untouched")
            }
        }

        // Bubble text and look: a tail continues a solid row; an interim row is faded and italic.
        function test_bubble_data() {
            return [
                { tag: "final caller line", row: line("Hello there", false), text: "Hello there", italic: false, opacity: 1.0, mine: false },
                { tag: "agent with a tail", row: line("I can help", true, false, "with the"), text: "I can help with the …", italic: false, opacity: 1.0, mine: true },
                { tag: "interim caller line", row: line("Hol", false, true), text: "Hol …", italic: true, opacity: 0.8, mine: false },
                { tag: "Hindi", row: line("नमस्ते, मैं आपकी कैसे मदद कर सकता हूँ?", true), text: "नमस्ते, मैं आपकी कैसे मदद कर सकता हूँ?", italic: false, opacity: 1.0, mine: true },
                { tag: "markup stays literal", row: line("<b>Hi</b> <img src=\"http://127.0.0.1:9/x.png\">", false),
                  text: "<b>Hi</b> <img src=\"http://127.0.0.1:9/x.png\">", italic: false, opacity: 1.0, mine: false }
            ]
        }
        function test_bubble(d) {
            const p = makePanel([d.row])
            const label = bubbleText(p, 0)
            const bubble = findChild(p.list.itemAtIndex(0), "bubble")
            const speaker = findChild(p.list.itemAtIndex(0), "speakerLabel")
            compare(label.text, d.text)
            compare(label.textFormat, Text.PlainText)
            compare(label.font.italic, d.italic)
            compare(bubble.opacity, d.opacity)
            verify(label.contentWidth > 0, "the script renders")
            // The sharp corner and the label sit on the speaker's side.
            const row = p.list.itemAtIndex(0)
            if (d.mine) {
                compare(bubble.x + bubble.width, row.width)
                compare(bubble.topRightRadius, 5)
                compare(bubble.topLeftRadius, 18)
                compare(speaker.x + speaker.width, row.width - 8)
            } else {
                compare(bubble.x, 0)
                compare(bubble.topLeftRadius, 5)
                compare(bubble.topRightRadius, 18)
                compare(speaker.x, 8)
            }
        }

        // The bubble's halves meet on a whole pixel row whatever its text measures, and its
        // quarters on a whole pixel of the bubble: clips meeting mid-pixel leave a hairline of
        // the panel through the words.
        function test_bubbleSeamsOnWholePixels_data() {
            return [
                { tag: "agent, short", row: line("Ok, one moment", true) },
                { tag: "agent, Hindi and English", row: line("मैं अभी आपका खाता देखती हूँ — one moment please.", true) },
                { tag: "caller, wrapped", row: line("A long answer about the delivery window and the refund for the order", false) }
            ]
        }
        function test_bubbleSeamsOnWholePixels(d) {
            // Three rows: a row's place is the heights of those above it.
            const p = makePanel([d.row, d.row, d.row])
            for (let r = 0; r < 3; ++r) {
                const bubble = findChild(p.list.itemAtIndex(r), "bubble")
                const quarters = []
                const look = item => {
                    for (let i = 0; i < item.children.length; ++i) {
                        if (item.children[i].clip)
                            quarters.push(item.children[i])
                        else
                            look(item.children[i])
                    }
                }
                look(bubble)
                compare(quarters.length, 4)
                // Where the upper and lower halves meet, on the window's pixel rows.
                for (const q of quarters) {
                    const at = q.mapToItem(null, 0, 0)
                    verify(Number.isInteger(q.x) && Number.isInteger(at.y), "row " + r + ": a quarter starts at "
                           + q.x + ", " + at.y + " in a " + bubble.width + " x " + bubble.height + " bubble")
                }
            }
        }

        // Short lines keep their width; long ones wrap at 74 % of the list or 460, the smaller.
        function test_wrapWidth_data() {
            return [
                { tag: "short, narrow", width: 340, text: "Ok", wraps: false },
                { tag: "long, narrow", width: 340, text: "A long answer about the delivery window and the refund", wraps: true },
                { tag: "long, wide", width: 900, text: "A very long answer about the delivery window, the refund, the invoice, and when the courier will call ahead", wraps: true }
            ]
        }
        function test_wrapWidth(d) {
            host.width = d.width
            const p = makePanel([line(d.text, false)])
            const label = bubbleText(p, 0)
            const cap = Math.min(p.list.width * 0.74, 460)
            if (d.wraps) {
                compare(label.width, cap)
                verify(label.lineCount > 1)
            } else {
                verify(label.width < cap)
                compare(label.lineCount, 1)
            }
            compare(findChild(p.list.itemAtIndex(0), "bubble").width, label.width + 26)
            host.width = 340
        }

        // Rows give the scroll bar room only while they overflow the list.
        function test_overflowNarrowsRows_data() {
            return [
                { tag: "fits", rows: 1, overflow: false },
                { tag: "overflows", rows: 30, overflow: true }
            ]
        }
        function test_overflowNarrowsRows(d) {
            const p = makePanel(fill(d.rows))
            tryCompare(p.list, "overflow", d.overflow)
            compare(p.list.itemAtIndex(d.rows - 1).width, p.list.width - (d.overflow ? 14 : 0))
        }

        // Only the last row may carry a tail: a model that has none at all still draws its rows.
        function test_modelWithoutTail() {
            const shared = call.transcript
            call.transcript = bareModel
            const p = makePanel([])
            bareModel.append({ "speaker": "Caller", "text": "Hello", "agent": false, "interim": false })
            tryVerify(() => p.list.itemAtIndex(0) !== null)
            compare(bubbleText(p, 0).text, "Hello")
            call.transcript = shared
            bareModel.clear()
        }

        function test_emptyState_data() {
            return [
                { tag: "before the answer", live: false, text: "Transcript will appear here" },
                { tag: "live", live: true, text: "Listening… transcript appears here in real time" }
            ]
        }
        function test_emptyState(d) {
            fakeView.live = d.live
            const p = makePanel([])
            const empty = findChild(p, "emptyState")
            compare(p.list.count, 0)
            verify(empty.visible, "count " + p.list.count)
            compare(findChild(p, "emptyText").text, d.text)
            call.transcript.append(line("Hi", false))
            tryVerify(() => !empty.visible)
        }

        // At the bottom, a new line or a longer last line scrolls into view; scrolled up, the
        // list stays where the agent left it; back at the bottom, it follows again.
        function test_follow_data() {
            return [
                { tag: "new line", grow: () => call.transcript.append(line("A new line arrives now", true)) },
                { tag: "last line grows", grow: () => {
                    const last = call.transcript.count - 1
                    call.transcript.setProperty(last, "text", call.transcript.get(last).text + " and then the caller keeps on talking")
                } }
            ]
        }
        function test_follow(d) {
            const p = makePanel(fill(30))
            const list = p.list
            tryVerify(() => list.atYEnd)
            verify(p.following)

            const endBefore = list.contentHeight
            d.grow()
            tryVerify(() => list.contentHeight > endBefore)
            tryVerify(() => list.atYEnd)
            verify(p.following)

            // The agent scrolls up: nothing moves the list now.
            mouseDrag(list, list.width / 2, 40, 0, 200)
            tryVerify(() => !list.moving)
            verify(!p.following)
            const y = list.contentY
            const heightBefore = list.contentHeight
            d.grow()
            d.grow()
            tryVerify(() => list.contentHeight > heightBefore)
            waitForRendering(list)
            compare(list.contentY, y)
            verify(!list.atYEnd)

            // Back at the bottom by the agent's own scrolling: following again.
            for (let i = 0; i < 20 && !list.atYEnd; ++i) {
                mouseDrag(list, list.width / 2, list.height - 10, 0, -(list.height - 20))
                tryVerify(() => !list.moving)
            }
            verify(list.atYEnd)
            verify(p.following)
            const h = list.contentHeight
            call.transcript.append(line("After coming back", false))
            tryVerify(() => list.contentHeight > h)
            tryVerify(() => list.atYEnd)
        }
    }
}

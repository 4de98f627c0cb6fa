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
        name: "TokenPicker"
        when: windowShown

        readonly property var list: [
            { id: "A", name: "Alpha (+91 98765 00001)" },
            { id: "B", name: "Bravo (98765 00002)" },
            { id: "C", name: "Main line" },
        ]

        Component {
            id: picker
            TokenPicker { width: 380 }
        }
        SignalSpy { id: selected; signalName: "tokenSelected" }

        function init() {
            dialer.tokens = list
            dialer.loadingTokens = false
            store._recentTokenIds = []
            dialerPerms.masked = false
        }

        function make(props) {
            selected.clear()
            selected.target = null
            const p = createTemporaryObject(picker, host, props || {})
            selected.target = p
            return p
        }

        function find(item, name) {
            const stack = [item]
            while (stack.length) {
                const it = stack.pop()
                if (it.objectName === name)
                    return it
                for (let i = 0; i < it.children.length; ++i)
                    stack.push(it.children[i])
                if (it.contentItem && it.contentItem !== it && it.contentItem.parent !== it)
                    stack.push(it.contentItem)
            }
            return null
        }

        function test_sync_data() {
            return [
                { tag: "known id: no emission", tokenId: "B", index: 1, emitted: [] },
                { tag: "empty id: first announced", tokenId: "", index: 0, emitted: ["A"] },
                { tag: "stale id: first announced", tokenId: "Z", index: 0, emitted: ["A"] },
            ]
        }
        function test_sync(data) {
            let emitted = []
            const p = createTemporaryObject(picker, host, { tokenId: data.tokenId })
            p.tokenSelected.connect(id => emitted.push(id))
            compare(p.box.currentIndex, data.index)
            // Every announced change of the list syncs again, while the host has not taken the id.
            emitted = []
            dialer.tokens = list.slice()
            compare(emitted, data.emitted)
        }

        function test_emptyListChangesNothing() {
            dialer.tokens = []
            const p = make({ tokenId: "Z" })
            compare(selected.count, 0)
            verify(!p.box.enabled)
            compare(find(p, "boxText").text, "No numbers available")
            verify(!find(p, "chips").visible)
        }

        function test_boxText_data() {
            return [
                { tag: "loading", loading: true, tokens: [], tokenId: "B", text: "Loading…", enabled: false },
                // A reload keeps the numbers in hand pickable, so the box never goes dead under the pointer.
                { tag: "reloading", loading: true, tokens: list, tokenId: "B", text: "Loading…", enabled: true },
                { tag: "selected", loading: false, tokens: list, tokenId: "B", text: "Bravo (+91 98765 00002)", enabled: true },
            ]
        }
        function test_boxText(data) {
            dialer.tokens = data.tokens
            dialer.loadingTokens = data.loading
            const p = make({ tokenId: data.tokenId })
            compare(find(p, "boxText").text, data.text)
            compare(p.box.enabled, data.enabled)
        }

        // The recent numbers' line keeps its room as the list comes and goes: the box stays put.
        function test_boxStaysAsNumbersComeAndGo_data() {
            return [
                { tag: "numbers go", from: list, to: [] },
                { tag: "numbers come", from: [], to: list },
            ]
        }
        function test_boxStaysAsNumbersComeAndGo(data) {
            mouseMove(host, host.width - 2, host.height - 2)
            store._recentTokenIds = ["B", "A"]
            dialer.tokens = data.from
            const p = make({ tokenId: "A" })
            waitForItemPolished(p)
            const y0 = p.box.y
            dialer.tokens = data.to
            waitForItemPolished(p)
            compare(find(p, "chip_B").visible, data.to.length > 0)
            compare(p.box.y, y0)
        }

        // Numbers going leave the box and the chips in place while the pointer rests on the
        // picker, the cue saying so, until the pointer moves; elsewhere the box empties at once.
        // The numbers kept in place are said to be gone and cannot be chosen: a press on one
        // chooses nothing and shows the list as it is.
        function test_numbersGoingWaitForTheRestingPointer_data() {
            return [
                { tag: "pointer away", on: "" },
                { tag: "pointer on the box", on: "box", release: "move" },
                { tag: "pointer on a chip, then a press", on: "chip_B", release: "press" },
            ]
        }
        function test_numbersGoingWaitForTheRestingPointer(data) {
            mouseMove(host, host.width - 2, host.height - 2)
            store._recentTokenIds = ["B", "A"]
            const p = make({ tokenId: "A" })
            const cue = find(p, "tokensWaitCue")
            const chip = find(p, "chip_B")
            verify(chip.visible)
            const target = data.on === "" ? null : find(p, data.on)
            const at = target ? target.mapToItem(host, 20, target.height / 2) : null
            if (target) {
                tryVerify(() => p.Window.window.active, Waits.ceiling, "the test's window is not active")
                mouseMove(host, at.x, at.y)
                mouseMove(host, at.x + 1, at.y)
            }
            dialer.tokens = []
            compare(p.box.enabled, !!target)
            compare(chip.visible, !!target)
            // The box tells the list as it is, whatever stays in place.
            compare(find(p, "boxText").text, "No numbers available")
            compare(cue.count, target ? 1 : 0)
            if (!target)
                return
            compare(find(cue, "waitCueText").text, "1 change")
            compare(chip.Accessible.name, "Recently used number Bravo (+91 98765 00002), no longer available")
            verify(find(chip, "chipText").font.strikeout)
            if (data.release === "press") {
                mouseClick(host, at.x + 1, at.y)
                compare(selected.count, 0)
            } else {
                mouseMove(host, at.x + 4, at.y)
            }
            tryCompare(p.box, "enabled", false)
            verify(!chip.visible)
            compare(cue.count, 0)
        }

        // A pick of a number the service no longer offers (from a row or chip kept in place) is
        // no choice; one still offered is.
        function test_onlyOfferedNumbersPicked_data() {
            return [
                { tag: "offered", live: list, id: "B", picked: ["B"] },
                { tag: "taken away", live: [list[0], list[2]], id: "B", picked: [] },
                { tag: "none left", live: [], id: "A", picked: [] },
            ]
        }
        function test_onlyOfferedNumbersPicked(data) {
            const p = make({ tokenId: "A" })
            dialer.tokens = data.live
            selected.clear()
            p.pick(data.id)
            compare(selected.signalArguments.map(a => a[0]), data.picked)
        }

        function test_recentsAndChips() {
            store._recentTokenIds = ["B", "A", "gone"]
            const p = make({ tokenId: "A" })
            compare(p.recentIds, ["B", "A", "gone"])
            compare(p.filtered.map(t => t.id), ["B", "A", "C"])
            verify(find(p, "chip_B").visible)
            verify(!find(p, "chip_gone").visible)
            mouseClick(find(p, "chip_A"))
            compare(selected.count, 1)
            compare(selected.signalArguments[0][0], "A")
            // Recents are read again only when the call is back to idle.
            store._recentTokenIds = ["C"]
            compare(p.recentIds.length, 3)
            p.refreshRecents()
            compare(p.recentIds, ["C"])
        }

        function test_popupSearchAndEnter() {
            const p = make({ tokenId: "A" })
            selected.clear()
            mouseClick(p.box)
            tryVerify(() => p.box.popup.opened)
            const search = find(p.box.popup.contentItem, "search")
            verify(search.activeFocus)
            keyClick("z"); keyClick("z")
            compare(p.query, "zz")
            compare(find(p.box.popup.contentItem, "countLine").text, "No number matches")
            keyClick(Qt.Key_Return)
            compare(selected.count, 0)
            verify(p.box.popup.visible)
            p.query = "00002"
            compare(find(p.box.popup.contentItem, "countLine").text, "1 of 3")
            keyClick(Qt.Key_Return)
            compare(selected.count, 1)
            compare(selected.signalArguments[0][0], "B")
            tryVerify(() => !p.box.popup.visible)
            compare(p.query, "")
            // The pick goes through the host; the current index stays where the sync put it.
            compare(p.box.currentIndex, 0)
        }

        // The arrows walk the rows from the search field and Return picks the row they are on;
        // the list opens on the number in use.
        function test_arrowsAndReturn_data() {
            const up = Qt.Key_Up, down = Qt.Key_Down
            return [
                { tag: "opens on the number in use", tokenId: "C", query: "", keys: [], picked: "C" },
                { tag: "down one", tokenId: "A", query: "", keys: [down], picked: "B" },
                { tag: "down and back up", tokenId: "A", query: "", keys: [down, down, up], picked: "B" },
                { tag: "stops at the last row", tokenId: "A", query: "", keys: [down, down, down, down], picked: "C" },
                { tag: "stops at the first row", tokenId: "B", query: "", keys: [up, up], picked: "A" },
                { tag: "a search starts at its first match", tokenId: "C", query: "9876", keys: [down], picked: "B" },
            ]
        }
        function test_arrowsAndReturn(data) {
            const p = make({ tokenId: data.tokenId })
            selected.clear()
            p.box.forceActiveFocus()
            keyClick(Qt.Key_Return)
            tryVerify(() => p.box.popup.opened)
            const search = find(p.box.popup.contentItem, "search")
            tryVerify(() => search.activeFocus)
            for (const ch of data.query)
                keyClick(ch)
            for (const k of data.keys)
                keyClick(k)
            verify(search.activeFocus, "the arrows took the typing away from the search")
            keyClick(Qt.Key_Return)
            compare(selected.count, 1)
            compare(selected.signalArguments[0][0], data.picked)
            tryVerify(() => !p.box.popup.visible)
        }

        // The business's calling numbers are no customer data: a masked agent sees them whole,
        // so two numbers with the same prefix can be told apart.
        function test_businessNumbersUnmasked_data() {
            return [
                { tag: "unmasked", masked: false },
                { tag: "masked", masked: true }
            ]
        }
        function test_businessNumbersUnmasked(d) {
            store._recentTokenIds = ["B"]
            dialer.tokens = [{ id: "A", name: "+91 98765 00001" }, { id: "B", name: "+91 98765 00002" }]
            dialerPerms.masked = d.masked
            const p = make({ tokenId: "B" })
            compare(find(p, "boxText").text, "+91 98765 00002")
            // The chip writes the number as the box does, not as bare digits.
            compare(find(p, "chip_B").children[0].children[0].text, "+91 98765 00002")
            compare(find(p, "chip_B").Accessible.name, "Recently used number +91 98765 00002")
        }

        // However the label stores the number, the chip, the box, the rows and the names read it
        // one way.
        function test_oneWayOfWriting_data() {
            return [
                { tag: "bare digits", name: "2261204455" },
                { tag: "country code", name: "912261204455" },
                { tag: "grouped", name: "+91 22 6120 4455" },
            ]
        }
        function test_oneWayOfWriting(d) {
            store._recentTokenIds = ["X"]
            dialer.tokens = [{ id: "X", name: d.name }]
            const p = make({ tokenId: "X" })
            const want = "+91 22612 04455"
            compare(find(p, "chip_X").children[0].children[0].text, want)
            compare(find(p, "boxText").text, want)
            compare(find(p, "chip_X").Accessible.name, "Recently used number " + want)
            mouseClick(p.box)
            tryVerify(() => p.box.popup.opened)
            tryCompare(find(p.box.popup.contentItem, "rowLabel"), "text", want)
            keyClick(Qt.Key_Escape)
        }

        // A screen reader's box for the search field is the search box drawn in the list, with
        // or without the clear button over its end; the text keeps clear of the glyph and button.
        function test_searchAccessibleBox_data() {
            return [
                { tag: "empty", query: "" },
                { tag: "typed", query: "987" }
            ]
        }
        function test_searchAccessibleBox(d) {
            const p = make({ tokenId: "A" })
            mouseClick(p.box)
            tryVerify(() => p.box.popup.opened, Waits.ceiling)
            const content = p.box.popup.contentItem
            const field = find(content, "search")
            field.text = d.query
            Waits.frames(testCase, host.Window.window, 1)
            const box = find(content, "searchBox")
            const at = field.mapToItem(box, 0, 0)
            compare([Math.round(at.x), Math.round(at.y), Math.round(field.width), Math.round(field.height)],
                    [0, 0, Math.round(box.width), Math.round(box.height)])
            const glyph = find(content, "searchGlyph")
            verify(glyph.x + glyph.width <= field.leftPadding)
            const clear = find(content, "clearSearch")
            compare(clear.visible, d.query !== "")
            verify(!clear.visible || clear.x >= field.width - field.rightPadding)
        }

        // Typing a search never moves or resizes the open list: near the window's foot it opens
        // above the box and stays there while the matches narrow.
        function test_popupHoldsItsPlace_data() {
            return [
                { tag: "one match", query: "Number 3" },
                { tag: "no match", query: "zzz" },
                { tag: "digits", query: "0000" }
            ]
        }
        function test_popupHoldsItsPlace(d) {
            const many = []
            for (let i = 0; i < 8; ++i)
                many.push({ id: "n" + i, name: "Number " + i + " (98765 0000" + i + ")" })
            dialer.tokens = many
            const p = make({ y: 330 })
            mouseClick(p.box)
            tryVerify(() => p.box.popup.opened)
            waitForRendering(host)
            const bg = p.box.popup.background
            const y0 = bg.mapToItem(host, 0, 0).y
            const h0 = p.box.popup.height
            find(p.box.popup.contentItem, "search").text = d.query
            waitForRendering(host)
            compare(p.box.popup.height, h0)
            compare(bg.mapToItem(host, 0, 0).y, y0)
        }
    }
}

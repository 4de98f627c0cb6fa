// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer
import "../../qml/incall/DispositionLogic.js" as Logic
import "support/Contrast.js" as Contrast
import "support/Waits.js" as Waits

// The disposition picker: chip colours by brightness, sub-dispositions, the suggestion badge,
// what each tap stores and that it holds the wrap-up first, and the note reaching the
// controller when the wrap-up bar takes the focus away.
Item {
    id: host
    width: 520
    height: 600

    // Colour strings into colours, as a chip's `accent` converts them.
    property color probe: "black"

    readonly property var catalogue: [
        { "key": "interested", "label": "Interested", "color": "#22c55e", "icon": "check", "isDefault": false,
          "children": [{ "key": "demo", "label": "Wants a demo", "children": [] },
                       { "key": "pricing", "label": "Asked for pricing", "children": [] }] },
        { "key": "callback", "label": "Callback later", "color": "#f59e0b", "icon": "clock", "isDefault": true,
          "children": [] },
        { "key": "no_answer", "label": "No answer", "color": "", "icon": "", "isDefault": true, "children": [] },
        { "key": "markup", "label": "<b>Bold</b> <img src=\"http://127.0.0.1:9/x.png\">", "color": "#94a3b8",
          "icon": "nope", "isDefault": false, "children": [] },
    ]

    Component {
        id: pickerC
        DispositionPicker { width: 480 }
    }
    Component {
        id: barC
        WrapupBar {}
    }
    Component {
        id: cardC
        DispositionCard { width: 480 }
    }

    function find(item, name) {
        if (item.objectName === name)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const f = find(item.children[i], name)
            if (f)
                return f
        }
        return null
    }
    function names() {
        return call.calls.map(c => c.name + (c.args.length ? ":" + c.args.join(",") : ""))
    }
    function lumOf(s) {
        host.probe = s
        return Logic.lum(host.probe)
    }

    TestCase {
        name: "DispositionLogic"

        // The built-in catalogue's accents, and Theme.textDim for an entry without a colour: the
        // ink with more contrast, never under 4.5:1 on these.
        function test_onAccent_data() {
            return [
                { tag: "interested", c: "#22c55e", ink: "#1A1A1A" },
                { tag: "not interested", c: "#ef4444", ink: "#1A1A1A" },
                { tag: "callback", c: "#f59e0b", ink: "#1A1A1A" },
                { tag: "no answer", c: "#94a3b8", ink: "#1A1A1A" },
                { tag: "follow-up", c: "#a78bfa", ink: "#1A1A1A" },
                { tag: "transferred", c: "#60a5fa", ink: "#1A1A1A" },
                { tag: "deep blue", c: "#3b82f6", ink: "#1A1A1A" },
                { tag: "deep green", c: "#16a34a", ink: "#1A1A1A" },
                { tag: "slate", c: "#64748b", ink: "#FFFFFF" },
                { tag: "brand", c: "#5B34D6", ink: "#FFFFFF" },
                { tag: "no colour, light", c: "#5C6169", ink: "#FFFFFF" },
                { tag: "no colour, dark", c: "#8A8F98", ink: "#1A1A1A" },
            ]
        }
        function test_onAccent(data) {
            compare(Logic.onAccent(host.lumOf(data.c)), data.ink)
        }

        // A key on a focused chip: the three that press it, typed text meant for the note, and
        // keys that are neither.
        function test_chipKey_data() {
            return [
                { tag: "Return", key: Qt.Key_Return, text: "\r", mods: 0, out: "press" },
                { tag: "Enter", key: Qt.Key_Enter, text: "\r", mods: 0, out: "press" },
                { tag: "Space", key: Qt.Key_Space, text: " ", mods: 0, out: "press" },
                { tag: "letter", key: Qt.Key_C, text: "c", mods: 0, out: "type" },
                { tag: "capital", key: Qt.Key_C, text: "C", mods: Qt.ShiftModifier, out: "type" },
                { tag: "digit", key: Qt.Key_5, text: "5", mods: 0, out: "type" },
                { tag: "Devanagari", key: 0, text: "\u0915", mods: 0, out: "type" },
                { tag: "shortcut", key: Qt.Key_C, text: "c", mods: Qt.ControlModifier, out: "" },
                { tag: "Tab", key: Qt.Key_Tab, text: "\t", mods: 0, out: "" },
                { tag: "Backspace", key: Qt.Key_Backspace, text: "\b", mods: 0, out: "" },
                { tag: "Escape", key: Qt.Key_Escape, text: "\u001b", mods: 0, out: "" },
                { tag: "arrow", key: Qt.Key_Down, text: "", mods: 0, out: "" },
            ]
        }
        function test_chipKey(data) {
            compare(Logic.chipKey(data.key, data.text, data.mods), data.out)
        }

        function test_accent_data() {
            return [
                { tag: "own colour", c: "#22c55e", out: "#22c55e" },
                { tag: "empty", c: "", out: "fallback" },
                { tag: "missing", c: undefined, out: "fallback" },
            ]
        }
        function test_accent(data) {
            compare(Logic.accent(data.c, "fallback"), data.out)
        }

        function test_subOptions_data() {
            return [
                { tag: "chosen with children", key: "interested", out: ["demo", "pricing"] },
                { tag: "chosen without children", key: "callback", out: [] },
                { tag: "nothing chosen", key: "", out: [] },
                { tag: "unknown key", key: "gone", out: [] },
            ]
        }
        function test_subOptions(data) {
            compare(Logic.subOptions(host.catalogue, data.key).map(e => e.key), data.out)
        }

        function test_suggested_data() {
            return [
                { tag: "nothing chosen", disp: "", sug: "callback", key: "callback", out: true },
                { tag: "other chip", disp: "", sug: "callback", key: "interested", out: false },
                { tag: "chosen already", disp: "interested", sug: "callback", key: "callback", out: false },
                { tag: "no suggestion", disp: "", sug: "", key: "", out: false },
            ]
        }
        function test_suggested(data) {
            compare(Logic.suggested(data.disp, data.sug, data.key), data.out)
        }
    }

    TestCase {
        name: "DispositionPicker"
        when: windowShown

        function init() {
            call.state = "completed"
            call.disposition = ""
            call.dispositionSub = ""
            call.dispositionNote = ""
            call.wrapupHeld = false
            call.assist.dispositionSuggestion = ""
            call.outcomes = host.catalogue
            call.outcomesUnread = false
            call.outcomesSource = "read"
            call.outcomesRetrying = false
            call.outcomesLeftOut = 0
            call.calls = []
            Theme.dark = false
        }

        // Every touch holds the wrap-up before it stores; a tap on the chosen chip clears it.
        function test_taps_data() {
            return [
                { tag: "choose", disp: "", sub: "", tap: "chip:callback",
                  log: ["holdWrapup", "setDisposition:callback"], after: "callback" },
                { tag: "tap the chosen chip", disp: "interested", sub: "demo", tap: "chip:interested",
                  log: ["holdWrapup", "setDisposition:"], after: "" },
                { tag: "choose a sub", disp: "interested", sub: "", tap: "sub:pricing",
                  log: ["holdWrapup", "setDispositionSub:pricing"], after: "interested" },
                { tag: "tap the chosen sub", disp: "interested", sub: "demo", tap: "sub:demo",
                  log: ["holdWrapup", "setDispositionSub:"], after: "interested" },
                { tag: "clear", disp: "interested", sub: "demo", tap: "clearBtn",
                  log: ["holdWrapup", "setDisposition:"], after: "" },
            ]
        }
        function test_taps(data) {
            call.disposition = data.disp
            call.dispositionSub = data.sub
            const p = createTemporaryObject(pickerC, host)
            waitForRendering(p)
            mouseClick(find(p, data.tap))
            compare(host.names(), data.log)
            compare(call.disposition, data.after)
        }

        // A chip, a sub-disposition or Clear with the keyboard on it shows the ring, and Return,
        // Enter and Space each press it.
        function test_keyboard_data() {
            const rows = []
            const targets = [
                { what: "chip", disp: "", target: "chip:callback", log: ["holdWrapup", "setDisposition:callback"] },
                { what: "sub", disp: "interested", target: "sub:pricing",
                  log: ["holdWrapup", "setDispositionSub:pricing"] },
                { what: "clear", disp: "interested", target: "clearBtn", log: ["holdWrapup", "setDisposition:"] },
            ]
            const keys = [["Return", Qt.Key_Return], ["Enter", Qt.Key_Enter], ["Space", Qt.Key_Space]]
            for (const t of targets) {
                for (const k of keys)
                    rows.push(Object.assign({ tag: t.what + ", " + k[0], key: k[1] }, t))
            }
            return rows
        }
        function ringOf(item) {
            for (let i = 0; i < item.children.length; ++i) {
                const c = item.children[i]
                if (c.innerRadius !== undefined && c.shown !== undefined)
                    return c
            }
            return null
        }
        function test_keyboard(data) {
            call.disposition = data.disp
            const p = createTemporaryObject(pickerC, host)
            waitForRendering(p)
            const target = find(p, data.target)
            const ring = ringOf(target)
            verify(ring, data.target + " has no focus ring")
            verify(!ring.visible)
            target.forceActiveFocus(Qt.TabFocusReason)
            verify(ring.visible, data.target + "'s ring does not show")
            keyClick(data.key)
            compare(host.names(), data.log)
        }

        // Text typed while a chip, a sub-disposition or Clear has the keyboard was meant for the
        // note: it goes there, and its blanks press nothing, so the outcome stays as it was.
        function test_typingGoesToNote_data() {
            return [
                { tag: "on a chip", disp: "", target: "chip:interested" },
                { tag: "on the chosen chip", disp: "interested", target: "chip:interested" },
                { tag: "on a sub-disposition", disp: "interested", target: "sub:demo" },
                { tag: "on Clear", disp: "interested", target: "clearBtn" },
            ]
        }
        function test_typingGoesToNote(data) {
            call.disposition = data.disp
            const p = createTemporaryObject(pickerC, host)
            waitForRendering(p)
            find(p, data.target).forceActiveFocus(Qt.TabFocusReason)
            call.calls = []
            for (const ch of "Call me at 5 pm")
                keyClick(ch)
            compare(call.disposition, data.disp)
            compare(host.names().filter(n => !n.startsWith("setDispositionNote") && !n.startsWith("typeDispositionNote")
                                        && n !== "holdWrapup"), [])
            const note = find(p, "noteField")
            verify(note.activeFocus)
            compare(note.text, "Call me at 5 pm")
        }

        // The chosen chip is solid with text in its on-accent colour; the rest draw in Theme.text.
        function test_selectedLook_data() {
            return [
                { tag: "green accent: dark ink reads better", key: "interested", ink: "#1a1a1a", auto: false },
                { tag: "pale accent", key: "callback", ink: "#1a1a1a", auto: false },
                { tag: "no colour", key: "no_answer", ink: "#ffffff", auto: false },
            ]
        }
        function test_selectedLook(data) {
            call.disposition = data.key
            const p = createTemporaryObject(pickerC, host)
            const chip = find(p, "chip:" + data.key)
            const label = find(chip, "chipLabel")
            compare(String(label.color), data.ink)
            verify(label.font.bold)
            compare(find(chip, "autoTag").visible, data.auto)
            const other = find(p, "chip:markup")
            compare(String(find(other, "chipLabel").color), String(Theme.text))
            // Entries marked default say "auto" while not chosen; only the chosen one hides it.
            compare(find(find(p, "chip:no_answer"), "autoTag").visible, data.key !== "no_answer")
        }

        function test_blocks_data() {
            return [
                { tag: "none chosen", disp: "", cat: true, clear: false, sub: false, chips: true },
                { tag: "chosen with subs", disp: "interested", cat: true, clear: true, sub: true, chips: true },
                { tag: "chosen without subs", disp: "callback", cat: true, clear: true, sub: false, chips: true },
                { tag: "empty catalogue", disp: "", cat: false, clear: false, sub: false, chips: false },
            ]
        }
        function test_blocks(data) {
            call.outcomes = data.cat ? host.catalogue : []
            call.disposition = data.disp
            const p = createTemporaryObject(pickerC, host)
            compare(find(p, "clearBtn").visible, data.clear)
            compare(find(p, "subBlock").visible, data.sub)
            compare(find(p, "dispGrid").visible, data.chips)
            verify(find(p, "noteField").visible)
        }

        // The row kept for sub-dispositions says why it is empty instead of showing a blank band,
        // in words that read in both modes and that the Tab key passes over; the chips stay put
        // through every choice.
        function test_subBand_data() {
            const plain = host.catalogue.map(e => Object.assign({}, e, { "children": [] }))
            const rows = []
            for (const dark of [false, true]) {
                const mode = dark ? " (dark)" : " (light)"
                rows.push({ tag: "none chosen" + mode, dark: dark, cat: host.catalogue, disp: "",
                            hint: "Pick an outcome to see its details", sub: false })
                rows.push({ tag: "chosen without subs" + mode, dark: dark, cat: host.catalogue, disp: "callback",
                            hint: "No further detail for this outcome", sub: false })
                rows.push({ tag: "chosen, not in the catalogue" + mode, dark: dark, cat: host.catalogue, disp: "gone",
                            hint: "No further detail for this outcome", sub: false })
                rows.push({ tag: "chosen with subs" + mode, dark: dark, cat: host.catalogue, disp: "interested",
                            hint: "", sub: true })
                rows.push({ tag: "no entry has subs" + mode, dark: dark, cat: plain, disp: "", hint: "", sub: false })
                rows.push({ tag: "empty catalogue" + mode, dark: dark, cat: [], disp: "", hint: "", sub: false })
            }
            return rows
        }
        function test_subBand(data) {
            Theme.dark = data.dark
            call.outcomes = data.cat
            call.disposition = data.disp
            const card = createTemporaryObject(cardC, host)
            const p = find(card, "dispositionPicker")
            const slot = find(card, "subSlot")
            const hint = find(card, "subHint")
            waitForRendering(card)
            compare(hint.visible ? hint.text : "", data.hint)
            compare(find(card, "subBlock").visible, data.sub)
            if (data.hint !== "") {
                verify(!hint.activeFocusOnTab)
                verify(!hint.truncated, "the line is cut off")
                const r = hint.mapToItem(slot, 0, 0)
                verify(r.y >= 0 && r.y + hint.height <= slot.height + 0.5, "the line runs out of its row")
                const ratio = Contrast.of(hint.color, [Theme.bg, card.color])
                verify(ratio >= 4.5, "contrast " + ratio.toFixed(2) + ":1")
            }
            // Choosing each outcome in turn moves no chip.
            const rects = () => JSON.stringify(data.cat.map(e => {
                const c = find(p, "chip:" + e.key)
                const at = c.mapToItem(card, 0, 0)
                return [at.x, at.y, c.width, c.height]
            }))
            const before = rects()
            for (const e of data.cat.concat([{ "key": "" }])) {
                call.disposition = e.key
                waitForRendering(card)
                compare(rects(), before, "after choosing " + (e.key || "nothing"))
            }
            compare(card.height, card.fullHeight)
        }

        // A sub-disposition keeps its width when it is chosen and its label turns bold, so the
        // ones after it in the row stay where the pointer found them.
        function test_subChipKeepsItsWidth_data() {
            return [
                { tag: "the first chosen", pick: "demo" },
                { tag: "the last chosen", pick: "pricing" },
            ]
        }
        function test_subChipKeepsItsWidth(data) {
            call.disposition = "interested"
            const p = createTemporaryObject(pickerC, host)
            waitForRendering(p)
            const places = () => JSON.stringify(host.catalogue[0].children.map(c => {
                const chip = find(p, "sub:" + c.key)
                const at = chip.mapToItem(p, 0, 0)
                return [at.x, at.y, chip.width, chip.height]
            }))
            const before = places()
            call.dispositionSub = data.pick
            waitForRendering(p)
            verify(find(p, "sub:" + data.pick).sel)
            compare(places(), before)
        }

        // The badge shows on the suggested chip only while nothing is chosen.
        function test_badge_data() {
            return [
                { tag: "nothing chosen", sug: "callback", disp: "", on: ["callback"] },
                { tag: "chosen", sug: "callback", disp: "interested", on: [] },
                { tag: "unknown key", sug: "gone", disp: "", on: [] },
            ]
        }
        function test_badge(data) {
            call.assist.dispositionSuggestion = data.sug
            call.disposition = data.disp
            const p = createTemporaryObject(pickerC, host)
            const shown = host.catalogue.filter(e => find(find(p, "chip:" + e.key), "suggestedBadge").visible)
            compare(shown.map(e => e.key), data.on)
            // Clearing the choice brings the suggestion back.
            call.disposition = ""
            compare(find(find(p, "chip:callback"), "suggestedBadge").visible, data.sug === "callback")
        }

        // Outcomes the backend gave without their key are not offered, and said above the chips.
        // While the pointer rests on a chip the note neither comes nor goes, so no chip moves
        // under it; once the pointer moves it does.
        function test_unreadOutcomes_data() {
            return [
                { tag: "one", count: 1, text: "1 outcome could not be read and is not offered." },
                { tag: "more", count: 3, text: "3 outcomes could not be read and are not offered." },
            ]
        }
        function test_unreadOutcomes(data) {
            mouseMove(host, host.width - 2, host.height - 2) // off the picker: nothing held
            const p = createTemporaryObject(pickerC, host)
            waitForRendering(p)
            const note = find(p, "dispositionsUnread")
            verify(note)
            verify(!note.visible)
            call.outcomesLeftOut = data.count
            tryVerify(() => note.visible)
            compare(note.text, data.text)
            compare(note.Accessible.name, data.text)
            const chip = find(p, "chip:callback")
            verify(chip.mapToItem(p, 0, 0).y >= note.mapToItem(p, 0, note.height).y - 0.5,
                   "the note is not above the chips")
            const at = chip.mapToItem(host, chip.width / 2, chip.height / 2)
            mouseMove(host, at.x, at.y)
            waitForRendering(p)
            const top = chip.mapToItem(host, 0, 0).y
            call.outcomesLeftOut = 0
            waitForRendering(p)
            verify(note.visible, "the note went under the resting pointer")
            compare(chip.mapToItem(host, 0, 0).y, top)
            mouseMove(host, at.x, at.y + 2)
            tryVerify(() => !note.visible, Waits.ceiling, "the note stayed after the pointer moved")
        }

        function test_plainText() {
            const p = createTemporaryObject(pickerC, host)
            const label = find(find(p, "chip:markup"), "chipLabel")
            compare(label.textFormat, Text.PlainText)
            compare(label.text, host.catalogue[3].label)
        }

        // The note: focus holds the wrap-up; the text reaches the controller when the wrap-up bar
        // takes the focus away before filing, or on Return.
        function test_note_data() {
            return [
                { tag: "wrap-up bar takes the focus", how: "bar" },
                { tag: "return", how: "return" },
            ]
        }
        function test_note(data) {
            const p = createTemporaryObject(pickerC, host)
            const bar = createTemporaryObject(barC, host)
            const note = find(p, "noteField")
            mouseClick(note)
            verify(note.activeFocus)
            compare(host.names(), ["holdWrapup"])
            for (const ch of "ok")
                keyClick(ch)
            // Each key reaches the controller as typing before editing finishes.
            compare(host.names().slice(1), ["typeDispositionNote:o", "typeDispositionNote:ok"])
            if (data.how === "bar")
                bar.commitPendingEdits()
            else
                keyClick(Qt.Key_Return)
            verify(!note.activeFocus)
            compare(call.calls.filter(c => c.name === "setDispositionNote").map(c => c.args[0]).slice(-1), ["ok"])
            compare(call.dispositionNote, "ok")
        }

        // Typing in the note is kept while a chip is tapped, and a new picker shows the stored note.
        function test_noteKept() {
            call.dispositionNote = "stored"
            const p = createTemporaryObject(pickerC, host)
            const note = find(p, "noteField")
            compare(note.text, "stored")
            mouseClick(note)
            keyClick(Qt.Key_End)
            keyClick("x")
            mouseClick(find(p, "chip:callback"))
            compare(call.disposition, "callback")
            verify(note.activeFocus)
            compare(note.text, "storedx")
        }

        // The call owner's outcomes that could not be read: the header says so and which list
        // shows instead, read as words, with Try again, which holds the wrap-up and asks again,
        // by the pointer or the keyboard, and says it is on its way without changing its width.
        // Coming, or going, it moves no chip, nor Clear.
        function test_unread_data() {
            return [
                { tag: "saved list, click", source: "saved", key: 0, words: "saved list" },
                { tag: "standard list, Return", source: "standard", key: Qt.Key_Return, words: "standard list" },
                { tag: "standard list, Space", source: "standard", key: Qt.Key_Space, words: "standard list" },
            ]
        }
        function test_unread(data) {
            call.disposition = "callback"
            const p = createTemporaryObject(pickerC, host)
            waitForRendering(p)
            const note = find(p, "outcomesUnread")
            const retry = find(p, "outcomesRetry")
            verify(!note.visible && !retry.visible)
            const chip = find(p, "chip:interested")
            const clear = find(p, "clearBtn")
            const chipAt = chip.mapToItem(p, 0, 0)
            const clearAt = clear.mapToItem(p, 0, 0)
            call.outcomesSource = data.source
            call.outcomesUnread = true
            waitForRendering(p)
            verify(note.visible && retry.visible)
            verify(note.text.indexOf(data.words) >= 0)
            compare(note.textFormat, Text.PlainText)
            compare(note.Accessible.name, note.text)
            verify(retry.Accessible.name.length > 0)
            compare(chip.mapToItem(p, 0, 0), chipAt)
            compare(clear.mapToItem(p, 0, 0), clearAt)
            const width = retry.width
            if (data.key === 0) {
                mouseClick(retry)
            } else {
                retry.forceActiveFocus(Qt.TabFocusReason)
                verify(retry.visualFocus)
                keyClick(data.key)
            }
            compare(host.names(), ["holdWrapup", "retryOutcomes"])
            verify(call.outcomesRetrying)
            compare(retry.contentItem.text, "Trying again…")
            compare(retry.width, width)
            compare(retry.Accessible.description, "Trying again…")
            call.outcomesRetrying = false
            call.outcomesUnread = false
            waitForRendering(p)
            verify(!note.visible && !retry.visible)
            compare(chip.mapToItem(p, 0, 0), chipAt)
            compare(clear.mapToItem(p, 0, 0), clearAt)
        }
    }
}

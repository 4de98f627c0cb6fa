// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer
import "support/Waits.js" as Waits

Item {
    id: host
    width: 400
    height: 420

    Component {
        id: pickerComponent
        LanguagePicker {
            x: 300
            y: 10
        }
    }

    // The same string laid out as plain text, to compare against.
    Text {
        id: reference
        visible: false
        textFormat: Text.PlainText
    }

    TestCase {
        name: "LanguagePicker"
        when: windowShown

        function init() {
            call.transcriptionLanguage = ""
            call.switchingLanguage = false
            call.calls = []
        }

        function make(props) {
            const p = createTemporaryObject(pickerComponent, host, props || {})
            verify(p)
            return p
        }

        function popupOf(p) {
            return findChild(p, "languagePopup")
        }

        function test_pill_data() {
            return [
                { tag: "none", current: "", pending: false, text: "Language", chevron: true },
                { tag: "hindi", current: "Hindi", pending: false, text: "हिंदी", chevron: true },
                { tag: "spanish", current: "Spanish", pending: false, text: "ES", chevron: true },
                { tag: "bridge code", current: "hi-IN", pending: false, text: "hi-IN", chevron: true },
                { tag: "pending", current: "Tamil", pending: true, text: "Switching…", chevron: false },
            ]
        }
        function test_pill(data) {
            call.transcriptionLanguage = data.current
            call.switchingLanguage = data.pending
            const p = make({ live: true })
            compare(findChild(p, "label").text, data.text)
            compare(findChild(p, "chevron").visible, data.chevron)
            compare(p.switchable, !data.pending)
            tryCompare(findChild(p, "pill"), "opacity", data.pending ? 0.5 : 1.0)
            compare(p.shortLabel(data.current), data.current === "" ? "Language"
                : data.current === "hi-IN" ? "hi-IN" : data.pending ? "தமிழ்" : data.text)
        }

        // Dormant and pending pills ignore clicks; a ready one opens and closes on click.
        function test_clickOpens_data() {
            return [
                { tag: "dormant", live: false, pending: false, opens: false },
                { tag: "pending", live: true, pending: true, opens: false },
                { tag: "ready", live: true, pending: false, opens: true },
            ]
        }
        function test_clickOpens(data) {
            call.switchingLanguage = data.pending
            const p = make({ live: data.live })
            const popup = popupOf(p)
            mouseClick(p)
            if (!data.opens) {
                wait(50)
                verify(!popup.visible)
                return
            }
            tryCompare(popup, "opened", true)
            verify(Qt.colorEqual(findChild(p, "pill").border.color, Theme.brand)
                || findChild(p, "pill").border.color !== Theme.borderHard)
            mouseClick(p)
            tryCompare(popup, "visible", false)
        }

        // The popup takes focus, so Escape closes it.
        function test_escapeCloses() {
            const p = make({ live: true })
            const popup = popupOf(p)
            mouseClick(p)
            tryCompare(popup, "opened", true)
            verify(popup.activeFocus)
            keyClick(Qt.Key_Escape)
            tryCompare(popup, "visible", false)
        }

        function test_rowClickRequestsAndCloses_data() {
            return [
                { tag: "new language", current: "Hindi", pick: 24, k: "Korean" },
                { tag: "language in force", current: "Hindi", pick: 1, k: "Hindi" },
            ]
        }
        function test_rowClickRequestsAndCloses(data) {
            call.transcriptionLanguage = data.current
            const p = make({ live: true })
            const popup = popupOf(p)
            mouseClick(p)
            tryCompare(popup, "opened", true)
            const list = findChild(p, "list")
            list.positionViewAtIndex(data.pick, ListView.Center)
            const row = list.itemAtIndex(data.pick)
            verify(row)
            mouseClick(row)
            compare(call.calls.map(c => c.name + ":" + c.args[0]), ["setTranscriptionLanguage:" + data.k])
            // The row's checked state, which a screen reader hears, still follows the language.
            compare(row.checked, data.k === data.current)
            tryCompare(popup, "visible", false)
        }

        // From the keyboard: Tab reaches the live pill, its ring shows, Return opens the list on
        // the language in force, Down moves and Return picks.
        function test_keyboard_data() {
            return [
                { tag: "return", key: Qt.Key_Return },
                { tag: "space", key: Qt.Key_Space }
            ]
        }
        function test_keyboard(data) {
            call.transcriptionLanguage = "Hindi"
            const p = make({ live: true })
            verify(p.activeFocusOnTab)
            p.forceActiveFocus(Qt.TabFocusReason)
            const pill = findChild(p, "pill")
            const ring = Array.from(pill.children).filter(c => c.innerRadius !== undefined && c.shown !== undefined)[0]
            verify(ring && ring.visible, "no focus ring")
            keyClick(data.key)
            tryCompare(popupOf(p), "opened", true)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Return)
            compare(call.calls.map(c => c.name + ":" + c.args[0]), ["setTranscriptionLanguage:Marathi"])
            tryCompare(popupOf(p), "visible", false)
        }

        // The row the arrow keys are on, which Return would pick, is lit and ringed; the chosen
        // row keeps its own mark and no ring once the keys leave it. Opened by the pointer, no row
        // is lit or ringed until an arrow key; a pointer moving over the list lights the row
        // under it alone, without a ring.
        function test_keyedRowShows_data() {
            return [
                { tag: "down from the chosen row", keys: [Qt.Key_Down], ring: 2, lit: 2 },
                { tag: "down twice, up once", keys: [Qt.Key_Down, Qt.Key_Down, Qt.Key_Up], ring: 2, lit: 2 },
                { tag: "on the chosen row", keys: [], ring: 1, lit: 1 },
                { tag: "opened by the pointer", pointer: true, keys: [], ring: -1, lit: -1 },
                { tag: "opened by the pointer, then down", pointer: true, keys: [Qt.Key_Down], ring: 2, lit: 2 },
                { tag: "opened by the keys, then the pointer moves onto a row", keys: [Qt.Key_Down], hover: 3,
                  ring: -1, lit: 3 }
            ]
        }
        function test_keyedRowShows(d) {
            call.transcriptionLanguage = "Hindi"
            const p = make({ live: true })
            if (d.pointer) {
                mouseClick(findChild(p, "pill"))
            } else {
                p.forceActiveFocus(Qt.TabFocusReason)
                keyClick(Qt.Key_Return)
            }
            tryCompare(popupOf(p), "opened", true)
            for (const k of d.keys)
                keyClick(k)
            const list = findChild(p, "list")
            if (d.hover !== undefined) {
                const target = list.itemAtIndex(d.hover)
                mouseMove(target, target.width / 2, target.height / 2 - 4)
                mouseMove(target, target.width / 2, target.height / 2)
            }
            for (const i of [0, 1, 2, 3]) {
                const row = list.itemAtIndex(i)
                const ring = findChild(row, "rowRing")
                compare(ring.visible, i === d.ring, "ring on row " + i)
                // The tint fades in and out.
                tryVerify(() => (row.background.color.a > 0) === (i === d.lit), Waits.ceiling, "tint on row " + i)
            }
            keyClick(Qt.Key_Escape)
        }

        // The window resized with the list open: the list, measured for where the pill stood,
        // closes rather than lie over what now stands there, and the keyboard is back on the pill
        // with its ring.
        function test_resizeClosesTheList() {
            const p = make({ live: true })
            p.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            tryCompare(popupOf(p), "opened", true)
            const win = host.Window.window
            const height = win.height
            win.height = height - 40
            tryCompare(popupOf(p), "visible", false)
            verify(p.activeFocus, "the keyboard left the pill")
            const pill = findChild(p, "pill")
            const ring = Array.from(pill.children).filter(c => c.innerRadius !== undefined && c.shown !== undefined)[0]
            verify(ring.visible, "no ring on the pill")
            win.height = height
        }

        function test_opensOnCurrent_data() {
            return [
                { tag: "none", current: "", row: 0 },
                { tag: "unknown value", current: "hi-IN", row: 0 },
                { tag: "spanish", current: "Spanish", row: 36 },
            ]
        }
        function test_opensOnCurrent(data) {
            call.transcriptionLanguage = data.current
            const p = make({ live: true })
            const popup = popupOf(p)
            mouseClick(p)
            tryCompare(popup, "opened", true)
            const list = findChild(p, "list")
            compare(list.currentIndex, data.row)
            const item = list.itemAtIndex(data.row)
            verify(item)
            const mid = item.y + item.height / 2 - list.contentY
            if (data.row === 0)
                compare(list.contentY, list.originY)
            else
                fuzzyCompare(mid, list.height / 2, 16)
            // 42 rows of 30 px overflow the capped popup.
            compare(popup.height, 280)
            verify(list.contentHeight > list.height)
        }

        function test_currentRowMarked() {
            call.transcriptionLanguage = "Hindi"
            const p = make({ live: true })
            mouseClick(p)
            tryCompare(popupOf(p), "opened", true)
            const list = findChild(p, "list")
            const hindi = findChild(list.itemAtIndex(1), "rowName")
            const english = findChild(list.itemAtIndex(0), "rowName")
            verify(hindi.font.bold)
            verify(list.itemAtIndex(1).checked)
            verify(!list.itemAtIndex(0).checked)
            tryVerify(() => Qt.colorEqual(hindi.color, Theme.brandLight))
            verify(!english.font.bold)
        }

        // Near the window's bottom edge the popup shrinks to the room left and still scrolls.
        function test_cappedToWindow() {
            const p = make({ live: true, y: host.height - 160 })
            const popup = popupOf(p)
            mouseClick(p)
            tryCompare(popup, "opened", true)
            const bottom = p.mapToItem(null, 0, popup.y + popup.height).y
            verify(bottom <= host.Window.height, "popup ends at " + bottom)
            verify(popup.height < 280)
        }

        // A service string holding markup shows literally: plain text, laid out as plain text,
        // so no image is fetched.
        function test_markupShowsLiterally_data() {
            return [
                { tag: "img", value: "<img src=\"http://127.0.0.1:9/x.png\">" },
                { tag: "bold", value: "<b>Hindi</b>" },
            ]
        }
        function test_markupShowsLiterally(data) {
            call.transcriptionLanguage = data.value
            const p = make({ live: true, x: 10, width: 380 })
            const label = findChild(p, "label")
            compare(label.textFormat, Text.PlainText)
            compare(label.text, data.value)
            reference.font = label.font
            reference.text = data.value
            compare(label.contentWidth, reference.contentWidth)
            verify(label.contentWidth > 0)
        }
    }
}

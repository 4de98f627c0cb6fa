// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer

// TestCase itself is not visible: the components live in this item.
Item {
    id: host
    width: 400
    height: 400

    TestCase {
        id: testCase
        name: "StatusToggle"
        when: windowShown

        // Bound the way the header binds it: the fake availability owns the mode.
        Component {
            id: bound
            StatusToggle {
                x: 300
                mode: availability.mode
                updating: availability.updating
                onPick: m => availability.setMode(m)
            }
        }
        SignalSpy { id: picks; signalName: "pick" }

        function init() {
            availability.mode = "away"
            availability.updating = false
            availability.calls = []
        }

        function make() {
            const t = createTemporaryObject(bound, host)
            picks.clear()
            picks.target = t
            return t
        }

        function rowAt(t, i) {
            const col = t.popup.contentItem
            return col.children[i]
        }

        function test_pill_data() {
            return [
                { tag: "available", mode: "available", label: "Available", color: "green" },
                { tag: "away", mode: "away", label: "Away", color: "amber" },
                { tag: "dnd", mode: "dnd", label: "Do not disturb", color: "red" },
                { tag: "empty shows away", mode: "", label: "Away", color: "amber" },
                { tag: "unknown shows away", mode: "offline", label: "Away", color: "amber" },
            ]
        }
        function test_pill(data) {
            availability.mode = data.mode
            const t = make()
            compare(t.cur.label, data.label)
            compare(t.border.color, Theme[data.color])
            compare(t.color, Qt.rgba(Theme[data.color].r, Theme[data.color].g, Theme[data.color].b, 0.16))
        }

        // The pill keeps its width as the presence changes, so the header's controls beside it
        // stay where they are; the caret stays right after the label, with no hole between.
        function test_steadyWidth_data() {
            return [
                { tag: "away to available", from: "away", to: "available" },
                { tag: "away to do not disturb", from: "away", to: "dnd" },
                { tag: "do not disturb to available", from: "dnd", to: "available" }
            ]
        }
        function test_steadyWidth(data) {
            availability.mode = data.from
            const t = make()
            const w = t.implicitWidth
            availability.mode = data.to
            waitForItemPolished(findChild(t, "modeLabel").parent)
            fuzzyCompare(t.implicitWidth, w, 0.01)
            const label = findChild(t, "modeLabel")
            fuzzyCompare(findChild(t, "caret").x - (label.x + label.contentWidth), label.parent.spacing, 1)
        }

        function test_choice_data() {
            return [
                { tag: "other mode emits", mode: "away", row: 0, emitted: "available" },
                { tag: "same mode closes silently", mode: "away", row: 1, emitted: "" },
                { tag: "unknown mode: away emits", mode: "offline", row: 1, emitted: "away" },
            ]
        }
        function test_choice(data) {
            availability.mode = data.mode
            const t = make()
            mouseClick(t)
            tryVerify(() => t.popup.opened)
            const row = rowAt(t, data.row)
            mouseClick(row)
            tryVerify(() => !t.popup.visible)
            compare(picks.count, data.emitted === "" ? 0 : 1)
            if (data.emitted !== "") {
                compare(picks.signalArguments[0][0], data.emitted)
                compare(availability.calls[0].args[0], data.emitted)
                compare(t.cur.label, t.meta[data.emitted].label)
            }
        }

        function test_updatingBlocksOpening() {
            availability.updating = true
            const t = make()
            compare(t.opacity, 0.6)
            mouseClick(t)
            wait(0)
            verify(!t.popup.visible)
            availability.updating = false
            mouseClick(t)
            tryVerify(() => t.popup.opened)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !t.popup.visible)
        }

        // A screen reader (and the keyboard) reaches the pill and its choices by name.
        function test_accessible_data() {
            return [
                { tag: "away to available", mode: "away", row: 0, name: "Presence: Away", emitted: "available" },
                { tag: "do not disturb to away", mode: "dnd", row: 1, name: "Presence: Do not disturb", emitted: "away" },
            ]
        }
        function test_accessible(data) {
            availability.mode = data.mode
            const t = make()
            compare(t.Accessible.name, data.name)
            compare(t.Accessible.role, Accessible.Button)
            t.forceActiveFocus()
            keyClick(Qt.Key_Space)
            tryVerify(() => t.popup.opened)
            const row = rowAt(t, data.row)
            compare(row.Accessible.name, t.meta[data.emitted].label)
            compare(row.Accessible.checked, false)
            compare(rowAt(t, ["available", "away", "dnd"].indexOf(t.mode)).Accessible.checked, true)
            row.Accessible.pressAction()
            tryVerify(() => !t.popup.visible)
            compare(picks.count, 1)
            compare(picks.signalArguments[0][0], data.emitted)
        }

        function test_compact() {
            const t = make()
            t.compact = true
            tryCompare(t, "implicitWidth", 30)
            compare(t.implicitHeight, 28)
        }
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer

TestCase {
    id: testCase
    name: "ShellNavSidebar"
    width: 400
    height: 640
    visible: true
    when: windowShown

    Component {
        id: sidebarComponent
        Sidebar { height: 600 }
    }
    Component {
        id: spyComponent
        SignalSpy { signalName: "navigate" }
    }

    function make(props) {
        const s = createTemporaryObject(sidebarComponent, testCase, props || {})
        verify(s)
        const spy = createTemporaryObject(spyComponent, testCase, { "target": s })
        // The rows are placed once the column has laid out.
        waitForRendering(s)
        return { "s": s, "spy": spy }
    }
    function cleanup() { dialer.followUpsDue = 0 }

    function test_rowsNavigate_data() {
        return [
            { tag: "dialer", k: "dialer", label: "Dialer" },
            { tag: "contacts", k: "contacts", label: "Contacts" },
            { tag: "followups", k: "followups", label: "Follow-ups" },
            { tag: "analytics", k: "analytics", label: "Calls" },
            { tag: "settings", k: "settings", label: "Settings" }
        ]
    }
    function test_rowsNavigate(d) {
        const f = make({ "currentView": "dialer" })
        compare(f.s.items.map(e => e.k), ["dialer", "contacts", "followups", "analytics", "settings"])
        const row = f.s.navTarget(d.k)
        verify(row)
        compare(row.Accessible.name, d.label)
        compare(row.active, d.k === "dialer")
        mouseClick(row)
        compare(f.spy.count, 1)
        compare(f.spy.signalArguments[0][0], d.k)
        // The owner decides; the sidebar does not move by itself.
        compare(f.s.currentView, "dialer")
        verify(!row.activeFocus)
    }

    // A focused row shows its ring, full width or in the rail, and Return, Enter and Space work it.
    function test_keyboard_data() {
        return [
            { tag: "full", rail: false },
            { tag: "rail", rail: true }
        ]
    }
    function test_keyboard(d) {
        const f = make({ "rail": d.rail })
        const row = f.s.navTarget("contacts")
        const ring = findChild(row, "focusRing")
        verify(ring && !ring.visible)
        row.forceActiveFocus(Qt.TabFocusReason)
        verify(ring.visible)
        for (const key of [Qt.Key_Return, Qt.Key_Enter, Qt.Key_Space])
            keyClick(key)
        compare(f.spy.count, 3)
        keyClick(Qt.Key_A)
        compare(f.spy.count, 3)
    }

    function test_shapes_data() {
        return [
            { tag: "full", rail: false, pinned: false, drawer: false, expanded: true, reserved: 168, implicit: 168 },
            { tag: "full pinned", rail: false, pinned: true, drawer: false, expanded: true, reserved: 168, implicit: 168 },
            { tag: "rail", rail: true, pinned: false, drawer: false, expanded: false, reserved: 56, implicit: 56 },
            { tag: "rail pinned", rail: true, pinned: true, drawer: false, expanded: true, reserved: 168, implicit: 168 },
            { tag: "drawer", rail: true, pinned: false, drawer: true, expanded: false, reserved: 0, implicit: 168 }
        ]
    }
    function test_shapes(d) {
        dialer.followUpsDue = 3
        const f = make({ "rail": d.rail, "pinned": d.pinned, "drawer": d.drawer })
        compare(f.s.expanded, d.expanded)
        compare(f.s.reservedWidth, d.reserved)
        tryCompare(f.s, "implicitWidth", d.implicit)
        compare(f.s.statusStrip.compact, !d.expanded)
        const badge = findChild(f.s.navTarget("followups"), "badge")
        compare(badge.visible, d.expanded)
    }

    function test_badge_data() {
        return [
            { tag: "none", due: 0, shown: false, text: "", name: "Follow-ups" },
            { tag: "one", due: 1, shown: true, text: "1", name: "Follow-ups, 1" },
            { tag: "hundred", due: 100, shown: true, text: "100", name: "Follow-ups, 100" }
        ]
    }
    function test_badge(d) {
        const f = make()
        dialer.followUpsDue = d.due
        const row = f.s.navTarget("followups")
        const badge = findChild(row, "badge")
        compare(badge.visible, d.shown)
        // The count is heard with the row, not only seen.
        compare(row.Accessible.name, d.name)
        if (d.shown) {
            compare(badge.children[0].text, d.text)
            compare(badge.width, Math.max(16, badge.children[0].implicitWidth + 8))
        }
    }

    function test_noActiveRow() {
        const f = make({ "currentView": "history" })
        for (const e of f.s.items)
            verify(!f.s.navTarget(e.k).active)
        compare(f.s.navTarget("history"), null)
        f.s.visible = false
        compare(f.s.navTarget("dialer"), null)
    }

    function rectOf(item) {
        const p = item.mapToItem(testCase, 0, 0)
        return Qt.rect(p.x, p.y, item.width, item.height)
    }
    function overlaps(a, b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height
    }

    // The rail's label stands beside its row, over no other row, and a click on the row above
    // still reaches it.
    function test_railTipLeavesRowsFree_data() {
        return [
            { tag: "keyboard", keyboard: true },
            { tag: "pointer", keyboard: false },
            { tag: "the rail narrows under it", keyboard: true, unpin: true }
        ]
    }
    function test_railTipLeavesRowsFree(d) {
        const f = make({ "rail": true, "pinned": !!d.unpin })
        const row = f.s.navTarget("contacts")
        const above = f.s.navTarget("dialer")
        if (d.keyboard)
            row.forceActiveFocus(Qt.TabFocusReason)
        else
            mouseMove(row)
        if (d.unpin) {
            f.s.pinned = false
            tryVerify(() => f.s.width === f.s.reservedWidth && row.width < 60)
        }
        tryVerify(() => row.tip.visible)
        compare(row.tip.children[0].text, "Contacts")
        const tip = rectOf(row.tip)
        verify(tip.x >= rectOf(row).x + row.width, "beside the row")
        verify(tip.x <= rectOf(row).x + row.width + 12, "next to the row, not where it once ended")
        for (const e of f.s.items)
            verify(!overlaps(tip, rectOf(f.s.navTarget(e.k))), "covers " + e.k)
        mouseClick(above)
        compare(f.spy.count, 1)
        compare(f.spy.signalArguments[0][0], "dialer")
    }

    // A page change sends every rail label aside: a row that keeps the focus (or the pointer)
    // while another page opens does not leave its label over that page. It comes back when the
    // focus or the pointer returns to the row.
    function test_railTipStepsAsideOnPageChange_data() {
        return [
            { tag: "focused row", keyboard: true },
            { tag: "hovered row", keyboard: false }
        ]
    }
    function test_railTipStepsAsideOnPageChange(d) {
        const f = make({ "rail": true, "currentView": "dialer" })
        const row = f.s.navTarget("dialer")
        const other = f.s.navTarget("contacts")
        mouseMove(f.s, f.s.width / 2, 4)
        if (d.keyboard)
            row.forceActiveFocus(Qt.TabFocusReason)
        else
            mouseMove(row)
        tryVerify(() => row.tip.visible)
        f.s.currentView = "contacts"
        verify(!row.tip.visible, "the label stays over the new page")
        if (d.keyboard) {
            other.forceActiveFocus(Qt.TabFocusReason)
            row.forceActiveFocus(Qt.BacktabFocusReason)
        } else {
            mouseMove(f.s, f.s.width / 2, 4)
            mouseMove(row)
        }
        tryVerify(() => row.tip.visible)
    }

    // Once a rail row is chosen its label steps aside, so it does not lie over the page the agent
    // now turns to; it comes back when the pointer or the focus returns to the row.
    function test_railTipStepsAsideOnceChosen_data() {
        return [
            { tag: "pointer", keyboard: false, key: 0 },
            { tag: "Return", keyboard: true, key: Qt.Key_Return },
            { tag: "Space", keyboard: true, key: Qt.Key_Space }
        ]
    }
    function test_railTipStepsAsideOnceChosen(d) {
        const f = make({ "rail": true })
        const row = f.s.navTarget("followups")
        const other = f.s.navTarget("contacts")
        // The pointer rests away from the rows, where an earlier case may have left it.
        mouseMove(f.s, f.s.width / 2, 4)
        if (d.keyboard)
            row.forceActiveFocus(Qt.TabFocusReason)
        else
            mouseMove(row)
        tryVerify(() => row.tip.visible)
        if (d.keyboard)
            keyClick(d.key)
        else
            mouseClick(row)
        compare(f.spy.count, 1)
        compare(f.spy.signalArguments[0][0], "followups")
        verify(!row.tip.visible, "the label stays over the page")
        if (d.keyboard) {
            other.forceActiveFocus(Qt.TabFocusReason)
            tryVerify(() => other.tip.visible)
            row.forceActiveFocus(Qt.BacktabFocusReason)
        } else {
            mouseMove(f.s, f.s.width / 2, 4)
            verify(!row.hovered)
            mouseMove(row)
        }
        tryVerify(() => row.tip.visible)
    }
}

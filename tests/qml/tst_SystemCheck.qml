// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer
import "../../qml/shell/SystemCheckLogic.js" as Logic
import "support/Waits.js" as Waits

TestCase {
    id: testCase
    name: "SystemCheck"
    width: 600
    height: 400
    visible: true
    when: windowShown

    function rec(key, status, value) {
        return { "key": key, "label": key, "value": value || key + " ok", "status": status, "detail": "" }
    }

    Rectangle {
        id: button
        x: 400
        y: 20
        width: 34
        height: 34
        SystemCheckDot { id: dot }
    }
    TextInput {
        id: field
        y: 300
        width: 200
        height: 30
    }

    Component {
        id: flyoutComponent
        SystemCheckFlyout { anchorItem: button }
    }

    function find(item, name, out) {
        if (!item)
            return out
        if (String(item.objectName).indexOf(name) === 0)
            out.push(item)
        for (let i = 0; i < item.children.length; ++i)
            find(item.children[i], name, out)
        return out
    }

    function init() {
        systemInfo.calls = []
        systemInfo.checks = [rec("os", "pass"), rec("ram", "pass"), rec("cpu", "pass"),
                             rec("mic", "pass"), rec("speaker", "pass"), rec("net", "pass")]
    }

    function test_rows_data() {
        return [
            { tag: "six records, any order",
              checks: [rec("speaker", "pass"), rec("cpu", "pass"), rec("net", "pass"), rec("ram", "pass"),
                       rec("mic", "pass"), rec("os", "pass")],
              keys: ["os", "net", "mic", "speaker"], overall: "pass" },
            { tag: "cpu and ram fail", checks: [rec("os", "pass"), rec("cpu", "fail"), rec("ram", "fail")],
              keys: ["os"], overall: "pass" },
            { tag: "one fail", checks: [rec("os", "pass"), rec("net", "warn"), rec("mic", "fail")],
              keys: ["os", "net", "mic"], overall: "fail" },
            { tag: "warn", checks: [rec("os", "pass"), rec("net", "warn", "Checking…")],
              keys: ["os", "net"], overall: "warn" },
            { tag: "odd status", checks: [rec("os", "odd")], keys: ["os"], overall: "warn" },
            { tag: "first record wins", checks: [rec("os", "pass"), rec("os", "fail")], keys: ["os"], overall: "pass" },
            { tag: "none", checks: [], keys: [], overall: "pass" }
        ]
    }
    function test_rows(d) {
        const rows = Logic.rows(d.checks)
        compare(rows.map(r => r.key), d.keys)
        compare(Logic.overall(rows), d.overall)
    }

    // The live microphone check and the device record tell one story: the strip's "Mic silent"
    // is never a green "Ready".
    function test_micCheckWins_data() {
        return [
            { tag: "silent", state: "silent", record: "pass", status: "fail", value: "Mic silent", pill: "Issues", dot: "red" },
            { tag: "blocked", state: "denied", record: "pass", status: "fail", value: "Mic blocked", pill: "Issues", dot: "red" },
            { tag: "no mic", state: "nomic", record: "pass", status: "fail", value: "No mic", pill: "Issues", dot: "red" },
            { tag: "checking", state: "checking", record: "pass", status: "warn", value: "Checking…", pill: "Checking", dot: "amber" },
            { tag: "ok", state: "ok", record: "pass", status: "pass", value: "Built-in", pill: "Ready", dot: "green" },
            { tag: "no check", state: "", record: "pass", status: "pass", value: "Built-in", pill: "Ready", dot: "green" },
            { tag: "record fails first", state: "checking", record: "fail", status: "fail", value: "Built-in", pill: "Issues", dot: "red" }
        ]
    }
    function test_micCheckWins(d) {
        systemInfo.checks = [rec("os", "pass"), rec("mic", d.record, "Built-in")]
        const mic = { "state": d.state }
        dot.mic = mic
        const f = createTemporaryObject(flyoutComponent, testCase, { "mic": mic })
        f.open()
        tryCompare(f, "opened", true)
        const row = f.entries.filter(r => r.key === "mic")[0]
        compare(row.status, d.status)
        compare(find(f.contentItem, "sysValue", [])[1].text, d.value)
        compare(find(f.contentItem, "sysPillText", [])[0].text, d.pill)
        tryCompare(dot, "color", Theme[d.dot])
        dot.mic = null
    }

    function test_toneAndPill_data() {
        return [ { tag: "pass", s: "pass", tone: "green", pill: "ready" },
                 { tag: "fail", s: "fail", tone: "red", pill: "issues" },
                 { tag: "warn", s: "warn", tone: "amber", pill: "checking" },
                 { tag: "other", s: "", tone: "amber", pill: "checking" } ]
    }
    function test_toneAndPill(d) {
        compare(Logic.tone(d.s), d.tone)
        compare(Logic.pill(d.s), d.pill)
    }

    function test_dot_data() {
        return [ { tag: "pass", checks: [rec("os", "pass")], color: "green" },
                 { tag: "warn", checks: [rec("os", "pass"), rec("net", "warn")], color: "amber" },
                 { tag: "fail", checks: [rec("net", "warn"), rec("mic", "fail")], color: "red" },
                 { tag: "cpu fail ignored", checks: [rec("os", "pass"), rec("cpu", "fail")], color: "green" } ]
    }
    function test_dot(d) {
        systemInfo.checks = d.checks
        tryCompare(dot, "color", Theme[d.color])
        compare(dot.x, button.width - 11)
    }

    function test_hoverOpens() {
        const f = createTemporaryObject(flyoutComponent, testCase)
        f.anchorHovered = true
        tryCompare(f, "opened", true, Waits.ceiling)
        compare(f.x, button.width - f.width)
        compare(f.y, button.height + 8)
        const labels = find(f.contentItem, "sysLabel", []).map(t => t.text)
        compare(labels, ["Operating system", "Internet", "Microphone", "Speakers / headset"])
        compare(find(f.contentItem, "sysPillText", [])[0].text, "Ready")
        // Derived again while open.
        systemInfo.checks = [rec("os", "pass"), rec("mic", "fail", "Not found")]
        compare(find(f.contentItem, "sysPillText", [])[0].text, "Issues")
        compare(find(f.contentItem, "sysLabel", []).length, 2)
        mouseClick(find(f.contentItem, "sysRecheck", [])[0])
        compare(systemInfo.calls, [{ "name": "refresh", "args": [] }])
        verify(f.opened)
        f.anchorHovered = false
        tryCompare(f, "opened", false, Waits.ceiling)
    }

    function test_blockedWhileSheetOpen() {
        const f = createTemporaryObject(flyoutComponent, testCase, { "blocked": true })
        // Proves the wait could see an opening: an unblocked twin opens within it.
        const g = createTemporaryObject(flyoutComponent, testCase)
        f.anchorHovered = true
        g.anchorHovered = true
        tryCompare(g, "opened", true, Waits.ceiling)
        verify(!f.opened)
    }

    // Hovering opens it without taking the focus: typing goes on where it was, and Escape
    // still closes it.
    function test_keepsTheFocusAndClosesOnEscape() {
        field.forceActiveFocus()
        const f = createTemporaryObject(flyoutComponent, testCase)
        f.anchorHovered = true
        tryCompare(f, "opened", true, Waits.ceiling)
        verify(field.activeFocus)
        keyClick(Qt.Key_Escape)
        tryCompare(f, "visible", false)
        verify(field.activeFocus)
    }

    // A long value keeps to its column and wraps there, whole, inside the flyout: cut short it
    // could be read nowhere else.
    function test_longValueReadsWhole() {
        const osName = "Debian GNU/Linux 12 (bookworm) x86_64 with a kernel name that keeps going"
        systemInfo.checks = [rec("os", "pass", osName), rec("net", "pass", "Online")]
        const f = createTemporaryObject(flyoutComponent, testCase)
        f.open()
        tryCompare(f, "opened", true)
        const v = find(f.contentItem, "sysValue", [])[0]
        verify(v.width <= 112)
        compare(v.text, osName)
        verify(!v.truncated, "the value is cut")
        verify(v.lineCount > 1)
        // Its lines lie inside the flyout, above the next row.
        const bottom = v.mapToItem(f.contentItem, 0, v.height).y
        verify(bottom <= f.contentItem.height + 0.5, "below the flyout's content: " + bottom)
        verify(bottom <= find(f.contentItem, "sysRow_net", [])[0].y + 0.5, "over the next row")
    }

    // A connection that failed says what to do under the rows, for a screen reader too; nothing
    // is added while it is checked or up, nor for another row's failure.
    function test_failedConnectionSaysWhatToDo_data() {
        const what = "Can't reach the service. Check the cable, Wi-Fi or VPN, then check again."
        const net = (status, value) => ({ "key": "net", "label": "", "value": value, "status": status,
                                          "detail": status === "fail" ? what : "Needed for calls" })
        return [
            { tag: "failed", checks: [rec("os", "pass"), net("fail", "Not connected")], hint: what },
            { tag: "checking", checks: [rec("os", "pass"), net("warn", "Checking…")], hint: "" },
            { tag: "connected", checks: [rec("os", "pass"), net("pass", "Connected")], hint: "" },
            { tag: "another row fails",
              checks: [{ "key": "mic", "label": "", "value": "Not found", "status": "fail", "detail": "A microphone is required" },
                       net("pass", "Connected")], hint: "" }
        ]
    }
    function test_failedConnectionSaysWhatToDo(d) {
        systemInfo.checks = d.checks
        const f = createTemporaryObject(flyoutComponent, testCase)
        f.open()
        tryCompare(f, "opened", true)
        const hint = find(f.contentItem, "sysHint", [])[0]
        verify(hint, "no hint line")
        compare(hint.visible, d.hint !== "")
        compare(hint.text, d.hint)
        if (d.hint === "")
            return
        compare(hint.Accessible.role, Accessible.StaticText)
        compare(hint.Accessible.name, d.hint)
        verify(!hint.truncated)
        // Its lines lie inside the flyout once the layout has taken in their wrapping.
        const bottom = () => hint.mapToItem(f.contentItem, 0, hint.height).y
        tryVerify(() => bottom() <= f.contentItem.height + 0.5, Waits.ceiling, "below the flyout's content: " + bottom())
        verify(hint.lineCount > 1)
    }

    // A screen reader meets each row with its label and value, and the verdict pill with its word.
    function test_screenReader_data() {
        return [
            { tag: "ready", checks: [rec("os", "pass", "Debian GNU/Linux 12 (bookworm)"), rec("net", "pass", "Online")],
              rows: ["Operating system: Debian GNU/Linux 12 (bookworm)", "Internet: Online"], pill: "Status: Ready" },
            { tag: "issues", checks: [rec("mic", "fail", "Not found"), rec("speaker", "pass", "Speakers")],
              rows: ["Microphone: Not found", "Speakers / headset: Speakers"], pill: "Status: Issues" }
        ]
    }
    function test_screenReader(d) {
        systemInfo.checks = d.checks
        const f = createTemporaryObject(flyoutComponent, testCase)
        f.open()
        tryCompare(f, "opened", true)
        const rows = find(f.contentItem, "sysRow_", [])
        compare(rows.map(r => r.Accessible.role), rows.map(() => Accessible.StaticText))
        compare(rows.map(r => r.Accessible.name), d.rows)
        const pill = find(f.contentItem, "sysPill", [])[0]
        compare(pill.Accessible.role, Accessible.StaticText)
        compare(pill.Accessible.name, d.pill)
        // The words inside are read once, through their row and pill.
        for (const t of find(f.contentItem, "sysLabel", []).concat(find(f.contentItem, "sysValue", []),
                                                                   find(f.contentItem, "sysPillText", [])))
            verify(t.Accessible.ignored, t.objectName + " is read twice")
        compare(f.contentItem.parent.title, "System check")
    }
}

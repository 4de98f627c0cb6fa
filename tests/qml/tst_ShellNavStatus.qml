// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer

TestCase {
    id: testCase
    name: "ShellNavStatus"
    width: 400
    height: 400
    visible: true
    when: windowShown

    // The microphone check and the inbound stream, under their real member names.
    QtObject {
        id: micFake
        property string state: "unknown"
        property double level: 0
        property bool metering: false
        property var calls: []
        function startMeter() { calls = calls.concat(["startMeter"]); metering = true }
        function stopMeter() { calls = calls.concat(["stopMeter"]); metering = false; level = 0 }
    }
    QtObject {
        id: inboundFake
        property bool connected: true
    }
    Component {
        id: stripComponent
        StatusStrip { width: 168; mic: micFake; inbound: inboundFake }
    }

    function make(compact) {
        const s = createTemporaryObject(stripComponent, testCase, { "compact": compact })
        verify(s)
        waitForRendering(s)
        return s
    }
    function cleanup() {
        micFake.state = "unknown"
        micFake.level = 0
        micFake.metering = false
        micFake.calls = []
        inboundFake.connected = true
        app.loggedIn = true
        availability.isAvailable = true
    }

    function test_mic_data() {
        return [
            { tag: "ok", state: "ok", glyph: "mic", tint: "green", label: "Mic" },
            { tag: "checking", state: "checking", glyph: "mic", tint: "amber", label: "Checking…" },
            { tag: "denied", state: "denied", glyph: "mic-off", tint: "red", label: "Mic blocked" },
            { tag: "nomic", state: "nomic", glyph: "mic-off", tint: "red", label: "No mic" },
            { tag: "silent", state: "silent", glyph: "mic-off", tint: "red", label: "Mic silent" },
            { tag: "unknown", state: "unknown", glyph: "mic", tint: "red", label: "Mic" }
        ]
    }
    function test_mic(d) {
        micFake.state = d.state
        const s = make(false)
        compare(s.micIcon.name, d.glyph)
        compare(s.micIcon.color, Theme[d.tint])
        compare(s.micLabel, d.label)
        compare(s.micTip, d.label + " — click to test")
    }

    function test_rows_data() {
        return [
            { tag: "all good", inn: true, conn: true, avail: true,
              acc: ["Account", "Account", "green"], inb: ["Inbound ready", "green"], av: ["Available", "check", "green"] },
            { tag: "signed out, offline, unavailable", inn: false, conn: false, avail: false,
              acc: ["Signed out", "Account", "red"], inb: ["Inbound offline", "red"], av: ["Unavailable", "clock", "amber"] }
        ]
    }
    function test_rows(d) {
        app.loggedIn = d.inn
        inboundFake.connected = d.conn
        availability.isAvailable = d.avail
        const s = make(false)
        compare(s.accountRow.text, d.acc[0])
        compare(s.accountRow.label, d.acc[1])
        compare(s.accountRow.tint, Theme[d.acc[2]])
        compare(s.inboundRow.text, d.inb[0])
        compare(s.inboundRow.tint, Theme[d.inb[1]])
        compare(s.availableRow.text, d.av[0])
        compare(s.availableRow.glyph, d.av[1])
        compare(s.availableRow.tint, Theme[d.av[2]])
    }

    function test_level_data() {
        return [
            { tag: "silent", level: 0, fill: 0, band: "green" },
            { tag: "0.22", level: 0.22, fill: 0.352, band: "green" },
            { tag: "above 0.22", level: 0.23, fill: 0.368, band: "amber" },
            { tag: "0.62", level: 0.62, fill: 0.992, band: "amber" },
            { tag: "above 0.62", level: 0.63, fill: 1, band: "red" },
            { tag: "0.7", level: 0.7, fill: 1, band: "red" }
        ]
    }
    function test_level(d) {
        const s = make(false)
        micFake.level = d.level
        tryVerify(() => Math.abs(s.meterFill.width - s.meter.width * d.fill) < 0.01)
        compare(s.meterFill.color, Theme[d.band])
    }

    function test_toggle_data() {
        return [
            { tag: "full", compact: false },
            { tag: "compact", compact: true }
        ]
    }
    function test_toggle(d) {
        const s = make(d.compact)
        compare(s.testLink.visible, !d.compact)
        compare(s.micArea.enabled, d.compact)
        // The compact rail shows no idle meter.
        compare(s.meter.visible, !d.compact)
        mouseClick(d.compact ? s.micIcon : s.testLink)
        compare(micFake.calls, ["startMeter"])
        verify(s.meter.visible)
        compare(s.testLink.text, "Stop")
        compare(s.micTip, "Mic — click to stop the test")
        // Switching form keeps the running test and its meter.
        s.compact = !d.compact
        verify(s.meter.visible)
        s.compact = d.compact
        mouseClick(d.compact ? s.micIcon : s.testLink)
        compare(micFake.calls, ["startMeter", "stopMeter"])
        compare(s.meter.visible, !d.compact)
    }

    // A screen reader finds every status with its words, in both forms; the test is reached
    // with Tab, rings, and Return or Space starts and stops it.
    function test_accessibleAndKeyboard_data() {
        return [
            { tag: "full, Space", compact: false, key: Qt.Key_Space },
            { tag: "full, Return", compact: false, key: Qt.Key_Return },
            { tag: "compact, Return", compact: true, key: Qt.Key_Return }
        ]
    }
    function test_accessibleAndKeyboard(d) {
        inboundFake.connected = false
        const s = make(d.compact)
        for (const [row, name] of [[s.accountRow, "Account"], [s.inboundRow, "Inbound offline"],
                                   [s.availableRow, "Available"]]) {
            compare(row.Accessible.role, Accessible.StaticText)
            compare(row.Accessible.name, name)
        }
        const control = d.compact ? s.micIcon : s.testLink
        compare(control.Accessible.role, Accessible.Button)
        testCase.forceActiveFocus()
        keyClick(Qt.Key_Tab)
        verify(control.activeFocus, "Tab did not reach the microphone test")
        let ring = null
        for (let i = 0; i < control.children.length; ++i) {
            if (control.children[i].innerRadius !== undefined && control.children[i].shown !== undefined)
                ring = control.children[i]
        }
        verify(ring && ring.visible, "no ring on the microphone test")
        keyClick(d.key)
        compare(micFake.calls, ["startMeter"])
        verify(s.meter.visible)
        keyClick(d.key)
        compare(micFake.calls, ["startMeter", "stopMeter"])
    }

    // In the rail a status tip stands beside the rail, level with its icon, not over the page
    // above and to the right of it.
    function test_railTipsBesideTheRail_data() {
        return [
            { tag: "status row", name: "statusTip" },
            { tag: "microphone", name: "micTip" }
        ]
    }
    function test_railTipsBesideTheRail(d) {
        const s = createTemporaryObject(stripComponent, testCase, { "compact": true, "width": 56 })
        verify(s)
        waitForRendering(s)
        const tip = findChild(s, d.name)
        verify(tip)
        mouseMove(tip.parent)
        tryVerify(() => tip.opened)
        const box = tip.background
        const left = box.mapToItem(s, 0, 0).x
        verify(left >= s.width, "the tip starts at " + left + ", inside the rail of " + s.width)
        const iconMid = tip.parent.mapToItem(s, 0, tip.parent.height / 2).y
        const tipMid = box.mapToItem(s, 0, box.height / 2).y
        verify(Math.abs(tipMid - iconMid) <= 1, "level with its icon: " + tipMid + " vs " + iconMid)
        mouseMove(testCase, testCase.width - 4, testCase.height - 4)
        tryVerify(() => !tip.visible)
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer

Item {
    id: host
    width: 400
    height: 100

    Component {
        id: meterComponent
        BandwidthMeter {}
    }

    TestCase {
        name: "BandwidthMeter"
        when: windowShown

        function init() {
            netMeter.totalKbps = 0; netMeter.upKbps = 0; netMeter.downKbps = 0; netMeter.sessionMB = 0
            call.totalKbps = 0; call.upKbps = 0; call.downKbps = 0; call.legacyKbps = 0
            call.savedPercent = 0; call.wireFormat = "JSON base64"; call.state = "idle"
        }

        function test_readout_data() {
            return [
                { tag: "idle", app: [3.2, 1.2, 2.0, 0.44], media: [0, 0, 0, 0, 0], wire: "JSON base64",
                  total: "3.2 kbps", split: "↑1 ↓2", onCall: false, chip: "",
                  tip: "Idle — notification stream only\nAll app traffic · 0.4 MB this session" },
                { tag: "json call", app: [148.4, 74, 74.4, 3], media: [70, 69, 139, 70, 0], wire: "JSON base64",
                  total: "148 kbps", split: "↑74 ↓74", onCall: true, chip: "",
                  tip: "On call · JSON base64 · media 70.0 kbps up, 69.0 kbps down\nAll app traffic · 3.0 MB this session" },
                { tag: "binary call", app: [135, 70, 65, 3], media: [67.2, 64, 131.2, 122.3, 45],
                  wire: "μ-law binary", total: "135 kbps", split: "↑70 ↓65", onCall: true, chip: "45% less",
                  tip: "On call · μ-law binary · media 67.2 kbps up; the old JSON format would use 122.3 kbps for the same audio\nAll app traffic · 3.0 MB this session" },
            ]
        }
        function test_readout(data) {
            netMeter.totalKbps = data.app[0]; netMeter.upKbps = data.app[1]
            netMeter.downKbps = data.app[2]; netMeter.sessionMB = data.app[3]
            call.upKbps = data.media[0]; call.downKbps = data.media[1]; call.totalKbps = data.media[2]
            call.legacyKbps = data.media[3]; call.savedPercent = data.media[4]; call.wireFormat = data.wire
            const m = createTemporaryObject(meterComponent, host)
            compare(m.onCall, data.onCall)
            compare(findChild(m, "total").text, data.total)
            compare(findChild(m, "split").text, data.split)
            compare(findChild(m, "total").color, data.onCall ? Theme.text : Theme.textDim)
            compare(findChild(m, "glyph").color, data.onCall ? Theme.green : Theme.textDim)
            const chip = findChild(m, "chip")
            compare(chip.visible, data.chip !== "")
            // A hidden chip takes no room in the row.
            if (data.chip === "")
                compare(m.implicitWidth, findChild(m, "split").x + findChild(m, "split").width)
            compare(m.tooltipText, data.tip)
        }

        // Kept steady, the meter is as wide idle as on a call with a saving, and with a thousand
        // kbps as with none: nothing beside it moves as the figures tick. The figures sit against
        // its right end, the spare room before them. The saving is the live call's: without one its
        // chip neither comes nor keeps a room.
        function test_steadyRoom_data() {
            return [
                { tag: "traffic comes", state: "in-progress", app: [148.4, 74, 74.4], saved: 0, chip: false },
                { tag: "a saving comes", state: "in-progress", app: [135, 70, 65], saved: 45, chip: true },
                { tag: "heavy traffic", state: "in-progress", app: [1250, 880, 370], saved: 0, chip: false },
                { tag: "the widest saving", state: "in-progress", app: [0, 0, 0], saved: 99, chip: true },
                { tag: "heavy traffic, no call", state: "idle", app: [1250, 880, 370], saved: 0, chip: false },
                { tag: "a saving left after the call", state: "completed", app: [3, 1, 2], saved: 45, chip: false }
            ]
        }
        function test_steadyRoom(data) {
            call.state = data.state
            const m = createTemporaryObject(meterComponent, host, { "steadyRoom": true })
            const rest = m.implicitWidth
            netMeter.totalKbps = data.app[0]; netMeter.upKbps = data.app[1]; netMeter.downKbps = data.app[2]
            call.totalKbps = data.app[0]; call.savedPercent = data.saved
            compare(findChild(m, "chip").visible, data.chip)
            waitForItemPolished(m)
            compare(m.implicitWidth, rest)
            const last = data.chip ? findChild(m, "chipSlot") : findChild(m, "split")
            compare(last.x + last.width, m.implicitWidth)
        }
        // Without a live call the meter keeps no room for the saving's chip.
        function test_steadyRoomWithoutCall() {
            call.state = "in-progress"
            const live = createTemporaryObject(meterComponent, host, { "steadyRoom": true })
            waitForItemPolished(live)
            const withCall = live.implicitWidth
            call.state = "idle"
            waitForItemPolished(live)
            verify(live.implicitWidth < withCall, "the chip's room is kept without a call")
        }

        function test_followsSamples() {
            const m = createTemporaryObject(meterComponent, host)
            compare(findChild(m, "total").text, "0.0 kbps")
            netMeter.totalKbps = 9.96
            compare(findChild(m, "total").text, "10.0 kbps")
            call.totalKbps = 1
            verify(m.onCall)
        }

        function test_tooltipOnHover() {
            const m = createTemporaryObject(meterComponent, host)
            mouseMove(m, 5, m.height / 2)
            const tip = findChild(m, "tooltip")
            tryCompare(tip, "visible", true)
            compare(tip.text, m.tooltipText)
        }
    }
}

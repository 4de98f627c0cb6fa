// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer
import "support/Waits.js" as Waits

Item {
    id: host
    width: 200
    height: 100

    Component {
        id: indicatorComponent
        NetworkIndicator {}
    }

    TestCase {
        name: "NetworkIndicator"
        when: windowShown

        function init() {
            network.level = "unknown"
            network.bars = 0
            network.label = "Checking connection…"
            network.detail = "Measuring connection quality…"
            network.calls = []
        }

        function make(props) {
            const n = createTemporaryObject(indicatorComponent, host, props || {})
            verify(n)
            return n
        }

        function bar(n, i) {
            return findChild(n, "bars").children[i]
        }

        function test_levels_data() {
            return [
                { tag: "unknown", level: "unknown", bars: 0, tint: "textFaint", slash: false },
                { tag: "good", level: "good", bars: 4, tint: "green", slash: false },
                { tag: "fair", level: "fair", bars: 3, tint: "amber", slash: false },
                { tag: "poor", level: "poor", bars: 2, tint: "red", slash: false },
                { tag: "poor slow", level: "poor", bars: 1, tint: "red", slash: false },
                { tag: "offline", level: "offline", bars: 0, tint: "red", slash: true },
            ]
        }
        function test_levels(data) {
            network.level = data.level
            network.bars = data.bars
            const n = make()
            compare(n.tint, Theme[data.tint])
            compare(findChild(n, "slash").visible, data.slash)
            const faint = Qt.rgba(n.tint.r, n.tint.g, n.tint.b, 0.22)
            for (let i = 0; i < 4; ++i) {
                const b = bar(n, i)
                compare(b.height, 5 + 3 * i)
                tryVerify(() => Qt.colorEqual(b.color, i < data.bars ? n.tint : faint), Waits.ceiling, "bar " + i)
            }
        }

        function test_absentProbe() {
            const n = make({ probe: null })
            compare(n.level, "unknown")
            compare(n.tooltipText, "Connection")
            verify(!n.pulsing)
            mouseClick(n)
            compare(network.calls.length, 0)
        }

        function test_clickProbesAndTooltip() {
            network.level = "fair"
            network.label = "Fair connection"
            network.detail = "Latency 180 ms · jitter 12 ms\nUsable, but audio may occasionally break up."
            const n = make()
            compare(n.tooltipText, "Fair connection\nLatency 180 ms · jitter 12 ms\nUsable, but audio may occasionally break up.")
            mouseClick(n)
            compare(network.calls.map(c => c.name), ["probeNow"])
            const tip = findChild(n, "tooltip")
            tryCompare(tip, "visible", true)
            compare(tip.text, n.tooltipText)
        }

        // The pulse runs while the meter can be seen, and not while it is hidden; it finishes its
        // beat at full opacity.
        function test_pulseOnlyWhileVisible() {
            network.level = "offline"
            const n = make()
            const pulse = findChild(n, "pulse")
            verify(pulse)
            verify(pulse.running)
            tryVerify(() => n.opacity < 0.9)
            n.visible = false
            verify(!pulse.running)
            tryCompare(n, "opacity", 1.0)
            n.visible = true
            verify(pulse.running)
            // Back to a good link: the pulse stops with the opacity at exactly 1.
            tryVerify(() => n.opacity < 0.9)
            network.level = "good"
            verify(!pulse.running)
            tryCompare(n, "opacity", 1.0)
        }

        // A link that turns poor or lost pulses a few times and then rests at full opacity; a
        // change between the two pulses again.
        function test_pulseRests() {
            network.level = "poor"
            const n = make()
            const pulse = findChild(n, "pulse")
            verify(pulse.running)
            tryVerify(() => !pulse.running, Waits.ceiling)
            compare(n.opacity, 1.0)
            network.level = "offline"
            verify(pulse.running)
            tryVerify(() => !pulse.running, Waits.ceiling)
            compare(n.opacity, 1.0)
        }

        function test_hiddenParentStopsPulse() {
            network.level = "poor"
            const n = make()
            verify(findChild(n, "pulse").running)
            host.visible = false
            verify(!findChild(n, "pulse").running)
            host.visible = true
            verify(findChild(n, "pulse").running)
        }
    }
}

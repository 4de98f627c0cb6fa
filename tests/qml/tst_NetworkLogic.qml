// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import "../../qml/kit/NetworkLogic.js" as Logic

TestCase {
    name: "NetworkLogic"

    function test_level_data() {
        return [
            { tag: "good", level: "good", tint: "green", struck: false, pulses: false },
            { tag: "fair", level: "fair", tint: "amber", struck: false, pulses: false },
            { tag: "poor", level: "poor", tint: "red", struck: false, pulses: true },
            { tag: "offline", level: "offline", tint: "red", struck: true, pulses: true },
            { tag: "unknown", level: "unknown", tint: "textFaint", struck: false, pulses: false },
            { tag: "unexpected", level: "bogus", tint: "textFaint", struck: false, pulses: false },
        ]
    }
    function test_level(data) {
        compare(Logic.tint(data.level), data.tint)
        compare(Logic.struck(data.level), data.struck)
        compare(Logic.pulses(data.level), data.pulses)
    }

    // Bars fill from the left; the count comes from the probe.
    function test_filled_data() {
        return [
            { tag: "none", bars: 0, filled: [false, false, false, false] },
            { tag: "poor slow", bars: 1, filled: [true, false, false, false] },
            { tag: "poor", bars: 2, filled: [true, true, false, false] },
            { tag: "fair", bars: 3, filled: [true, true, true, false] },
            { tag: "good", bars: 4, filled: [true, true, true, true] },
        ]
    }
    function test_filled(data) {
        for (let i = 0; i < Logic.barCount; ++i)
            compare(Logic.filled(i, data.bars), data.filled[i], "bar " + i)
    }

    function test_barHeights() {
        compare([0, 1, 2, 3].map(Logic.barHeight), [5, 8, 11, 14])
    }

    function test_tooltip_data() {
        return [
            { tag: "absent", present: false, out: "Connection" },
            { tag: "fair", present: true, label: "Fair connection",
              detail: "Latency 180 ms · jitter 12 ms\nUsable, but audio may occasionally break up.",
              out: "Fair connection\nLatency 180 ms · jitter 12 ms\nUsable, but audio may occasionally break up." },
        ]
    }
    function test_tooltip(data) {
        compare(Logic.tooltip(data.present, data.label || "", data.detail || "", "Connection"), data.out)
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import "../../qml/kit/TrafficFormat.js" as Traffic

TestCase {
    name: "TrafficFormat"

    function test_kbps_data() {
        return [
            { tag: "zero", v: 0, out: "0.0 kbps" },
            { tag: "small", v: 3.2, out: "3.2 kbps" },
            { tag: "decimal half up", v: 1.45, out: "1.5 kbps" },
            { tag: "rounds up to ten", v: 9.96, out: "10.0 kbps" },
            { tag: "just below ten", v: 9.94, out: "9.9 kbps" },
            { tag: "ten", v: 10, out: "10 kbps" },
            { tag: "ten point four", v: 10.4, out: "10 kbps" },
            { tag: "integer half up", v: 10.5, out: "11 kbps" },
            { tag: "large", v: 48.4, out: "48 kbps" },
            { tag: "undefined", v: undefined, out: "0.0 kbps" },
        ]
    }
    function test_kbps(data) {
        compare(Traffic.kbps(data.v), data.out)
    }

    function test_split_data() {
        return [
            { tag: "idle", up: 0, down: 0, out: "↑0 ↓0" },
            { tag: "rounded", up: 12.5, down: 30.4, out: "↑13 ↓30" },
            { tag: "one way", up: 64.2, down: 0, out: "↑64 ↓0" },
        ]
    }
    function test_split(data) {
        compare(Traffic.split(data.up, data.down), data.out)
    }

    // The call is live exactly while media was counted; the chip shows only for a real saving.
    function test_thresholds_data() {
        return [
            { tag: "between calls", total: 0, saved: 0, onCall: false, chip: false },
            { tag: "json path", total: 0.1, saved: 0, onCall: true, chip: false },
            { tag: "binary path", total: 80, saved: 1, onCall: true, chip: true },
            { tag: "stale saving", total: 0, saved: 45, onCall: false, chip: true },
        ]
    }
    function test_thresholds(data) {
        compare(Traffic.onCall(data.total), data.onCall)
        compare(Traffic.showSavings(data.saved), data.chip)
    }

    readonly property var texts: ({
        "idle": "Idle — notification stream only\n",
        "saving": "On call · %1 · media %2 kbps up; the old JSON format would use %3 kbps for the same audio\n",
        "media": "On call · %1 · media %2 kbps up, %3 kbps down\n",
        "session": "All app traffic · %1 MB this session"
    })

    function test_tooltip_data() {
        return [
            { tag: "idle", m: { callTotalKbps: 0, savedPercent: 0, wireFormat: "JSON base64", upKbps: 0,
                downKbps: 0, legacyKbps: 0, sessionMB: 1.26 },
              out: "Idle — notification stream only\nAll app traffic · 1.3 MB this session" },
            { tag: "json", m: { callTotalKbps: 140, savedPercent: 0, wireFormat: "JSON base64", upKbps: 70.04,
                downKbps: 69.96, legacyKbps: 70, sessionMB: 12 },
              out: "On call · JSON base64 · media 70.0 kbps up, 70.0 kbps down\nAll app traffic · 12.0 MB this session" },
            { tag: "binary", m: { callTotalKbps: 130, savedPercent: 45, wireFormat: "μ-law binary", upKbps: 67.2,
                downKbps: 64, legacyKbps: 122.25, sessionMB: 0 },
              out: "On call · μ-law binary · media 67.2 kbps up; the old JSON format would use 122.3 kbps for the same audio\nAll app traffic · 0.0 MB this session" },
        ]
    }
    function test_tooltip(data) {
        compare(Traffic.tooltip(texts, data.m), data.out)
    }
}

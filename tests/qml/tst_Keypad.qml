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
        name: "Keypad"
        when: windowShown

        property var log: []

        Component {
            id: pad
            Keypad {
                width: 300
                height: 300
                // The tone's log entry must already be there when the press arrives.
                onPress: d => testCase.log.push({ digit: d, playsBefore: dtmf.calls.length })
                onBackspace: testCase.log.push({ backspace: true })
            }
        }

        function key(p, ch) {
            const grid = p.children[0]
            for (let i = 0; i < grid.children.length; ++i)
                if (grid.children[i].objectName === "key_" + ch)
                    return grid.children[i]
            return null
        }

        function init() {
            dtmf.calls = []
            dtmf.enabled = true
            log = []
        }

        function test_toneBeforePress_data() {
            return ["1", "5", "9", "*", "0", "#"].map(k => ({ tag: k, key: k }))
        }
        function test_toneBeforePress(data) {
            const p = createTemporaryObject(pad, host)
            waitForRendering(p)
            mouseClick(key(p, data.key))
            compare(log.length, 1)
            compare(log[0].digit, data.key)
            compare(log[0].playsBefore, 1)
            compare(dtmf.calls[0].name, "play")
            compare(dtmf.calls[0].args[0], data.key)
        }

        function test_pressLeavingKeyDoesNothing() {
            const p = createTemporaryObject(pad, host)
            waitForRendering(p)
            const k = key(p, "5")
            mouseClick(k)
            compare(log.length, 1)
            log = []
            dtmf.calls = []
            mousePress(k)
            mouseMove(k, -40, -40)
            mouseRelease(k, -40, -40)
            compare(log.length, 0)
            compare(dtmf.calls.length, 0)
        }

        function test_subLabels_data() {
            return [
                { tag: "1", key: "1", sub: "" }, { tag: "2", key: "2", sub: "ABC" },
                { tag: "7", key: "7", sub: "PQRS" }, { tag: "9", key: "9", sub: "WXYZ" },
                { tag: "*", key: "*", sub: "" }, { tag: "0", key: "0", sub: "+" }, { tag: "#", key: "#", sub: "" },
            ]
        }
        function test_subLabels(data) {
            const p = createTemporaryObject(pad, host)
            compare(key(p, data.key).subLabel, data.sub)
        }

        function test_layout_data() {
            return [
                { tag: "300", width: 300, gap: 8 },
                { tag: "339", width: 339, gap: 8 },
                { tag: "340", width: 340, gap: 12 },
            ]
        }
        function test_layout(data) {
            const p = createTemporaryObject(pad, host, { width: data.width, height: 400 })
            waitForRendering(p)
            compare(p.gap, data.gap)
            const w = (data.width - 2 * data.gap) / 3
            for (const ch of ["1", "2", "3"]) {
                fuzzyCompare(key(p, ch).width, w, 1)
                verify(key(p, ch).height <= 76 && key(p, ch).height >= 44)
            }
        }

        function test_noBackspaceAndSilentKeysStillPress() {
            dtmf.enabled = false
            const p = createTemporaryObject(pad, host, { hasValue: true })
            waitForRendering(p)
            for (const ch of ["1", "#", "0"])
                mouseClick(key(p, ch))
            compare(log.map(e => e.digit).join(""), "1#0")
        }
    }
}

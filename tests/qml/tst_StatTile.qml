// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer

// TestCase itself is not visible: the components live in this item.
Item {
    id: host
    width: 300
    height: 300

    TestCase {
        id: testCase
        name: "StatTile"
        when: windowShown

        Component {
            id: tile
            StatTile { width: 220; label: "TOTAL CALLS" }
        }

        function child(t, name) {
            const stack = [t]
            while (stack.length) {
                const it = stack.pop()
                if (it.objectName === name)
                    return it
                for (let i = 0; i < it.children.length; ++i)
                    stack.push(it.children[i])
            }
            return null
        }

        function test_value_data() {
            return [
                { tag: "default", value: undefined, shown: "0" },
                { tag: "count", value: 42, shown: "42" },
                { tag: "duration text", value: "3m 20s", shown: "3m 20s" },
                { tag: "markup literal", value: "<b>7</b>", shown: "<b>7</b>" },
            ]
        }
        function test_value(data) {
            const t = createTemporaryObject(tile, host)
            if (data.value !== undefined)
                t.value = data.value
            compare(child(t, "value").text, data.shown)
            compare(child(t, "value").textFormat, Text.PlainText)
            // A screen reader gets the caption and the figure together.
            compare(t.Accessible.name, "TOTAL CALLS: " + data.shown)
        }

        function test_subLine() {
            const t = createTemporaryObject(tile, host, { sub: "42% connected" })
            waitForRendering(t)
            const withSub = t.implicitHeight
            const subHeight = child(t, "sub").implicitHeight
            verify(subHeight > 0)
            t.sub = ""
            verify(!child(t, "sub").visible)
            tryCompare(t, "implicitHeight", withSub - subHeight - 8)
        }

        function test_longCaptionElides() {
            const t = createTemporaryObject(tile, host, { label: "A VERY LONG CAPTION THAT CANNOT POSSIBLY FIT IN A TILE" })
            waitForRendering(t)
            verify(t.children[0].children[0].children[1].truncated)
            verify(t.children[0].implicitWidth > 0)
        }

        function test_accentTint() {
            const t = createTemporaryObject(tile, host, { accent: Qt.rgba(1, 0, 0, 0.5) })
            const badge = t.children[0].children[0].children[0]
            compare(badge.color, Qt.rgba(1, 0, 0, 0.15))
        }
    }
}

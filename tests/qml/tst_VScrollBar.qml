// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls.Basic
import QtTest
import OrvixDialer

Item {
    id: host
    width: 200
    height: 200

    ListView {
        id: list
        width: 200
        height: 100
        model: 4
        delegate: Item {
            width: 190
            height: 25
        }
        ScrollBar.vertical: VScrollBar { id: bar }
    }

    TestCase {
        name: "VScrollBar"
        when: windowShown

        // Four rows of 25 px fill the 100 px view exactly; one more overflows it.
        function test_showsExactlyWhileOverflowing_data() {
            return [
                { tag: "fits", rows: 4, shown: false },
                { tag: "one more row", rows: 5, shown: true },
                { tag: "fits again", rows: 2, shown: false },
            ]
        }
        function test_showsExactlyWhileOverflowing(data) {
            list.model = data.rows
            tryCompare(bar, "policy", data.shown ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff)
            if (data.shown)
                compare(bar.contentItem.opacity, 1)
        }

        function test_geometry() {
            compare(bar.implicitWidth, 10)
            compare(bar.leftPadding, 2)
            compare(bar.contentItem.implicitWidth, 5)
            compare(bar.contentItem.radius, bar.contentItem.width / 2)
        }
    }
}

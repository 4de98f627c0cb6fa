// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Layouts
import QtTest
import OrvixDialer

Item {
    id: host
    width: 300
    height: 100

    ColumnLayout {
        id: layout
        width: 200
        spacing: 0

        LoadingBar {
            id: bar
            Layout.fillWidth: true
        }
        Item {
            id: below
            Layout.preferredHeight: 10
        }
    }

    TestCase {
        name: "LoadingBar"
        when: windowShown

        function init() {
            bar.running = false
            bar.visible = true
            tryCompare(bar, "opacity", 0)
        }

        // Idle, it is invisible but keeps its height in the layout.
        function test_idleKeepsHeight() {
            compare(bar.height, 3)
            compare(below.y, 3)
            bar.barHeight = 5
            tryCompare(below, "y", 5)
            bar.barHeight = 3
            tryCompare(below, "y", 3)
        }

        // The sweep runs while running and shown, not on a hidden page.
        function test_sweepOnlyWhileShown() {
            bar.running = true
            verify(bar.sweeping)
            tryCompare(bar, "opacity", 1)
            bar.visible = false
            verify(!bar.sweeping)
            bar.visible = true
            host.visible = false
            verify(!bar.sweeping)
            host.visible = true
            verify(bar.sweeping)
            bar.running = false
            verify(!bar.sweeping)
        }
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls.Basic
import QtTest
import OrvixDialer

// The overlay is decorative: the host under it keeps presses, clicks, keys and focus.
Item {
    id: host
    width: 300
    height: 200

    Button {
        id: before
        x: 10; y: 10; width: 60; height: 30
        focusPolicy: Qt.StrongFocus
    }

    Button {
        id: target
        x: 100; y: 60; width: 120; height: 60
        focusPolicy: Qt.StrongFocus
        property int keys: 0
        Keys.onPressed: (event) => { target.keys++; event.accepted = true }

        SpotlightOverlay {
            id: spot
            anchors.fill: parent
            cornerRadius: 8
        }
    }

    SignalSpy { id: clicks; target: target; signalName: "clicked" }

    TestCase {
        name: "SpotlightOverlay"
        when: windowShown

        function init() {
            clicks.clear()
            before.forceActiveFocus()
            mouseMove(host, 1, host.height - 1)
            tryCompare(spot, "hovered", false)
        }

        function test_hostKeepsPressClickAndFocus() {
            mousePress(target, 30, 30)
            verify(target.pressed)
            mouseRelease(target, 30, 30)
            compare(clicks.count, 1)
            verify(target.activeFocus)
            keyClick(Qt.Key_A)
            compare(target.keys, 1)
        }

        function test_tracksPointer() {
            mouseMove(target, 20, 15)
            tryCompare(spot, "hovered", true)
            compare(spot.cx, 20)
            compare(spot.cy, 15)
            mouseMove(target, 70, 40)
            tryCompare(spot, "cx", 70)
            compare(spot.cy, 40)
            // Leaving keeps the last position, also across a resize.
            mouseMove(host, 1, host.height - 1)
            tryCompare(spot, "hovered", false)
            target.width = 160
            compare(spot.cx, 70)
            target.width = 120
        }
    }
}

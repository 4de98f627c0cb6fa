// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer

// Decorative motion plays when its element shows and then rests: the window stops drawing.
Item {
    id: host
    width: 600
    height: 300

    property int frames: 0

    Connections {
        target: host.Window.window
        function onFrameSwapped() { host.frames++ }
    }

    Component { id: callButton; CallButton {} }
    Component { id: queueBadge; QueueBadge {} }
    Component { id: offlineCard; OfflineCard {} }

    TestCase {
        name: "MotionRests"
        when: windowShown

        function cleanup() {
            incoming.incomingCalls = []
        }

        // Frames drawn over the next ms.
        function framesOver(ms) {
            host.frames = 0
            wait(ms)
            return host.frames
        }

        // The Copilot card and the signal meter have their own such cases.
        function test_rests_data() {
            return [
                // Its streak used to come back after a pause of 4.2 s.
                { tag: "Call button", component: callButton, stay: 4500, setUp: () => {} },
                { tag: "queue badge", component: queueBadge, stay: 1000,
                  setUp: () => { incoming.incomingCalls = [{ number: "+919811122233", name: "Asha" }] } },
                { tag: "offline card", component: offlineCard, stay: 1000, setUp: () => {} }
            ]
        }
        function test_rests(d) {
            d.setUp()
            verify(createTemporaryObject(d.component, host))
            // It plays, and within a few seconds half a second passes without a frame.
            let drawn = 0
            let quiet = false
            for (let i = 0; i < 20 && !quiet; ++i) {
                const n = framesOver(500)
                drawn += n
                quiet = n === 0
            }
            verify(drawn >= 10, "it does not play")
            verify(quiet, "still drawing")
            compare(framesOver(d.stay), 0)
        }
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer
import "support/Waits.js" as Waits

// A value a page lays itself out by follows at once while the pointer is away, and stays as it
// was while the pointer rests on the page until it moves or leaves, a key is pressed, the keyboard
// moves or the window is left, however the items under it move meanwhile; with `growsAtOnce` a
// larger number shows at once.
Item {
    id: host
    width: 400
    height: 300

    Component {
        id: pageComponent
        Item {
            readonly property alias rest: rest
            readonly property alias hold: hold
            readonly property alias control: control
            property var value: 0
            property bool grows: false
            width: 300
            height: 200

            // Moves under a pointer at rest as the value changes, as what comes above a page would.
            Rectangle {
                y: parent.value
                width: 300
                height: 100
                color: "grey"
            }
            // Somewhere for the keyboard to go.
            Rectangle {
                id: control
                x: 200
                width: 40
                height: 20
                activeFocusOnTab: true
            }
            PointerRest {
                id: rest
                area: parent
            }
            PointerHold {
                id: hold
                rest: rest
                value: parent.value
                growsAtOnce: parent.grows
            }
        }
    }

    TestCase {
        id: tc
        name: "PointerHold"
        when: windowShown

        function test_follows_data() {
            return [
                { tag: "pointer away", at: "away", to: 20, shown: 20 },
                { tag: "pointer resting", at: "page", to: 20, shown: 0 },
                { tag: "pointer resting, items moved under it", at: "page", to: 20, shown: 0, twice: true },
                { tag: "pointer resting, a larger room at once", at: "page", to: 20, shown: 20, grows: true },
                { tag: "pointer resting, a smaller room waits", at: "page", from: 30, to: 10, shown: 30, grows: true }
            ]
        }
        function test_follows(d) {
            mouseMove(host, 390, 290)
            const page = createTemporaryObject(pageComponent, host, { "value": d.from || 0, "grows": d.grows === true })
            Waits.frames(tc, host.Window.window, 1)
            if (d.at === "page")
                mouseMove(host, 100, 50)
            Waits.frames(tc, host.Window.window, 1)
            compare(page.rest.resting, d.at === "page")
            page.value = d.to
            // Frames sent again to the pointer at rest over what moved, and a second change.
            Waits.frames(tc, host.Window.window, 2)
            if (d.twice) {
                page.value = d.to + 1
                Waits.frames(tc, host.Window.window, 2)
                page.value = d.to
                Waits.frames(tc, host.Window.window, 2)
            }
            compare(page.hold.shown, d.shown)
            // The pointer moves (or leaves): the value shows as it is.
            if (d.at === "page")
                mouseMove(host, 104, 50)
            else
                page.value = d.to
            compare(page.hold.shown, d.to)
            page.value = d.to + 5
            if (d.at === "page") {
                compare(page.hold.shown, d.grows ? d.to + 5 : d.to)
                mouseMove(host, 390, 290)
            }
            compare(page.hold.shown, d.to + 5)
        }

        // Nothing else tells a hold to end for an agent on the keyboard or a screen reader, or one
        // gone to another window with the pointer parked on the page.
        function test_endsWithoutAMove_data() {
            return [
                { tag: "a key is pressed", by: "key" },
                { tag: "the keyboard moves to another control", by: "focus" },
                { tag: "the window is left", by: "leave window" }
            ]
        }
        property Window other: null
        function cleanup() {
            if (tc.other) {
                tc.other.destroy()
                tc.other = null
            }
        }
        function test_endsWithoutAMove(d) {
            mouseMove(host, 390, 290)
            const page = createTemporaryObject(pageComponent, host, { "value": 0 })
            mouseMove(host, 100, 50)
            Waits.frames(tc, host.Window.window, 1)
            verify(page.rest.resting)
            page.value = 20
            Waits.frames(tc, host.Window.window, 2)
            compare(page.hold.shown, 0, "held while the pointer rests")
            if (d.by === "key") {
                keyClick(Qt.Key_A)
            } else if (d.by === "focus") {
                page.control.forceActiveFocus()
            } else {
                // Without a parent: a window inside the test's would count as part of it.
                tc.other = otherWindow.createObject(null)
                tc.other.requestActivate()
                tryVerify(() => !host.Window.window.active, Waits.ceiling, "the test's window stayed active")
            }
            compare(page.hold.shown, 20, "still held")
            if (d.by === "leave window") {
                verify(!page.rest.resting, "still resting in a window that is not active")
                // Nothing waits for a pointer over a window the agent is not in.
                page.value = 30
                compare(page.hold.shown, 30)
                tc.other.destroy()
                tc.other = null
                host.Window.window.requestActivate()
                tryVerify(() => host.Window.window.active, Waits.ceiling)
            }
        }

        // A move with nothing waiting gives what the page derives from the value nothing to do.
        function test_aMoveWithNothingWaitingChangesNothing() {
            mouseMove(host, 390, 290)
            const page = createTemporaryObject(pageComponent, host, { "value": [1, 2] })
            const spy = createTemporaryObject(shownSpy, tc, { "target": page.hold })
            mouseMove(host, 100, 50)
            for (let i = 1; i <= 20; ++i)
                mouseMove(host, 100 + i, 50)
            compare(spy.count, 0, "the value was given again on a move")
            page.value = [3]
            mouseMove(host, 90, 50)
            compare(spy.count, 1)
            mouseMove(host, 80, 50)
            compare(spy.count, 1)
        }
    }

    Component {
        id: otherWindow
        Window {
            width: 40
            height: 40
            visible: true
        }
    }
    Component {
        id: shownSpy
        SignalSpy { signalName: "shownChanged" }
    }
}

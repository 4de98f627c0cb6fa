// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer
import "support/Waits.js" as Waits

// A value a page lays itself out by follows at once while the pointer is away, and stays as it
// was while the pointer rests on the page until it moves or leaves, however the items under it
// move meanwhile; with `growsAtOnce` a larger number shows at once.
Item {
    id: host
    width: 400
    height: 300

    Component {
        id: pageComponent
        Item {
            readonly property alias rest: rest
            readonly property alias hold: hold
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
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer
import "support/Waits.js" as Waits

// The strips under the header (the update banner and the notices) in the window. With the
// pointer resting on the page nothing there moves as one comes or goes: a strip that goes keeps
// its room, one that comes lies over the page's top edge, or waits while the pointer rests where
// it would lie. Once the pointer moves (or rests on the header) the room follows, and the page
// moves by a strip's height.
TestCase {
    id: testCase
    name: "StripStack"
    when: windowShown

    Component {
        id: mainComponent
        Main {}
    }

    function show(strip, on) {
        if (strip === "banner") {
            updater.latestVersion = "1.6.0"
            updater.updateAvailable = on
            updater.state = on ? "available" : "idle"
        } else if (strip === "unread") {
            call.unreadWritesFile = on ? "/tmp/call-writes.unreadable.json" : ""
        } else {
            availability.switchFailedName = on ? "Northwind Collections" : ""
            availability.switchFailedId = on ? "9b2e7c40" : ""
        }
    }
    function stripOf(w, strip) {
        const names = { "banner": "updateBanner", "unread": "unreadWritesNotice", "switch": "accountSwitchNotice" }
        return findChild(w.contentItem, names[strip])
    }

    function init() {
        app.loggedIn = true
        availability.isAdmin = true
    }
    function cleanup() {
        for (const s of ["banner", "unread", "switch"])
            show(s, false)
        availability.isAdmin = false
        availability.calls = []
    }

    function test_nothingMovesUnderTheRestingPointer_data() {
        return [
            { tag: "banner comes, pointer on the page", strip: "banner", comes: true, at: "page", shows: true },
            { tag: "banner goes, pointer on the page", strip: "banner", comes: false, at: "page", shows: false },
            { tag: "unread notice comes, pointer where it would lie", strip: "unread", comes: true, at: "band",
              shows: false },
            { tag: "switch notice comes, pointer on the page", strip: "switch", comes: true, at: "page", shows: true },
            { tag: "switch notice goes after Stay in my account", strip: "switch", comes: false, at: "stay",
              shows: false },
            { tag: "banner comes under another strip, pointer on its button", strip: "banner", comes: true,
              at: "retry", under: "switch", shows: true },
            { tag: "banner comes, pointer on the header", strip: "banner", comes: true, at: "header", follows: true }
        ]
    }
    function test_nothingMovesUnderTheRestingPointer(d) {
        const w = createTemporaryObject(mainComponent, testCase, { "arguments": ["orvix"], "width": 1000, "height": 700 })
        verify(w)
        tryCompare(w.contentItem, "width", 1000)
        if (d.under)
            show(d.under, true)
        if (!d.comes)
            show(d.strip, true)
        const strip = stripOf(w, d.strip)
        Waits.frames(testCase, w, 1)
        const bodyTop = () => w.body.mapToItem(w.contentItem, 0, 0).y
        const top = bodyTop()
        const x = w.body.mapToItem(w.contentItem, w.body.width / 2, 0).x
        const points = {
            "page": Qt.point(x, top + w.body.height / 2),
            "band": Qt.point(x, top + 10),
            "header": Qt.point(x, w.headerBar.mapToItem(w.contentItem, 0, w.headerBar.height / 2).y)
        }
        const button = d.at === "stay" ? findChild(w.contentItem, "switchStay")
                     : d.at === "retry" ? findChild(w.contentItem, "switchRetry") : null
        const at = button ? button.mapToItem(w.contentItem, button.width / 2, button.height / 2) : points[d.at]
        mouseMove(w.contentItem, at.x, at.y)
        const before = button ? button.mapToItem(w.contentItem, 0, 0).y : 0
        if (d.at === "stay") {
            mouseClick(button)
            compare(availability.calls[availability.calls.length - 1],
                    { "name": "switchToAccount", "args": [""] })
        }
        show(d.strip, d.comes)
        // The frame that lays the change out, and two more for what it set off.
        Waits.frames(testCase, w, 3)
        const moved = d.comes ? 46 : -46
        if (d.follows) {
            compare(bodyTop(), top + moved, "the room did not follow with the pointer on the header")
            return
        }
        compare(bodyTop(), top, "the page moved under the resting pointer")
        if (button && button.visible)
            compare(button.mapToItem(w.contentItem, 0, 0).y, before)
        compare(strip.visible, d.shows)
        // The pointer moves on: the room follows.
        mouseMove(w.contentItem, at.x + 4, at.y)
        tryVerify(() => bodyTop() === top + moved, Waits.ceiling, "the room did not follow the pointer")
        compare(strip.visible, d.comes)
    }
}

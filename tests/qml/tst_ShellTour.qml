// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls
import QtTest
import OrvixDialer
import "support/Waits.js" as Waits

// The window's side of the first-run tour: when it starts, what it records, when it goes.
TestCase {
    id: testCase
    name: "ShellTour"
    width: 400
    height: 300
    visible: true
    when: windowShown

    Component {
        id: mainComponent
        Main {}
    }
    Component {
        id: fieldComponent
        TextField { width: 200 }
    }

    function makeWin(args) {
        const w = createTemporaryObject(mainComponent, testCase, { "arguments": args || ["orvix"] })
        verify(w)
        return w
    }
    function init() {
        app.loggedIn = true
        store._tourCompleted = false
        store.calls = []
        call.state = "idle"
        incoming.ringing = false
    }
    function recorded() {
        return store.calls.filter(c => c.name === "setTourCompleted").length
    }

    function test_kickoff_data() {
        return [
            { tag: "a new agent signed in at launch", args: [], inn: true, done: false, callState: "idle", runs: true },
            { tag: "completed before", args: [], inn: true, done: true, callState: "idle", runs: false },
            { tag: "a call is up at that moment", args: [], inn: true, done: false, callState: "active", runs: false },
            { tag: "signed out", args: [], inn: false, done: false, callState: "idle", runs: false },
            { tag: "preview, signed out, completed", args: ["--preview-tour"], inn: false, done: true, callState: "idle", runs: true }
        ]
    }
    function test_kickoff(d) {
        app.loggedIn = d.inn
        store._tourCompleted = d.done
        call.state = d.callState
        const w = makeWin(["orvix"].concat(d.args))
        // Never before the 700 ms wait.
        verify(!w.tour.running)
        if (d.runs) {
            tryCompare(w.tour, "running", true)
            compare(w.tour.index, -1)
            return
        }
        wait(900)
        verify(!w.tour.running)
        // Given up, not postponed: the call ending does not bring it back.
        call.state = "idle"
        wait(900)
        verify(!w.tour.running)
    }

    function test_startsAfterSignIn() {
        app.loggedIn = false
        const w = makeWin()
        wait(900)
        verify(!w.tour.running)
        app.loggedIn = true
        tryCompare(w.tour, "running", true)
    }

    function test_end_data() {
        return [
            { tag: "finished", args: [], how: "finish", view: "dialer", records: 1 },
            { tag: "skipped on the analytics step", args: [], how: "skip", view: "analytics", records: 1 },
            { tag: "preview: finished", args: ["--preview-tour"], how: "finish", view: "dialer", records: 0 },
            { tag: "preview: skipped", args: ["--preview-tour"], how: "skip", view: "analytics", records: 0 }
        ]
    }
    function test_end(d) {
        const w = makeWin(["orvix"].concat(d.args))
        tryCompare(w.tour, "running", true)
        for (let i = 0; i < 5; ++i)
            w.tour.next()
        compare(w.currentView, "analytics")
        if (d.how === "finish") {
            while (w.tour.running)
                w.tour.next()
        } else {
            w.tour.skip()
        }
        compare(w.currentView, d.view)
        compare(recorded(), d.records)
        if (d.records)
            verify(store._tourCompleted)
    }

    function test_givesWay_data() {
        return [
            { tag: "signed out", act: () => app.signOut() },
            { tag: "a call rings", act: () => { incoming.ringing = true } },
            { tag: "a call goes out", act: () => { call.state = "connecting" } }
        ]
    }
    function test_givesWay(d) {
        const w = makeWin()
        tryCompare(w.tour, "running", true)
        w.tour.next()
        d.act()
        verify(!w.tour.running)
        compare(recorded(), 0)
    }

    function test_waitsForTypingPause() {
        app.loggedIn = false
        const w = makeWin()
        const field = createTemporaryObject(fieldComponent, w.contentItem, { "z": 20000 })
        w.requestActivate()
        tryVerify(() => w.active)
        field.forceActiveFocus()
        app.loggedIn = true
        // The agent keeps typing past the kickoff: the tour waits.
        for (let i = 0; i < 8; ++i) {
            keyClick(Qt.Key_5)
            wait(150)
        }
        verify(!w.tour.running)
        verify(field.text.length >= 6, field.text)
        // Once they pause, it starts, and the focus goes back to the field afterwards.
        tryCompare(w.tour, "running", true, Waits.ceiling)
        w.tour.skip()
        verify(field.activeFocus)
    }

    // Each step's element is shown whole inside the window, at the smallest size and the default,
    // also where recent calls push the calling-number card below the fold.
    function test_spotInWindow_data() {
        const out = []
        for (const size of [[800, 600], [1100, 720]])
            for (const recents of [0, 6])
                for (const step of [0, 1, 2])
                    out.push({ tag: size.join("x") + ", " + recents + " recent calls, step " + (step + 1),
                               w: size[0], h: size[1], recents: recents, step: step })
        return out
    }
    function test_spotInWindow(d) {
        const calls = []
        for (let i = 0; i < d.recents; ++i)
            calls.push({ "id": "c" + i, "number": "98123456" + (10 + i), "outbound": true, "status": "completed" })
        history.calls = calls
        const w = makeWin(["orvix", "--preview-tour"])
        w.width = d.w
        w.height = d.h
        tryCompare(w.contentItem, "height", d.h)
        tryCompare(w.tour, "running", true)
        for (let i = 0; i <= d.step; ++i)
            w.tour.next()
        tryVerify(() => w.tour.hasSpot, Waits.ceiling, "no spot")
        const t = w.tourTarget(w.tour.currentStep().target)
        tryVerify(() => {
            const p = t.mapToItem(w.tour, 0, 0)
            return p.y >= 0 && p.y + t.height <= w.tour.height + 0.5
        }, Waits.ceiling, "the element is not in the window")
        // The spot follows the element there.
        const p = t.mapToItem(w.tour, 0, 0)
        tryVerify(() => Math.abs(w.tour.sy - (p.y - 8)) < 1, Waits.ceiling, "spot at " + w.tour.sy + ", element at " + p.y)
        history.calls = []
    }

    // A step's card stands clear of the element its spot rings, at every window size agents use,
    // also where recent calls push the calling-number card to the foot of the page. The dialer
    // step rings the whole page, so its card lies over it by design and is left out.
    function test_cardClearOfSpot_data() {
        const out = []
        for (const size of [[800, 600], [1024, 700], [1100, 720], [1280, 800], [1920, 1080]])
            for (const step of [0, 1, 3, 4, 5])
                for (const recents of step === 1 ? [0, 6] : [6])
                    out.push({ tag: size.join("x") + ", step " + (step + 1) + ", " + recents + " recent calls",
                               w: size[0], h: size[1], step: step, recents: recents })
        return out
    }
    function test_cardClearOfSpot(d) {
        const calls = []
        for (let i = 0; i < d.recents; ++i)
            calls.push({ "id": "c" + i, "number": "98123456" + (10 + i), "outbound": true, "status": "completed" })
        history.calls = calls
        const w = makeWin(["orvix", "--preview-tour"])
        w.width = d.w
        w.height = d.h
        tryCompare(w.contentItem, "height", d.h)
        tryCompare(w.tour, "running", true)
        for (let i = 0; i <= d.step; ++i)
            w.tour.next()
        const t = w.tourTarget(w.tour.currentStep().target)
        verify(t, "no element")
        // Settled: the spot on the element, the card where it belongs.
        tryVerify(() => {
            const p = t.mapToItem(w.tour, 0, 0)
            return w.tour.hasSpot && Math.abs(w.tour.sy - (p.y - 8)) < 0.5 && Math.abs(w.tour.sx - (p.x - 8)) < 0.5
                && Math.abs(w.tour.sh - (t.height + 16)) < 0.5
        }, Waits.ceiling, "the spot does not settle on the element")
        const card = findChild(w.tour, "tourPopover")
        tryVerify(() => Math.abs(card.x - card._pos.x) < 0.5 && Math.abs(card.y - card._pos.y) < 0.5, Waits.ceiling)
        const ring = Qt.rect(w.tour.sx, w.tour.sy, w.tour.sw, w.tour.sh)
        const over = Math.min(card.x + card.width, ring.x + ring.width) > Math.max(card.x, ring.x)
            && Math.min(card.y + card.height, ring.y + ring.height) > Math.max(card.y, ring.y)
        verify(!over, "card " + [card.x, card.y, card.width, card.height] + " over the ring " + [ring.x, ring.y, ring.width, ring.height])
        verify(card.x >= 0 && card.y >= 0 && card.x + card.width <= d.w && card.y + card.height <= d.h, "card outside the window")
        history.calls = []
    }

    function test_targets_data() {
        return [
            { tag: "wide: a rail row", width: 1100, key: "nav-contacts", found: true },
            { tag: "wide: settings row", width: 1100, key: "nav-settings", found: true },
            { tag: "tiny: no rail", width: 500, key: "nav-dialer", found: false },
            { tag: "the dialer page", width: 1100, key: "dialer-area", found: true },
            { tag: "the calling-number card", width: 1100, key: "from-number", found: true, name: "fromNumberCard" },
            { tag: "unknown key", width: 1100, key: "nav-profile", found: false }
        ]
    }
    function test_targets(d) {
        const w = makeWin()
        w.width = d.width
        tryCompare(w.contentItem, "width", d.width)
        tryVerify(() => w.body.dialerLoader.item !== null)
        const t = w.tourTarget(d.key)
        compare(t !== null, d.found)
        if (d.name)
            compare(t.objectName, d.name)
    }
}

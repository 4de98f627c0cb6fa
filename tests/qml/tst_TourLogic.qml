// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import "../../qml/shell/TourLogic.js" as TourLogic

TestCase {
    name: "TourLogic"

    function test_spotFor_data() {
        return [
            { tag: "grown by 8 on every side", px: 100, py: 50, w: 40, h: 20, spot: { x: 92, y: 42, w: 56, h: 36 } },
            { tag: "reaching past the top-left edge stays unclipped", px: 2, py: 3, w: 40, h: 20, spot: { x: -6, y: -5, w: 56, h: 36 } },
            { tag: "left edge exactly at the overlay's width counts", px: 808, py: 10, w: 40, h: 20, spot: { x: 800, y: 2, w: 56, h: 36 } },
            { tag: "one pixel further does not", px: 809, py: 10, w: 40, h: 20, spot: null },
            { tag: "wholly above", px: 10, py: -60, w: 40, h: 20, spot: null },
            { tag: "wholly left", px: -70, py: 10, w: 40, h: 20, spot: null },
            { tag: "zero width", px: 10, py: 10, w: 0, h: 20, spot: null },
            { tag: "negative height", px: 10, py: 10, w: 40, h: -1, spot: null }
        ]
    }
    function test_spotFor(d) {
        const s = TourLogic.spotFor(d.px, d.py, d.w, d.h, 800, 600)
        if (d.spot === null) {
            compare(s, null)
            return
        }
        compare(s.x, d.spot.x)
        compare(s.y, d.spot.y)
        compare(s.w, d.spot.w)
        compare(s.h, d.spot.h)
    }

    function test_panels_data() {
        return [
            { tag: "inside", sx: 100, sy: 50, sw: 60, sh: 40 },
            { tag: "past the top-left", sx: -6, sy: -5, sw: 56, sh: 36 },
            { tag: "past the bottom-right", sx: 780, sy: 590, sw: 56, sh: 36 }
        ]
    }
    function test_panels(d) {
        const p = TourLogic.panels(d.sx, d.sy, d.sw, d.sh, 800, 600)
        compare(p.length, 4)
        for (const r of p) {
            verify(r.w >= 0 && r.h >= 0, JSON.stringify(r))
        }
        // Above and below leave exactly the spot's rows uncovered.
        compare(p[0].h, Math.max(0, d.sy))
        compare(p[1].y, d.sy + d.sh)
        compare(p[3].x, d.sx + d.sw)
    }

    function test_popoverPos_data() {
        return [
            { tag: "no spot: centred", has: false, s: [0, 0, 0, 0], W: 1100, H: 720, x: 360, y: 310 },
            { tag: "no spot, narrowest window: the narrowed card centred", has: false, s: [0, 0, 0, 0], W: 360, H: 720, x: 12, y: 310 },
            { tag: "room on the right", has: true, s: [40, 200, 60, 40], W: 1100, H: 720, x: 116, y: 170 },
            { tag: "near the right edge: on the left", has: true, s: [900, 200, 60, 40], W: 1100, H: 720, x: 504, y: 170 },
            { tag: "room on neither side: below the spot", has: true, s: [300, 100, 500, 400], W: 1100, H: 720, x: 300, y: 516 },
            { tag: "room on neither side nor below: above the spot", has: true, s: [300, 400, 500, 300], W: 1100, H: 720, x: 300, y: 284 },
            { tag: "room nowhere: over the spot", has: true, s: [300, 100, 500, 560], W: 1100, H: 720, x: 300, y: 330 },
            { tag: "wide spot at the left edge: 12 px in", has: true, s: [-6, 100, 1000, 560], W: 1100, H: 720, x: 12, y: 330 },
            { tag: "near the top: 12 px in", has: true, s: [40, -6, 60, 20], W: 1100, H: 720, x: 116, y: 12 },
            { tag: "near the bottom: 12 px in", has: true, s: [40, 700, 60, 40], W: 1100, H: 720, x: 116, y: 608 },
            { tag: "too short for both: the top margin wins", has: true, s: [40, 10, 60, 40], W: 1100, H: 90, x: 116, y: 12 }
        ]
    }
    function test_popoverPos(d) {
        const p = TourLogic.popoverPos(d.has, d.s[0], d.s[1], d.s[2], d.s[3], d.W, d.H,
                                       TourLogic.cardWidth(380, d.W), 100)
        compare(p.x, d.x)
        compare(p.y, d.y)
    }

    // The step card keeps its width where it fits beside the spot, narrows to the room beside it
    // down to 280, and keeps its width where even that does not fit (it then goes below or above).
    function test_popoverWidthFor_data() {
        return [
            { tag: "no spot", has: false, s: [0, 0], W: 1100, w: 380 },
            { tag: "room on the right", has: true, s: [40, 60], W: 1100, w: 380 },
            { tag: "room on the left", has: true, s: [700, 300], W: 1100, w: 380 },
            { tag: "narrower room on the right", has: true, s: [54, 352], W: 800, w: 366 },
            { tag: "narrower room on the left", has: true, s: [330, 460], W: 800, w: 302 },
            { tag: "too little room: own width", has: true, s: [100, 500], W: 800, w: 380 },
            { tag: "narrow window", has: true, s: [100, 500], W: 360, w: 336 }
        ]
    }
    function test_popoverWidthFor(d) {
        compare(TourLogic.popoverWidthFor(d.has, d.s[0], d.s[1], d.W, 380), d.w)
    }

    function test_cardWidth_data() {
        return [
            { tag: "roomy", natural: 460, W: 1100, w: 460 },
            { tag: "exactly fits with margins", natural: 380, W: 404, w: 380 },
            { tag: "narrowest window", natural: 460, W: 360, w: 336 }
        ]
    }
    function test_cardWidth(d) {
        compare(TourLogic.cardWidth(d.natural, d.W), d.w)
    }

    function test_kickoff_data() {
        const base = { callState: "idle", ringing: false, previewTour: false, loggedIn: true, completed: false, typing: false }
        const w = (o) => Object.assign({}, base, o)
        return [
            { tag: "new agent, idle", s: w({}), action: "start" },
            { tag: "call state empty counts as idle", s: w({ callState: "" }), action: "start" },
            { tag: "already completed", s: w({ completed: true }), action: "none" },
            { tag: "signed out", s: w({ loggedIn: false }), action: "none" },
            { tag: "a call is up", s: w({ callState: "active" }), action: "none" },
            { tag: "a call rings", s: w({ ringing: true }), action: "none" },
            { tag: "preview: signed out and completed", s: w({ previewTour: true, loggedIn: false, completed: true }), action: "start" },
            { tag: "preview: a call is up", s: w({ previewTour: true, callState: "connecting" }), action: "none" },
            { tag: "the agent is typing", s: w({ typing: true }), action: "wait" },
            { tag: "typing, but completed", s: w({ typing: true, completed: true }), action: "none" }
        ]
    }
    function test_kickoff(d) {
        compare(TourLogic.kickoff(d.s), d.action)
    }

    // A 300-high view over 1000 of content; the element wants 10 of margin.
    function test_scrollToShow_data() {
        return [
            { tag: "already in view stays", y: 0, top: 100, h: 50, want: 0 },
            { tag: "below the foot scrolls just enough", y: 0, top: 500, h: 100, want: 310 },
            { tag: "above the top scrolls back", y: 400, top: 200, h: 50, want: 190 },
            { tag: "taller than the view shows its top", y: 0, top: 500, h: 400, want: 490 },
            { tag: "never past the content's end", y: 0, top: 950, h: 50, want: 700 },
            { tag: "never before its start", y: 100, top: 4, h: 20, want: 0 },
        ]
    }
    function test_scrollToShow(d) {
        compare(TourLogic.scrollToShow(d.y, 300, 1000, d.top, d.h, 10), d.want)
    }

    Flickable {
        id: scroller
        width: 100
        height: 100
        contentHeight: 400
        Item { id: scrolled; Item { id: scrolledDeep } }
    }
    Flickable {
        id: roomy
        width: 100
        height: 500
        contentHeight: 400
        Item { id: unscrolled }
    }
    function test_scrollerOf() {
        compare(TourLogic.scrollerOf(scrolledDeep), scroller)
        compare(TourLogic.scrollerOf(unscrolled), null)
        compare(TourLogic.scrollerOf(tree), null)
        compare(TourLogic.scrollerOf(null), null)
    }

    Item {
        id: tree
        Item { objectName: "a"; Item { objectName: "target"; Item { objectName: "deep" } } }
        Item { objectName: "target" }
    }
    function test_findByName() {
        compare(TourLogic.findByName(null, "target"), null)
        compare(TourLogic.findByName(tree, "target"), tree.children[0].children[0])
        compare(TourLogic.findByName(tree, "deep").objectName, "deep")
        compare(TourLogic.findByName(tree, "missing"), null)
    }
}

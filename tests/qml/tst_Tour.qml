// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls
import QtTest
import OrvixDialer
import "support/Waits.js" as Waits

TestCase {
    id: testCase
    name: "Tour"
    width: 1100
    height: 720
    visible: true
    when: windowShown

    // A stand-in shell: a field that had the focus, a button the tour must not let through,
    // and targets the resolver hands out.
    Component {
        id: sceneComponent
        Item {
            id: scene
            width: testCase.width
            height: testCase.height
            property var views: []
            property var targets: ({})
            property bool navigateThrows: false
            property bool resolverThrows: false
            readonly property alias field: field
            readonly property alias button: button
            readonly property alias tour: tour
            TextField { id: field; x: 20; y: 20; width: 200 }
            Button { id: button; objectName: "callBtn"; x: 300; y: 300; width: 120; height: 40; property int hits: 0; onClicked: hits += 1 }
            Item { id: hidden; visible: false; Item { id: insideHidden; x: 10; y: 10; width: 50; height: 50 } }
            readonly property alias page: page
            // A page taller than the window, its lower card out of view until scrolled.
            Flickable {
                id: page
                x: 600
                y: 100
                width: 300
                height: 400
                contentHeight: 1200
                Item { id: lowCard; y: 700; width: 280; height: 150 }
            }
            TourOverlay {
                id: tour
                anchors.fill: parent
                z: 10000
                targetResolver: (key) => {
                    if (scene.resolverThrows)
                        throw new Error("resolver")
                    return key === "hidden" ? insideHidden : key === "low" ? lowCard
                        : (key === "nav-dialer" ? button : null)
                }
                navigate: (view) => {
                    scene.views = scene.views.concat([view])
                    if (scene.navigateThrows)
                        throw new Error("navigate")
                }
            }
        }
    }
    SignalSpy { id: finishedSpy; signalName: "finished" }
    SignalSpy { id: skippedSpy; signalName: "skipped" }

    function makeScene() {
        const s = createTemporaryObject(sceneComponent, testCase)
        verify(s)
        finishedSpy.clear()
        skippedSpy.clear()
        finishedSpy.target = s.tour
        skippedSpy.target = s.tour
        return s
    }
    function started() {
        const s = makeScene()
        s.field.forceActiveFocus()
        s.tour.start()
        verify(s.tour.running && s.tour.activeFocus)
        return s
    }

    function test_keys_data() {
        return [
            { tag: "Return on the welcome card starts", from: -1, key: Qt.Key_Return, index: 0, running: true, fin: 0, skip: 0 },
            { tag: "Enter on the welcome card starts", from: -1, key: Qt.Key_Enter, index: 0, running: true, fin: 0, skip: 0 },
            { tag: "Right on the welcome card starts", from: -1, key: Qt.Key_Right, index: 0, running: true, fin: 0, skip: 0 },
            { tag: "Left on the welcome card does nothing", from: -1, key: Qt.Key_Left, index: -1, running: true, fin: 0, skip: 0 },
            { tag: "Escape on the welcome card skips", from: -1, key: Qt.Key_Escape, index: -1, running: false, fin: 0, skip: 1 },
            { tag: "Left on the first step: welcome", from: 0, key: Qt.Key_Left, index: -1, running: true, fin: 0, skip: 0 },
            { tag: "Left on step 4", from: 3, key: Qt.Key_Left, index: 2, running: true, fin: 0, skip: 0 },
            { tag: "Escape on a step skips", from: 4, key: Qt.Key_Escape, index: 4, running: false, fin: 0, skip: 1 },
            { tag: "Return on the last step finishes", from: 6, key: Qt.Key_Return, index: 6, running: false, fin: 1, skip: 0 },
            { tag: "Right on the last step finishes", from: 6, key: Qt.Key_Right, index: 6, running: false, fin: 1, skip: 0 },
            { tag: "Tab is swallowed", from: 2, key: Qt.Key_Tab, index: 2, running: true, fin: 0, skip: 0 },
            { tag: "a letter is swallowed", from: 2, key: Qt.Key_A, index: 2, running: true, fin: 0, skip: 0 }
        ]
    }
    function test_keys(d) {
        const s = started()
        for (let i = -1; i < d.from; ++i)
            s.tour.next()
        compare(s.tour.index, d.from)
        keyClick(d.key)
        compare(s.tour.index, d.index)
        compare(s.tour.running, d.running)
        compare(finishedSpy.count, d.fin)
        compare(skippedSpy.count, d.skip)
        // Nothing typed reached the field underneath.
        compare(s.field.text, "")
    }

    // From the keyboard the tour's card has a button with its ring: the card's first action as
    // the card shows, Tab and Shift+Tab going round the card's buttons that take a press, Return or
    // Space pressing the one it is on.
    function test_keyboardOnTheCard_data() {
        return [
            { tag: "the welcome card", steps: -1, on: "tourStart", tab: ["tourSkipWelcome", "tourStart"] },
            { tag: "the first step: Back takes no press", steps: 0, on: "tourNext", tab: ["tourSkip", "tourNext"] },
            { tag: "a later step", steps: 2, on: "tourNext", tab: ["tourSkip", "tourBack", "tourNext"] },
            { tag: "back to the welcome card", steps: 0, back: true, on: "tourStart", tab: ["tourSkipWelcome"] },
            { tag: "Space on Skip tour skips", steps: 2, tab: ["tourSkip"], press: Qt.Key_Space, skips: true },
            { tag: "Return on Back goes back", steps: 2, tab: ["tourSkip", "tourBack"], press: Qt.Key_Return,
              index: 1 }
        ]
    }
    function test_keyboardOnTheCard(d) {
        const s = started()
        for (let i = -1; i < d.steps; ++i)
            keyClick(Qt.Key_Right)
        if (d.back)
            keyClick(Qt.Key_Left)
        const focused = () => s.Window.activeFocusItem
        const ringOf = (b) => findChild(b, "tourButtonRing")
        tryVerify(() => focused() && focused().objectName === (d.on || (d.steps < 0 ? "tourStart" : "tourNext")),
                  Waits.ceiling, "the keyboard is on " + (focused() ? focused().objectName : "nothing"))
        verify(ringOf(focused()).visible, "no ring")
        for (const name of d.tab) {
            keyClick(Qt.Key_Tab)
            compare(focused().objectName, name)
            verify(ringOf(focused()).visible, "no ring on " + name)
        }
        verify(s.tour.running, "Tab left the tour")
        compare(s.field.activeFocus, false)
        if (!d.press)
            return
        keyClick(d.press)
        compare(skippedSpy.count, d.skips ? 1 : 0)
        if (d.index !== undefined)
            compare(s.tour.index, d.index)
    }

    function test_navigation() {
        const s = started()
        for (let i = 0; i < 6; ++i)
            s.tour.next()
        // The settings step has no page: the analytics page of the step before stays.
        compare(s.views, ["dialer", "dialer", "dialer", "contacts", "analytics"])
        s.tour.next()
        compare(s.views[s.views.length - 1], "dialer")
        s.tour.back()
        compare(s.views.length, 6)
        s.tour.back()
        compare(s.views[s.views.length - 1], "analytics")
    }

    function test_navigateThrows() {
        const s = started()
        s.navigateThrows = true
        s.tour.next()
        compare(s.tour.index, 0)
        // The spot is still measured after the settle.
        tryVerify(() => s.tour.hasSpot)
    }

    function test_spot_data() {
        return [
            { tag: "found", key: "nav-dialer", spot: true },
            { tag: "no element", key: "nothing", spot: false },
            { tag: "hidden ancestor", key: "hidden", spot: false },
            { tag: "resolver throws", key: "throw", spot: false }
        ]
    }
    function test_spot(d) {
        const s = started()
        s.resolverThrows = d.key === "throw"
        s.tour.next() // step 0 targets "nav-dialer"
        const resolver = s.tour.targetResolver
        s.tour.targetResolver = (key) => resolver(d.key === "throw" ? key : d.key)
        s.tour.recomputeSpot()
        if (!d.spot) {
            tryCompare(s.tour, "hasSpot", false)
            compare(s.tour.sw, 0)
            compare(s.tour.sh, 0)
            // Without a spot the step card is centred.
            const pop = findChild(s.tour, "tourPopover")
            tryCompare(pop, "x", (s.tour.width - 380) / 2)
            return
        }
        tryCompare(s.tour, "sw", 136)
        tryCompare(s.tour, "sh", 56)
        tryCompare(s.tour, "sx", 292)
        tryCompare(s.tour, "sy", 292)
        verify(findChild(s.tour, "tourRing").visible)
        // The panels leave the spot uncovered.
        compare(findChild(s.tour, "tourPanelAbove").height, 292)
        compare(findChild(s.tour, "tourPanelLeft").width, 292)
        verify(!findChild(s.tour, "tourSheet").visible)
    }

    // A step's element below the page's fold is scrolled into view before its spot is drawn.
    function test_spotScrollsIntoView() {
        const s = started()
        const resolver = s.tour.targetResolver
        s.tour.targetResolver = (key) => resolver(key === "from-number" ? "low" : key)
        s.tour.next()
        s.tour.next() // step 1 targets "from-number"
        tryVerify(() => s.tour.hasSpot, Waits.ceiling, "no spot")
        verify(s.page.contentY > 0, "the page did not scroll")
        // The spot lies within the window, inside the page's viewport.
        tryVerify(() => s.tour.sy >= s.page.y && s.tour.sy + s.tour.sh <= s.page.y + s.page.height + 1, Waits.ceiling,
                  "spot at " + s.tour.sy + "+" + s.tour.sh)
    }

    // The step card hides what it covers, in both modes.
    function test_cardOpaque_data() {
        return [{ tag: "light", dark: false }, { tag: "dark", dark: true }]
    }
    function test_cardOpaque(d) {
        Theme.dark = d.dark
        const s = started()
        s.tour.next()
        const pop = findChild(s.tour, "tourPopover")
        verify(pop.visible)
        compare(pop.color.a, 1)
        Theme.dark = false
    }

    function test_settleKeepsOldSpot() {
        const s = started()
        s.tour.next()
        tryVerify(() => s.tour.hasSpot && s.tour.sw === 136)
        // Step 1 has no element here; for 60 ms the old spot stays beside the new texts.
        s.tour.next()
        compare(findChild(s.tour, "tourTitle").text, "Pick the number you call from")
        verify(s.tour.hasSpot)
        tryCompare(s.tour, "hasSpot", false)
    }

    function test_sizeChangeRemeasures() {
        const s = started()
        s.tour.next()
        tryCompare(s.tour, "sx", 292)
        s.button.x = 500
        // A relayout alone leaves the spot where it was...
        wait(120)
        compare(s.tour.sx, 292)
        // ...a size change of the overlay measures again at once.
        s.width = 1000
        tryCompare(s.tour, "sx", 492)
        // A relayout that follows the size change is caught by the settle after it.
        s.width = 1010
        s.button.x = 520
        tryCompare(s.tour, "sx", 512)
        // While hidden, a size change measures nothing.
        s.tour.dismiss()
        s.button.x = 100
        s.width = 1050
        wait(300)
        compare(s.tour.sx, 512)
    }

    function test_mouseNeverReachesTheShell() {
        const s = makeScene()
        // The button takes clicks without the tour...
        mouseClick(s.button)
        compare(s.button.hits, 1)
        s.tour.start()
        s.tour.next()
        tryVerify(() => s.tour.hasSpot)
        // ...and not while it highlights it.
        mouseClick(s.button)
        mouseWheel(s.button, 10, 10, 0, -120)
        compare(s.button.hits, 1)
        // A click on a card outside its buttons changes nothing.
        const pop = findChild(s.tour, "tourPopover")
        mouseClick(pop, 5, 5)
        compare(s.tour.index, 0)
        verify(s.tour.running)
    }

    function test_buttons() {
        const s = started()
        const welcome = findChild(s.tour, "tourWelcome")
        verify(welcome.visible)
        compare(findChild(welcome, "tourStepCount").text, "7 steps · about a minute")
        mouseClick(findChild(welcome, "tourStart"))
        compare(s.tour.index, 0)
        const back = findChild(s.tour, "tourBack")
        // Back is dimmed and inert on the first step.
        compare(back.opacity, 0.4)
        mouseClick(back)
        compare(s.tour.index, 0)
        const next = findChild(s.tour, "tourNext")
        const counter = findChild(s.tour, "tourCounter")
        const progress = findChild(s.tour, "tourProgress")
        compare(counter.text, "Step 1 of 7")
        for (let i = 1; i < 7; ++i)
            mouseClick(next)
        compare(counter.text, "Step 7 of 7")
        compare(next.text, "Finish")
        tryCompare(progress, "width", progress.parent.width)
        mouseClick(back)
        compare(next.text, "Next")
        mouseClick(findChild(s.tour, "tourSkip"))
        compare(skippedSpy.count, 1)
        compare(finishedSpy.count, 0)
    }

    // A screen reader reads the card's words, not only its buttons: the welcome card's wordmark,
    // title, text and length, and each step's counter, title and text, in the order they stand.
    function test_screenReader_data() {
        return [
            { tag: "welcome", steps: 0, card: "tourWelcome",
              read: ["OrvixDial", "Welcome to Orvix Dialer", "Your calling workspace, all in one place. Let's take a quick tour so you can start calling with confidence.",
                     "7 steps · about a minute"] },
            { tag: "first step", steps: 1, card: "tourPopover",
              read: ["Step 1 of 7", "Your calling workspace", "Everything starts here. The Dialer is where you place calls, pick the number you call from, and choose which AI agent handles the conversation."] },
            { tag: "last step", steps: 7, card: "tourPopover",
              read: ["Step 7 of 7", "You're ready", "During a call you'll also get a live transcript, one-tap outcome tagging, and the option to bring a colleague in. Open the dialer and make your first call."] }
        ]
    }
    function test_screenReader(d) {
        const s = started()
        for (let i = 0; i < d.steps; ++i)
            s.tour.next()
        const card = findChild(s.tour, d.card)
        verify(card.visible)
        const read = []
        const walk = (it) => {
            if (!it.visible)
                return
            if (it instanceof Text && it.Accessible.name !== "") {
                compare(it.Accessible.role, Accessible.StaticText, it.text)
                read.push(it.Accessible.name)
            }
            for (let i = 0; i < it.children.length; ++i)
                walk(it.children[i])
        }
        walk(card)
        compare(read, d.read)
    }

    function test_focusReturns_data() {
        return [
            { tag: "finish", how: "finish" },
            { tag: "skip", how: "skip" },
            { tag: "dismiss", how: "dismiss" }
        ]
    }
    function test_focusReturns(d) {
        const s = started()
        verify(!s.field.activeFocus)
        if (d.how === "finish") {
            for (let i = 0; i < 8; ++i)
                s.tour.next()
        } else if (d.how === "skip") {
            keyClick(Qt.Key_Escape)
        } else {
            s.tour.dismiss()
        }
        verify(!s.tour.running)
        verify(s.field.activeFocus)
    }

    function test_restartBeginsAtWelcome() {
        const s = started()
        s.tour.next()
        tryVerify(() => s.tour.hasSpot)
        s.tour.start()
        compare(s.tour.index, -1)
        tryCompare(s.tour, "hasSpot", false)
        compare(finishedSpy.count + skippedSpy.count, 0)
        s.tour.dismiss()
        s.tour.start()
        compare(s.tour.index, -1)
        verify(s.tour.running)
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls.Basic
import QtTest
import OrvixDialer
import "support/Waits.js" as Waits

// The strips under the header (the update banner and the notices) in the window. With the
// pointer resting on the page nothing there moves as one comes or goes: a strip that goes keeps
// its room, one that comes shows at once over the page's top edge, even where the pointer rests,
// and takes no click, wheel or hover meant for the page until the pointer moves. Once the pointer
// moves (or rests on the header), a key is pressed, the keyboard moves or the window is left, the
// room follows, and the page moves by a strip's height.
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
        } else if (strip === "hangup") {
            call.hangUpUnconfirmed = on
        } else {
            availability.switchFailedName = on ? "Northwind Collections" : ""
            availability.switchFailedId = on ? "9b2e7c40" : ""
        }
    }
    function stripOf(w, strip) {
        const names = { "banner": "updateBanner", "unread": "unreadWritesNotice", "switch": "accountSwitchNotice",
                        "hangup": "hangUpNotice" }
        return findChild(w.contentItem, names[strip])
    }

    function init() {
        app.loggedIn = true
        availability.isAdmin = true
    }
    function cleanup() {
        for (const s of ["banner", "unread", "switch", "hangup"])
            show(s, false)
        if (testCase.other) {
            testCase.other.destroy()
            testCase.other = null
        }
        availability.isAdmin = false
        availability.calls = []
    }

    function test_nothingMovesUnderTheRestingPointer_data() {
        return [
            { tag: "banner comes, pointer on the page", strip: "banner", comes: true, at: "page", shows: true },
            { tag: "banner goes, pointer on the page", strip: "banner", comes: false, at: "page", shows: false },
            { tag: "unread notice comes, pointer where it would lie", strip: "unread", comes: true, at: "band",
              shows: true },
            { tag: "hang-up notice comes, pointer where it would lie", strip: "hangup", comes: true, at: "band",
              shows: true },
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

    // A strip over the page's edge, come while the pointer rested: a press, the wheel or a hover
    // there reaches neither the page beneath nor the strip's own buttons until the pointer moves.
    function test_whatLiesOverThePageTakesNoInput_data() {
        return [
            { tag: "a click over the page", input: "click" },
            { tag: "the wheel over the page", input: "wheel" },
            { tag: "a hover over the page", input: "hover" },
            { tag: "a click where the strip's button came", input: "button" }
        ]
    }
    function test_whatLiesOverThePageTakesNoInput(d) {
        const w = createTemporaryObject(mainComponent, testCase, { "arguments": ["orvix"], "width": 1000, "height": 700 })
        verify(w)
        tryCompare(w.contentItem, "width", 1000)
        const probe = createTemporaryObject(probeComponent, w.body, { "width": w.body.width })
        Waits.frames(testCase, w, 1)
        const retry = findChild(w.contentItem, "switchRetry")
        show("switch", true)
        Waits.frames(testCase, w, 2)
        // Where the Retry button lies with the strip's room taken: over the page while it lies there.
        const button = retry.mapToItem(w.contentItem, retry.width / 2, retry.height / 2)
        show("switch", false)
        mouseMove(w.contentItem, button.x + 2, button.y)
        Waits.frames(testCase, w, 2)
        const at = d.input === "button" ? button : probe.mapToItem(w.contentItem, probe.width / 3, 20)
        mouseMove(w.contentItem, at.x, at.y)
        Waits.frames(testCase, w, 2)
        if (d.input === "hover")
            verify(probe.containsMouse, "the probe is not where the strip comes")
        show("switch", true)
        Waits.frames(testCase, w, 3)
        verify(stripOf(w, "switch").visible, "the strip waits")
        const calls = availability.calls.length
        if (d.input === "wheel")
            mouseWheel(w.contentItem, at.x, at.y, 0, -120)
        else if (d.input !== "hover")
            mouseClick(w.contentItem, at.x, at.y)
        Waits.frames(testCase, w, 1)
        compare(probe.clicks, 0, "a click went through to the page")
        compare(probe.wheels, 0, "the wheel went through to the page")
        verify(!probe.containsMouse, "the page beneath still shows the pointer over it")
        compare(availability.calls.length, calls, "a click the agent aimed elsewhere pressed the strip's button")
    }

    // The room follows the agent on the keyboard or gone to another window too: a control Tab
    // lands on is not left under a strip.
    function test_theRoomFollowsWithoutAMove_data() {
        return [
            { tag: "a key is pressed", by: "key" },
            { tag: "the keyboard moves to a control under the strip", by: "focus" },
            { tag: "the window is left", by: "leave window" },
            { tag: "the strip grows", by: "grow", grows: 10 }
        ]
    }
    function test_theRoomFollowsWithoutAMove(d) {
        const w = createTemporaryObject(mainComponent, testCase, { "arguments": ["orvix"], "width": 1000, "height": 700 })
        verify(w)
        tryCompare(w.contentItem, "width", 1000)
        const probe = createTemporaryObject(probeComponent, w.body, { "width": w.body.width })
        const bodyTop = () => w.body.mapToItem(w.contentItem, 0, 0).y
        if (d.by === "grow")
            show("banner", true)
        Waits.frames(testCase, w, 1)
        const top = bodyTop()
        mouseMove(w.contentItem, probe.mapToItem(w.contentItem, probe.width / 2, 20).x, top + w.body.height / 2)
        Waits.frames(testCase, w, 1)
        if (d.by === "grow") {
            // With the pointer away, at once.
            mouseMove(w.contentItem, -10, -10)
            stripOf(w, "banner").implicitHeight = 46 + d.grows
            Waits.frames(testCase, w, 2)
            compare(bodyTop(), top + d.grows, "the room did not follow the strip's height")
        } else {
            show("hangup", true)
            Waits.frames(testCase, w, 2)
            compare(bodyTop(), top, "the page moved under the resting pointer")
            if (d.by === "key") {
                keyClick(Qt.Key_Shift)
            } else if (d.by === "focus") {
                probe.forceActiveFocus(Qt.TabFocusReason)
            } else {
                testCase.other = otherWindow.createObject(null)
                testCase.other.requestActivate()
                tryVerify(() => !w.active, Waits.ceiling, "the window stayed active")
            }
        }
        tryVerify(() => bodyTop() === top + (d.grows || 46), Waits.ceiling, "the room did not follow")
        const strip = stripOf(w, d.by === "grow" ? "banner" : "hangup")
        verify(probe.mapToItem(w.contentItem, 0, 0).y >= strip.mapToItem(w.contentItem, 0, strip.height).y,
               "the page's top lies under the strip")
    }

    // A strip that comes while the pointer rests never lies over the control the keyboard is on,
    // where keys would act on it unseen: the room is made at once, whatever the pointer rests on.
    // Away from the page's top edge the keyboard's control is clear of the strip and the room
    // waits for the pointer as ever.
    function test_aStripNeverCoversTheKeyboard_data() {
        return [
            { tag: "the keyboard at the page's top edge", focusY: 0, strip: "switch", room: true },
            { tag: "the keyboard at the page's top edge, under a second strip", focusY: 0, strip: "hangup",
              under: "banner", room: true },
            { tag: "the keyboard on a field at the edge, digits typed", focusY: 10, strip: "banner", field: true,
              room: true },
            { tag: "the keyboard lower on the page", focusY: 200, strip: "switch", room: false },
            { tag: "a button with its ring at the edge", focusY: 0, strip: "hangup", button: true, room: true },
            // Given the keyboard without its ring (End as a call starts by the pointer): nothing
            // shows the keyboard there for a strip to hide, and the pointer's rest holds.
            { tag: "a button without its ring at the edge", focusY: 0, strip: "hangup", button: true, noRing: true,
              room: false }
        ]
    }
    function test_aStripNeverCoversTheKeyboard(d) {
        const w = createTemporaryObject(mainComponent, testCase, { "arguments": ["orvix"], "width": 1000, "height": 700 })
        verify(w)
        tryCompare(w.contentItem, "width", 1000)
        if (d.under)
            show(d.under, true)
        const control = createTemporaryObject(d.field ? fieldComponent : d.button ? buttonComponent : probeComponent,
                                              w.body, { "width": w.body.width / 2, "y": d.focusY })
        Waits.frames(testCase, w, 1)
        const bodyTop = () => w.body.mapToItem(w.contentItem, 0, 0).y
        const top = bodyTop()
        // The pointer rests on the page, away from the control.
        mouseMove(w.contentItem, w.body.mapToItem(w.contentItem, w.body.width * 3 / 4, 0).x, top + w.body.height / 2)
        control.forceActiveFocus(d.noRing ? Qt.OtherFocusReason : Qt.TabFocusReason)
        if (d.field) {
            keyClick("9")
            keyClick("8")
        }
        Waits.frames(testCase, w, 2)
        show(d.strip, true)
        // The frame that lays the change out, and two more for what it set off.
        Waits.frames(testCase, w, 3)
        verify(control.activeFocus, "the keyboard left its control")
        const strip = stripOf(w, d.strip)
        verify(strip.visible, "the strip did not come")
        const stripBottom = strip.mapToItem(w.contentItem, 0, strip.height).y
        if (!d.room) {
            compare(bodyTop(), top, "the page moved under the resting pointer")
            return
        }
        compare(bodyTop(), top + 46, "no room was made for the strip")
        verify(control.mapToItem(w.contentItem, 0, 0).y >= stripBottom, "the strip lies over the keyboard's control")
        if (d.field)
            compare(control.text, "98")
    }

    // A control given the keyboard without its ring (End as a call starts by the pointer) may lie
    // under a strip that came while the pointer rests: the key that ends the rest only makes the
    // room, and acts on nothing it could not be seen on. The next key acts; so does the first on
    // a control clear of the strip.
    function test_aKeyOnACoveredControlOnlyReveals_data() {
        return [
            { tag: "Space on a button without its ring at the edge", focusY: 0, key: Qt.Key_Space, covered: true },
            { tag: "Return on it", focusY: 0, key: Qt.Key_Return, covered: true },
            { tag: "Space on it lower on the page, clear of the strip", focusY: 200, key: Qt.Key_Space,
              covered: false }
        ]
    }
    function test_aKeyOnACoveredControlOnlyReveals(d) {
        const w = createTemporaryObject(mainComponent, testCase, { "arguments": ["orvix"], "width": 1000, "height": 700 })
        verify(w)
        tryCompare(w.contentItem, "width", 1000)
        const control = createTemporaryObject(endComponent, w.body, { "width": w.body.width / 2, "y": d.focusY })
        Waits.frames(testCase, w, 1)
        const bodyTop = () => w.body.mapToItem(w.contentItem, 0, 0).y
        const top = bodyTop()
        mouseMove(w.contentItem, w.body.mapToItem(w.contentItem, w.body.width * 3 / 4, 0).x, top + w.body.height / 2)
        control.forceActiveFocus(Qt.OtherFocusReason)
        Waits.frames(testCase, w, 2)
        show("hangup", true)
        Waits.frames(testCase, w, 3)
        compare(bodyTop(), top, "the page moved under the resting pointer")
        const strip = stripOf(w, "hangup")
        const covered = control.mapToItem(w.contentItem, 0, 0).y < strip.mapToItem(w.contentItem, 0, strip.height).y
        compare(covered, d.covered, "where the control lies")
        keyClick(d.key)
        Waits.frames(testCase, w, 2)
        compare(control.clicks, d.covered ? 0 : 1, "covered when the key came: " + covered)
        compare(bodyTop(), top + 46, "the key made no room")
        verify(control.activeFocus, "the keyboard left its control")
        keyClick(d.key)
        compare(control.clicks, d.covered ? 1 : 2, "the next key did not act")
    }

    property Window other: null

    // Counts what reaches the page's top edge.
    Component {
        id: probeComponent
        MouseArea {
            property int clicks: 0
            property int wheels: 0
            height: 60
            z: 100
            hoverEnabled: true
            activeFocusOnTab: true
            onClicked: clicks += 1
            onWheel: (wheel) => { wheels += 1 }
        }
    }
    Component {
        id: buttonComponent
        Button {
            height: 34
            z: 100
            text: "Refresh"
        }
    }
    Component {
        id: endComponent
        ActionButton {
            property int clicks: 0
            z: 100
            label: "End"
            onClicked: clicks += 1
        }
    }
    Component {
        id: fieldComponent
        TextInput {
            height: 30
            z: 100
            font.pixelSize: 16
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
}

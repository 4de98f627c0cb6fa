// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer
import "support/Waits.js" as Waits

TestCase {
    id: testCase
    name: "Shell"
    width: 400
    height: 300
    visible: true
    when: windowShown

    Component {
        id: mainComponent
        Main {}
    }
    Component {
        id: toastComponent
        TakenToast {}
    }
    // The ringing overlay of a test, until it is destroyed.
    property Item overlay: null

    function makeWin(args) {
        const w = createTemporaryObject(mainComponent, testCase, { "arguments": args || ["orvix"] })
        verify(w)
        return w
    }
    // The lists a test filled are emptied once its window has gone, so no row it left the
    // keyboard in is taken from under it.
    function init() {
        history.calls = []
        dialer.tokens = []
        dialer.followUps = []
        dialer.followUpsState = "idle"
    }
    function cleanup() {
        dialerPerms.masked = false
        availability.liveTranscriptEnabled = false
        store._lastTokenId = ""
        store._lastCalledNumber = ""
        app.loggedIn = true
        availability.loading = false
        availability.dialerAccess = true
        availability.dialerAccessChecked = true
        availability.canDial = true
        availability.featuresFailed = false
        availability.featuresRetrying = false
        incoming.ringing = false
        call.state = "idle"
        call.calls = []
        app.calls = []
        analytics.error = ""
        analytics.callsFailed = false
    }

    function test_shellMode_data() {
        return [
            { tag: "1180", w: 1180, mode: 0, compact: false, drawer: false, rail: 56 },
            { tag: "1179", w: 1179, mode: 1, compact: false, drawer: false, rail: 56 },
            { tag: "900", w: 900, mode: 1, compact: false, drawer: false, rail: 56 },
            { tag: "899", w: 899, mode: 2, compact: true, drawer: false, rail: 56 },
            { tag: "640", w: 640, mode: 2, compact: true, drawer: false, rail: 56 },
            { tag: "639", w: 639, mode: 3, compact: true, drawer: true, rail: 0 },
            { tag: "360", w: 360, mode: 3, compact: true, drawer: true, rail: 0 }
        ]
    }
    function test_shellMode(d) {
        const w = makeWin()
        compare(w.shellMode, 1)
        w.width = d.w
        tryCompare(w.contentItem, "width", d.w)
        compare(w.shellMode, d.mode)
        compare(w.compact, d.compact)
        compare(w.drawerNav, d.drawer)
        compare(w.shell.railReserved, d.rail)
        // Nothing of the frame grows past the window.
        verify(w.body.x + w.body.width <= d.w)
    }

    function test_pinnedMenu_data() {
        return [
            { tag: "wide widens the rail", w: 1200, rail: 168, drawer: false },
            { tag: "compact opens the drawer", w: 700, rail: 56, drawer: true },
            { tag: "tiny opens the drawer", w: 500, rail: 0, drawer: true }
        ]
    }
    function test_pinnedMenu(d) {
        const w = makeWin()
        w.width = d.w
        tryCompare(w.contentItem, "width", d.w)
        w.sidebarPinned = true
        compare(w.shell.railReserved, d.rail)
        compare(w.drawerSlot.visible, d.drawer)
    }

    function test_gate_data() {
        return [
            { tag: "signed out", inn: false, args: [], gate: true, shell: false },
            { tag: "signed in", inn: true, args: [], gate: false, shell: true },
            { tag: "preview shell", inn: false, args: ["--preview-shell"], gate: false, shell: true },
            { tag: "preview login, signed in", inn: true, args: ["--preview-login"], gate: true, shell: true },
            { tag: "both previews", inn: false, args: ["--preview-login", "--preview-shell"], gate: true, shell: true }
        ]
    }
    function test_gate(d) {
        app.loggedIn = d.inn
        const w = makeWin(["orvix"].concat(d.args))
        compare(w.gate.active, d.gate)
        compare(w.gate.item !== null, d.gate)
        compare(w.shell !== null && w.shell.visible, d.shell)
    }

    // The sign-in screen comes up alone; the frame is built at sign-in and kept once signed out.
    function test_signInScreenAlone() {
        app.loggedIn = false
        const w = makeWin()
        verify(w.gate.item !== null)
        compare(w.shell, null)
        compare(w.headerBar, null)
        compare(w.deviceSettings, null)
        compare(w.logoutConfirm, null)
        app.loggedIn = true
        verify(w.shell !== null && w.shell.visible)
        tryVerify(() => w.body.dialerLoader.item !== null)
        const frame = w.shell
        app.loggedIn = false
        verify(w.shell === frame && !frame.visible)
    }

    // Signed in, the frame and the dialer are all there is: every other page, sheet and card is
    // built when the agent first opens it, and kept after.
    function test_builtWhenFirstShown_data() {
        return [
            { tag: "history page", how: "view all calls", page: "history" },
            { tag: "contacts page", how: "rail", page: "contacts" },
            { tag: "follow-ups page", how: "rail", page: "followups" },
            { tag: "calls page", how: "rail", page: "analytics" },
            { tag: "profile page", how: "view", page: "profile" },
            { tag: "settings sheet", how: "rail", page: "settings" },
            { tag: "sign-out confirmation", how: "confirm" },
            { tag: "tour cards", how: "tour" }
        ]
    }
    function test_builtWhenFirstShown(d) {
        store._tourCompleted = true
        const w = makeWin()
        w.width = 1100
        w.height = 720
        tryVerify(() => w.body.dialerLoader.item !== null)
        waitForRendering(w.contentItem) // the rail's rows in their places
        const built = () => {
            switch (d.how) {
            case "confirm": return w.logoutConfirm
            case "tour": return findChild(w.tour, "tourWelcome")
            default: return d.page === "settings" ? w.deviceSettings : w.body.slots[d.page].item
            }
        }
        compare(built(), null)
        if (d.how === "view all calls")
            mouseClick(findChild(w.body.dialerLoader.item, "viewAllBtn"))
        else if (d.how === "rail")
            mouseClick(w.sidebar.navTarget(d.page))
        else if (d.how === "view")
            w.currentView = d.page
        else if (d.how === "confirm")
            w.confirmSignOut()
        else
            w.tour.start()
        tryVerify(() => built() !== null && built().visible)
        const first = built()
        w.currentView = "dialer"
        if (w.deviceSettings)
            w.deviceSettings.close()
        if (w.logoutConfirm)
            w.logoutConfirm.close()
        w.tour.dismiss()
        tryVerify(() => !first.visible)
        compare(built(), first)
    }

    // The overlay rings over the shell only while a call waits and none is up.
    function test_incomingOverlay_data() {
        return [
            { tag: "ringing, idle", inn: true, ringing: true, state: "idle", shown: true },
            { tag: "nothing ringing", inn: true, ringing: false, state: "idle", shown: false },
            { tag: "a call is up", inn: true, ringing: true, state: "in-progress", shown: false },
            { tag: "signed out", inn: false, ringing: true, state: "idle", shown: false },
        ]
    }
    function test_incomingOverlay(d) {
        app.loggedIn = d.inn
        incoming.ringing = d.ringing
        call.state = d.state
        const w = makeWin()
        compare(w.incomingSlot.item !== null, d.shown)
    }

    function test_gateReopensFresh() {
        const w = makeWin()
        compare(w.gate.item, null)
        app.loggedIn = false
        const first = w.gate.item
        verify(first)
        app.loggedIn = true
        compare(w.gate.item, null)
        app.loggedIn = false
        verify(w.gate.item !== null && w.gate.item !== first)
    }

    function test_previewDismissLowersGate() {
        const w = makeWin(["orvix", "--preview-login"])
        verify(w.gate.item)
        w.currentView = "history"
        w.previewDismissed = true
        compare(w.gate.item, null)
        verify(w.shell.visible)
    }

    function test_answeredElsewhere() {
        const w = makeWin()
        w.currentView = "contacts"
        call.state = "completed"
        call.answeredElsewhere()
        compare(w.currentView, "dialer")
        tryCompare(w.takenToast, "shown", 1)
        verify(call.calls.some(c => c.name === "finishWrapup"))
        compare(call.state, "idle")
    }

    // A refused "tel:" link fills nothing and says so; the page in view stays.
    function test_dialLinkRefused() {
        app.pendingDialNumber = ""
        const w = makeWin()
        w.currentView = "analytics"
        app.dialLinkRefused()
        tryCompare(w.linkToast, "shown", 1)
        compare(findChild(w.linkToast, "toastTitle").text, "That link held no phone number")
        compare(w.linkToast.Accessible.name, "That link held no phone number")
        compare(w.linkToast.Accessible.description, "Nothing was filled in")
        compare(w.currentView, "analytics")
        compare(app.pendingDialNumber, "")
        compare(w.takenToast.shown, 0)
    }

    // A refused link at a first start is said once the agent has signed in, over the first-run
    // tour that starts then; the sign-in screen would have it gone before the dialer shows.
    function test_dialLinkRefusedAtAFirstStart() {
        app.loggedIn = false
        store._tourCompleted = false
        const w = makeWin()
        verify(w.gate.item !== null)
        // A notice of the same kind asked to show at the same moment has come in whole: the
        // link's notice, had it been asked, would have come in with it.
        const twin = createTemporaryObject(toastComponent, testCase)
        app.dialLinkRefused()
        twin.show()
        tryCompare(twin, "shown", 1)
        compare(w.linkToast.shown, 0)

        app.loggedIn = true
        tryCompare(w.linkToast, "shown", 1)
        tryVerify(() => w.tour.running)
        // The tour's dimming has come in, and the notice shows its own colours over it: the
        // brand gradient, a few pixels in from its left end.
        tryCompare(findChild(w.tour, "tourSheet"), "opacity", 1)
        const x = 10
        const at = w.linkToast.mapToItem(w.contentItem, x, w.linkToast.height / 2)
        const shown = grabImage(w.contentItem).pixel(at.x, at.y)
        const t = x / w.linkToast.width
        const mix = (a, b) => a * (1 - t) + b * t
        for (const channel of ["r", "g", "b"])
            verify(Math.abs(shown[channel] - mix(Theme.brand[channel], Theme.brandDark[channel])) < 0.06,
                   `${channel} of ${shown}`)
    }

    function test_dialRequestSwitchesView() {
        const w = makeWin()
        w.currentView = "analytics"
        app.requestDial("+15550100")
        compare(w.currentView, "dialer")
        w.currentView = "contacts"
        w.handOverDial("")
        compare(w.currentView, "dialer")
    }

    // Calls that could not be read reach the dialer's weekly card in the window: it says so
    // instead of zeros, and its retry asks the service again.
    function test_weeklyCardCallsFailed() {
        store._tourCompleted = true
        analytics.series = []
        analytics.loading = false
        analytics.error = "Request failed. Please try again."
        analytics.callsFailed = true
        const w = makeWin()
        w.width = 1400
        w.height = 900
        tryVerify(() => w.body.dialerLoader.item !== null)
        const card = findChild(w.body.dialerLoader.item, "statsCard")
        tryVerify(() => card.visible, Waits.ceiling, "the card in the wide layout")
        const retry = findChild(card, "callsRetry")
        verify(findChild(card, "callsFailedNote").visible)
        verify(retry.visible)
        waitForRendering(w.contentItem)
        analytics.calls = []
        mouseClick(retry)
        compare(analytics.calls.filter(c => c.name === "refresh").length, 1)
        analytics.error = ""
        analytics.callsFailed = false
        verify(!retry.visible)
    }

    function test_navigate_data() {
        return [
            { tag: "rail followups", key: "followups", drawer: false, view: "followups", refresh: true },
            { tag: "drawer followups", key: "followups", drawer: true, view: "followups", refresh: false },
            { tag: "settings keeps the page", key: "settings", drawer: true, view: "history", refresh: false }
        ]
    }
    function test_navigate(d) {
        const w = makeWin()
        // The follow-ups page loads once when it is made: made first, so that only the
        // navigation's own refresh is counted.
        w.currentView = "followups"
        tryVerify(() => w.body.slots["followups"].item !== null)
        w.currentView = "history"
        w.sidebarPinned = true
        dialer.calls = []
        w.navigate(d.key, d.drawer)
        compare(w.currentView, d.view)
        compare(dialer.calls.some(c => c.name === "refreshFollowUps"), d.refresh)
        compare(w.sidebarPinned, !d.drawer)
    }

    function findChild(item, name) {
        if (!item)
            return null
        if (item.objectName === name)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const hit = findChild(item.children[i], name)
            if (hit)
                return hit
        }
        return null
    }

    // The profile page's request goes through the confirmation before anything signs out.
    // The cards' buttons reach availability: a fresh check, and back to work.
    function test_cardButtonsReachAvailability_data() {
        return [
            { tag: "access card", access: false, button: "checkAgain", call: "fetch" },
            { tag: "offline card", access: true, button: "goAvailable", call: "goAvailable" }
        ]
    }
    function test_cardButtonsReachAvailability(d) {
        availability.dialerAccess = d.access
        availability.canDial = false
        availability.calls = []
        const w = makeWin()
        const button = findChild(w.body, d.button)
        verify(button && button.visible)
        mouseClick(button)
        compare(availability.calls.map(c => c.name)[0], d.call)
    }

    // The card buttons from the keyboard: "Try again" keeps its card, and the keyboard on it, until
    // the read answers (the service says the failure until then); a card that goes hands the
    // keyboard on rather than keep it on its hidden button.
    function test_cardButtonsKeepOrHandOnTheKeyboard_data() {
        return [
            { tag: "Try again, the read fails again", card: "featuresCard", button: "featuresRetry", answer: "fails" },
            { tag: "Try again, the read answers", card: "featuresCard", button: "featuresRetry", answer: "access" },
            { tag: "Check again", card: "accessCard", button: "checkAgain", answer: "loading" }
        ]
    }
    function test_cardButtonsKeepOrHandOnTheKeyboard(d) {
        const features = d.card === "featuresCard"
        availability.dialerAccessChecked = !features
        availability.featuresFailed = features
        availability.dialerAccess = false
        availability.canDial = false
        availability.calls = []
        const w = makeWin()
        w.width = 1100
        w.height = 720
        w.requestActivate()
        tryVerify(() => w.active, Waits.ceiling)
        const card = findChild(w.body, d.card)
        const btn = findChild(card, d.button)
        verify(card.visible)
        btn.forceActiveFocus(Qt.TabFocusReason)
        verify(btn.visualFocus)
        keyClick(Qt.Key_Space)
        compare(availability.calls.length, 1)
        if (features) {
            // On its way: in place with the keyboard, saying so, and a second press asks nothing.
            verify(availability.featuresRetrying)
            verify(card.visible)
            verify(btn.activeFocus && btn.visualFocus)
            compare(btn.contentItem.text, "Trying again…")
            compare(btn.Accessible.name, "Try again")
            keyClick(Qt.Key_Space)
            compare(availability.calls.length, 1)
        }
        if (d.answer === "fails") {
            availability.featuresRetrying = false
            verify(card.visible)
            verify(btn.activeFocus && btn.visualFocus)
            compare(btn.contentItem.text, "Try again")
            keyClick(Qt.Key_Space)
            compare(availability.calls.length, 2)
            return
        }
        if (d.answer === "access") {
            availability.featuresRetrying = false
            availability.featuresFailed = false
            availability.dialerAccessChecked = true
            availability.dialerAccess = true
            availability.canDial = true
        }
        // (A fresh check puts availability into loading at once.)
        verify(!card.visible)
        const now = w.activeFocusItem
        verify(now !== btn, "the keyboard stays on the hidden button")
        verify(now && now.visible)
    }

    function test_signOutFromProfile() {
        const w = makeWin()
        w.currentView = "profile"
        const button = findChild(w.body.slots["profile"].item, "profileSignOut")
        verify(button)
        tryCompare(button, "visible", true)
        mouseClick(button)
        tryCompare(w.logoutConfirm, "opened", true)
        verify(!app.calls.some(c => c.name === "signOut"))
        mouseClick(findChild(w.logoutConfirm.contentItem, "confirmSignOut"))
        verify(app.calls.some(c => c.name === "signOut"))
        compare(app.loggedIn, false)
        verify(w.gate.item !== null)
        compare(w.currentView, "profile")
    }

    // Done, pressed with the keyboard or the pointer, files the call and leaves the typing in the
    // dialer built afresh behind it: the digits typed next are in its number field.
    function test_typingAfterDone_data() {
        return [
            { tag: "Space on Done", key: true },
            { tag: "click on Done", key: false }
        ]
    }
    function test_typingAfterDone(d) {
        store._tourCompleted = true
        call.dispositionNote = ""
        const w = makeWin()
        w.width = 1100
        w.height = 720
        w.requestActivate()
        tryVerify(() => w.active)
        tryVerify(() => w.body.dialerLoader.item !== null)
        call.state = "in-progress"
        tryVerify(() => w.body.dialerLoader.item === null)
        // A call lasts longer than the dialer's fade: the new page comes in from nothing.
        tryCompare(w.body.dialerLoader, "opacity", 0)
        call.state = "completed"
        tryVerify(() => w.body.slots["incall"].item !== null)
        const done = findChild(w.body.slots["incall"].item, "doneBtn")
        tryVerify(() => done.visible)
        waitForRendering(w.contentItem)
        if (d.key) {
            done.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
        } else {
            mouseClick(done)
        }
        compare(call.state, "idle")
        tryVerify(() => w.body.dialerLoader.item !== null && w.body.dialerLoader.opacity === 1, Waits.ceiling)
        // The agent types once they see the dialer, after a frame that shows it: on a busy machine
        // its fade can end in the same turn as it appears, before the window's turn to place the
        // keyboard.
        waitForRendering(w.contentItem)
        keyClick(Qt.Key_9)
        keyClick(Qt.Key_8)
        compare(w.body.dialerLoader.item.numberField.text, "98")
    }

    // Back on the dialer the typing goes to the number field: at start, after a call, after its
    // wrap-up's Done, after the tour however it ended (the keyboard in the header or in the field
    // when it began), after the settings sheet closes and after a ringing call's overlay goes.
    // The number left there is selected, as Tab selects it: the digits typed next replace it.
    function test_focusLandsInTheNumberField_data() {
        return [
            { tag: "at start", via: "start" },
            { tag: "at start, the permissions arriving after", via: "start", masked: true },
            { tag: "after a call", via: "in-progress" },
            { tag: "after wrap-up Done", via: "completed" },
            { tag: "after the tour", via: "finish" },
            { tag: "after skipping the tour", via: "skip" },
            { tag: "after the tour, begun in the field", via: "finish", fromField: true },
            { tag: "after skipping the tour, begun in the field", via: "skip", fromField: true },
            { tag: "after the settings sheet", via: "settings" },
            { tag: "after a ringing call goes", via: "ringing" },
            { tag: "after the menu's drawer closes", via: "drawer", w: 700 }
        ]
    }
    function test_focusLandsInTheNumberField(d) {
        store._tourCompleted = true
        store._lastCalledNumber = "+919812345690"
        // Started as the application starts: the dialer is built once the agent's access is known,
        // and numbers are masked until the permissions are loaded.
        availability.dialerAccessChecked = false
        dialerPerms.masked = !!d.masked
        const w = makeWin()
        w.width = d.w || 1100
        w.height = 720
        w.requestActivate()
        tryVerify(() => w.active, Waits.ceiling)
        availability.dialerAccessChecked = true
        tryVerify(() => w.body.dialerLoader.item !== null, Waits.ceiling)
        const field = () => w.body.dialerLoader.item ? w.body.dialerLoader.item.numberField : null
        // The fresh dialer takes the keyboard the moment it shows, before the agent can act.
        tryVerify(() => field() !== null && field().activeFocus, Waits.ceiling)
        // Where the keyboard was before: in the field with its cursor at the end, nothing selected.
        const inField = () => {
            tryVerify(() => field() !== null && field().activeFocus, Waits.ceiling)
            field().deselect()
            field().cursorPosition = field().length
        }
        if (d.via === "finish" || d.via === "skip") {
            if (d.fromField)
                inField()
            else
                w.headerBar.themeButton.forceActiveFocus(Qt.TabFocusReason)
            w.tour.start()
            verify(w.tour.activeFocus)
            if (d.via === "finish")
                w.tour.complete()
            else
                w.tour.skip()
        } else if (d.via === "settings") {
            inField()
            w.openSettings()
            tryVerify(() => w.settingsOpen && !field().activeFocus, Waits.ceiling)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !w.settingsOpen, Waits.ceiling)
        } else if (d.via === "ringing") {
            inField()
            incoming.ringing = true
            tryVerify(() => w.incomingSlot.item !== null && !field().activeFocus, Waits.ceiling)
            incoming.ringing = false
            tryVerify(() => w.incomingSlot.item === null, Waits.ceiling)
        } else if (d.via === "drawer") {
            inField()
            w.sidebarPinned = true
            tryVerify(() => w.drawerOpen && !field().activeFocus, Waits.ceiling)
            w.sidebarPinned = false
        } else if (d.via !== "start") {
            call.state = d.via
            tryVerify(() => w.body.slots["incall"].item !== null, Waits.ceiling)
            w.body.slots["incall"].item.forceActiveFocus()
            call.state = "idle"
        }
        tryVerify(() => field() !== null && field().activeFocus, Waits.ceiling)
        if (d.masked) {
            tryCompare(field(), "selectedText", "+91 XXX-XXX-XXXX", Waits.ceiling)
            dialerPerms.masked = false
        }
        compare(field().text, "+919812345690")
        tryCompare(field(), "selectedText", field().text, Waits.ceiling)
        keyClick(Qt.Key_9)
        keyClick(Qt.Key_8)
        compare(field().text, "98")
        store._lastCalledNumber = ""
    }

    // A call started from anywhere takes the keyboard to its Cancel or End, with the ring when the
    // keyboard started it, in whichever bar the layout shows; once the call is over (filed with
    // Done, or cancelled before anyone answered) the keyboard goes back to the control the call
    // was started from, or, where that is gone, to the dialer's number field with the number
    // selected.
    function test_keyboardAroundACall_data() {
        const simple = { w: 1100, bar: "simpleCallBar", end: "topEndBtn", cancel: "Cancel" }
        const bottom = { w: 800, bar: "callBarBottom", end: "endBtn", cancel: "Cancel call" }
        const middle = { w: 1100, transcript: true, bar: "callBarMiddle", end: "endBtn", cancel: "Cancel call" }
        return [
            { tag: "Call on the dialer, then Done", from: "callBtn", at: simple, over: "done", back: "field" },
            { tag: "Return in the number field, then cancelled", from: "numberField", at: bottom, over: "cancel", back: "field" },
            { tag: "Call back on Recent, then Done", from: "recent", at: simple, over: "done", back: "origin" },
            { tag: "Call back on Recent, then cancelled", from: "recent", at: middle, over: "cancel", back: "origin" },
            { tag: "Call back on Recent, its row gone after", from: "recent", gone: true, at: bottom, over: "done", back: "field" },
            { tag: "Call back on Recent by the pointer", from: "recent", click: true, at: simple, over: "done", back: "origin" },
            { tag: "a follow-up's call, then Done", from: "followup", at: middle, over: "done", back: "origin" },
            { tag: "answered on the ringing overlay", from: "incoming", at: bottom, over: "done", back: "field" }
        ]
    }
    function test_keyboardAroundACall(d) {
        store._tourCompleted = true
        store._lastCalledNumber = "+919812345690"
        store._lastTokenId = "tok-1"
        dialer.tokens = [{ "id": "tok-1", "name": "Main line", "number": "+918047182290" }]
        availability.liveTranscriptEnabled = !!d.at.transcript
        const row = { "id": "c1", "number": "+919812345671", "outbound": true, "status": "completed",
                      "createdAt": "2024-03-05T10:07:00Z" }
        history.calls = [row]
        dialer.followUpsState = "ok"
        dialer.followUps = [{ "id": "f1", "text": "Send the brochure", "due_at": null, "phone": "+919812345678" }]
        // Started as the application starts: the pages come once the agent's access is known.
        availability.dialerAccessChecked = false
        const w = makeWin()
        w.width = d.at.w
        w.height = 720
        w.requestActivate()
        tryVerify(() => w.active, Waits.ceiling)
        availability.dialerAccessChecked = true
        const dialerPage = () => w.body.dialerLoader.item
        const field = () => dialerPage() ? dialerPage().numberField : null
        tryVerify(() => field() !== null && field().activeFocus, Waits.ceiling)
        waitForRendering(w.contentItem)

        // The keyboard on the control the call starts from, and the call started from it.
        let origin = null
        if (d.from === "callBtn" || d.from === "numberField") {
            origin = d.from === "callBtn" ? dialerPage().callBtn : field()
            tryVerify(() => dialerPage().callBtn.enabled, Waits.ceiling)
            // The number field has the keyboard as the window gave it (no ring: typing shows it).
            if (d.from === "callBtn")
                origin.forceActiveFocus(Qt.TabFocusReason)
            verify(origin.activeFocus)
            keyClick(d.from === "callBtn" ? Qt.Key_Space : Qt.Key_Return)
        } else if (d.from === "recent" || d.from === "followup") {
            w.currentView = d.from === "recent" ? "history" : "followups"
            const page = () => w.body.slots[w.currentView].item
            tryVerify(() => page() !== null && w.body.slots[w.currentView].opacity === 1, Waits.ceiling)
            if (d.from === "recent") {
                const list = findChild(page(), "callList")
                tryVerify(() => list.count === 1, Waits.ceiling)
                const button = () => findChild(list.itemAtIndex(0), "callBackButton")
                if (d.click) {
                    // The pointer leaves the keyboard where it was: on the list, clicked before.
                    list.forceActiveFocus(Qt.MouseFocusReason)
                    origin = list
                    mouseClick(button())
                } else {
                    list.forceActiveFocus(Qt.TabFocusReason)
                    keyClick(Qt.Key_Tab)
                    origin = button()
                    tryVerify(() => origin.activeFocus && origin.visualFocus, Waits.ceiling)
                    keyClick(Qt.Key_Return)
                }
            } else {
                origin = findChild(page(), "callButton")
                origin.forceActiveFocus(Qt.TabFocusReason)
                tryVerify(() => origin.activeFocus && origin.visualFocus, Waits.ceiling)
                keyClick(Qt.Key_Return)
            }
        } else {
            // Rung in while the keyboard was on the Recent page's list, which the overlay would
            // give it back to as it goes.
            w.currentView = "history"
            tryVerify(() => w.body.slots["history"].item !== null && w.body.slots["history"].opacity === 1,
                      Waits.ceiling)
            findChild(w.body.slots["history"].item, "callList").forceActiveFocus(Qt.TabFocusReason)
            incoming.ringing = true
            tryVerify(() => w.incomingSlot.item !== null && w.incomingSlot.item.activeFocus, Waits.ceiling)
            testCase.overlay = w.incomingSlot.item
            // Answered: the controller takes the call up, and the queue lets it go.
            call.state = "connecting"
            incoming.ringing = false
        }
        compare(call.state, "connecting")

        // Cancel has the keyboard while the call rings; its ring shows when keys started the call.
        const ring = d.from !== "incoming" && !d.click
        tryVerify(() => w.body.slots["incall"].item !== null, Waits.ceiling)
        const bar = findChild(w.body.slots["incall"].item, d.at.bar)
        verify(bar && bar.visible, d.at.bar + " shows")
        const end = findChild(bar, d.at.end)
        compare(end.Accessible.name, d.at.cancel)
        tryVerify(() => end.activeFocus, Waits.ceiling, "Cancel has the keyboard")
        compare(end.visualFocus, ring)
        // It stays there once the overlay has gone: it gives nothing back under the call.
        tryVerify(() => testCase.overlay === null, Waits.ceiling)
        verify(end.activeFocus, "Cancel keeps the keyboard")

        if (d.gone)
            history.calls = [{ "id": "c2", "number": "+919812345672", "outbound": true, "status": "completed" }]
        if (d.over === "done") {
            call.state = "completed"
            const done = findChild(w.body.slots["incall"].item, "doneBtn")
            tryVerify(() => done.visible && done.activeFocus, Waits.ceiling)
            keyClick(Qt.Key_Space)
        } else {
            call.state = "idle"
        }
        compare(call.state, "idle")

        if (d.back === "origin") {
            tryVerify(() => origin.activeFocus, Waits.ceiling, "the keyboard back where the call began")
            compare(!!origin.visualFocus, ring)
            compare(w.currentView, d.from === "recent" ? "history" : "followups")
            return
        }
        tryVerify(() => w.currentView === "dialer" && field() !== null && field().activeFocus, Waits.ceiling,
                  "the keyboard in the number field")
        tryCompare(field(), "selectedText", field().text, Waits.ceiling)
        verify(field().text !== "")
    }
}

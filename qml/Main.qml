// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls
import OrvixDialer
import "shell/ShellLogic.js" as ShellLogic
import "shell/TourLogic.js" as TourLogic

// The application's one window: the sign-in screen until an agent is signed in, then the shell.
// Screens inside reach the window's shared facts through the id `win`.
ApplicationWindow {
    id: win

    // The page on screen: "dialer", "history", "contacts", "followups", "analytics", "profile"…
    property string currentView: "dialer"
    // The name of the calling number in use, written by the dialer screen.
    property string fromNumberLabel: ""
    // The menu pin: widens the rail, or opens the drawer in a compact window.
    property bool sidebarPinned: false
    // The sign-in preview was accepted; lowers its gate for good.
    property bool previewDismissed: false
    // The process's arguments (tests hand their own).
    property var arguments: Qt.application.arguments

    readonly property int shellMode: ShellLogic.shellMode(win.width)
    readonly property bool compact: win.shellMode >= 2
    readonly property bool drawerNav: win.shellMode === 3
    readonly property bool previewLogin: ShellLogic.hasSwitch(win.arguments, "--preview-login")
    readonly property bool previewShell: ShellLogic.hasSwitch(win.arguments, "--preview-shell")
    readonly property bool previewTour: ShellLogic.hasSwitch(win.arguments, "--preview-tour")

    readonly property bool gateShown: ShellLogic.gateShown(app.loggedIn, win.previewLogin,
                                                           win.previewShell, win.previewDismissed)
    readonly property bool shellShown: ShellLogic.shellShown(app.loggedIn, win.previewShell)
    readonly property bool drawerOpen: app.loggedIn && win.compact && win.sidebarPinned

    // Items tests and later pieces address. The shell's frame, the settings sheet and the
    // sign-out confirmation are built the first time they show (null until then) and then kept.
    readonly property alias gate: gate
    readonly property var shell: frame.item
    readonly property var body: win.shell ? win.shell.body : null
    readonly property var logoutConfirm: win._logoutConfirmHolder ? win._logoutConfirmHolder.dialog : null
    readonly property alias takenToast: takenToast
    readonly property alias linkToast: linkToast
    readonly property alias drawerSlot: drawerSlot
    readonly property alias incomingSlot: incomingSlot
    readonly property alias tour: tour
    readonly property var deviceSettings: win._settingsHolder ? win._settingsHolder.sheet : null
    // The settings sheet is open (the header's settings button shows it as held down).
    readonly property bool settingsOpen: !!win.deviceSettings && win.deviceSettings.visible
    readonly property var headerBar: win.shell ? win.shell.headerBar : null
    readonly property var sidebar: win.shell ? win.shell.sidebar : null
    readonly property var navDrawer: win.shell ? win.shell.navDrawer : null

    // Another agent won the answer race: say so, go home and finish the local wrap-up.
    function showAnsweredElsewhere() {
        takenToast.show()
        win.currentView = "dialer"
        call.finishWrapup()
        takenToastFinalize.restart()
    }
    // The profile page's sign-out request: confirm first.
    function confirmSignOut() {
        logoutConfirmSlot.active = true
        win.logoutConfirm.open()
    }
    // A page hands a number to the dialer; nothing is dialled.
    function handOverDial(number) {
        app.requestDial(number)
        win.currentView = "dialer"
    }
    // Navigation from the rail ("settings" opens the sheet and keeps the page).
    function navigate(key, fromDrawer) {
        if (fromDrawer)
            win.sidebarPinned = false
        if (key === "settings") {
            win.openSettings()
            return
        }
        win.currentView = key
        if (key === "followups" && !fromDrawer)
            dialer.refreshFollowUps()
    }
    // The settings sheet, over the whole window.
    function openSettings() {
        settingsSlot.active = true
        win.deviceSettings.open()
    }
    // Puts the typing in the dialer's number field, where the agent types next, with the number
    // left there selected, unless the dialer is not on screen, something covers it, or another
    // field is being typed in.
    function focusNumberField() {
        if (win.currentView !== "dialer" || win.settingsOpen || tour.running || incomingSlot.active
                || !win.body)
            return
        const page = win.body.dialerLoader.item
        const field = page ? page.numberField : null
        const f = win.activeFocusItem
        // A text field or area: the one item kind with a cursor.
        const typing = f && f !== field && (f instanceof TextInput || f instanceof TextEdit)
        if (typing && f.visible && !f.readOnly)
            return
        if (field && field.visible)
            field.takeKeyboard()
    }

    // The element the tour highlights for a target key, or null. Never looks into the drawer.
    function tourTarget(key) {
        const nav = { "nav-dialer": "dialer", "nav-contacts": "contacts",
                      "nav-analytics": "analytics", "nav-settings": "settings" }
        if (nav[key] !== undefined)
            return win.sidebar ? win.sidebar.navTarget(nav[key]) : null
        const loader = win.body ? win.body.dialerLoader : null
        const page = loader && loader.active ? loader.item : null
        if (!page)
            return null
        if (key === "dialer-area")
            return loader
        if (key === "from-number")
            return TourLogic.findByName(page, "fromNumberCard") || loader
        return null
    }
    function _tourKickoffFired() {
        const f = win.activeFocusItem
        const action = TourLogic.kickoff({
            "callState": call.state, "ringing": app.loggedIn && incoming.ringing,
            "previewTour": win.previewTour, "loggedIn": app.loggedIn,
            "completed": win.previewTour || !app.loggedIn ? false : store.tourCompleted(),
            "typing": !!f && f === win._typedItem && Date.now() - win._typedAt < 2000
        })
        if (action === "start")
            tour.start()
        else if (action === "wait")
            tourKickoff.restart()
    }
    function _tourGiveWay() {
        if (tour.running && TourLogic.mustGiveWay(call.state, app.loggedIn && incoming.ringing))
            tour.dismiss()
    }

    // What the sheet's and the confirmation's loaders hold, once built.
    readonly property var _settingsHolder: settingsSlot.item
    readonly property var _logoutConfirmHolder: logoutConfirmSlot.item

    // The text field last typed in, and when: the tour waits for a pause in typing.
    property Item _typedItem: null
    property double _typedAt: 0
    // A dialer page was built and has not yet had the typing put in its number field.
    property bool _freshDialer: false
    // A link refused before the agent signed in, said once they have: the sign-in screen would
    // have the notice gone before the dialer shows.
    property bool _linkRefusalHeld: false

    width: 1100
    height: 720
    minimumWidth: 360
    minimumHeight: 560
    visible: true
    title: Branding.appName
    color: Theme.bg

    Component.onCompleted: {
        Theme.dark = store.darkMode()
        // A sign-in restored at start-up emits no change the window could see.
        if (app.loggedIn || win.previewTour)
            tourKickoff.restart()
    }

    Connections {
        target: call
        function onStateChanged() {
            if (call.state === "completed")
                historyRefreshTimer.restart()
        }
        function onAnsweredElsewhere() { win.showAnsweredElsewhere() }
    }
    Connections {
        target: app
        function onDialNumberRequested(number) { win.currentView = "dialer" }
        function onDialLinkRefused() {
            if (app.loggedIn)
                linkToast.show()
            else
                win._linkRefusalHeld = true
        }
        function onLoggedInChanged() {
            if (app.loggedIn && win._linkRefusalHeld) {
                win._linkRefusalHeld = false
                linkToast.show()
            }
            if (app.loggedIn || win.previewTour)
                tourKickoff.restart()
            else
                tour.dismiss()
        }
    }
    // The tour never covers a call: it goes, unrecorded, when one rings or is up.
    Connections {
        target: call
        function onStateChanged() { win._tourGiveWay() }
    }
    Connections {
        target: incoming
        function onRingingChanged() { win._tourGiveWay() }
    }
    Connections {
        target: win.activeFocusItem
        ignoreUnknownSignals: true
        function onTextChanged() {
            win._typedItem = win.activeFocusItem
            win._typedAt = Date.now()
        }
    }

    // A dialer built afresh (after a call and its wrap-up, at sign-in) takes the typing, once it
    // shows: it is built while the page it replaces still fades out.
    Connections {
        target: win.body ? win.body.dialerLoader : null
        function onItemChanged() {
            win._freshDialer = !!win.body.dialerLoader.item
            Qt.callLater(win._focusFreshDialer) // qmllint disable
        }
        function onVisibleChanged() { Qt.callLater(win._focusFreshDialer) } // qmllint disable
    }
    function _focusFreshDialer() {
        if (!win._freshDialer || !win.body || !win.body.dialerLoader.visible)
            return
        win._freshDialer = false
        win.focusNumberField()
    }

    // The keyboard on the call's End as a call starts, and back where it was started from after.
    CallKeyboard { win: win }
    // The keyboard kept on a control in view as scroll areas change size, with its ring after a
    // sheet or dialog closes.
    FocusKeeper {}

    Timer {
        id: historyRefreshTimer
        interval: 3000
        onTriggered: if (typeof history !== "undefined" && history) history.refresh()
    }
    Timer {
        id: tourKickoff
        interval: 700
        onTriggered: win._tourKickoffFired()
    }
    Timer {
        id: takenToastFinalize
        interval: 400
        onTriggered: call.finishWrapup()
    }

    AmbientBackground {
        anchors.fill: parent
        z: -1
    }

    // The signed-in frame: built the first time the shell shows, then kept while signed out,
    // so the sign-in screen comes up without it.
    Loader {
        id: frame
        objectName: "shellFrame"

        property bool _built: false

        anchors.fill: parent
        active: win.shellShown || frame._built
        onLoaded: frame._built = true
        // Built from its file only when first shown: the sign-in screen comes up without
        // loading any page's code.
        Component.onCompleted: frame.setSource(Qt.resolvedUrl("shell/ShellFrame.qml"), { win: win })
    }

    // The sign-in screen: a fresh one each time the gate opens. It covers the shell in the preview.
    Loader {
        id: gate
        objectName: "signInGate"
        anchors.fill: parent
        // Named apart: inside LoginScreen "win" is the screen's own property.
        readonly property var hostWindow: win
        active: win.gateShown
        sourceComponent: LoginScreen { win: gate.hostWindow }
    }

    // The overlay drawer lands here, over its click-away layer.
    Rectangle {
        objectName: "drawerScrim"
        anchors.fill: parent
        z: 60
        visible: win.drawerOpen
        color: Qt.rgba(0, 0, 0, 0.5)

        // Takes every click, wheel and hover, so nothing beneath reacts.
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.AllButtons
            onClicked: win.sidebarPinned = false
            onWheel: (wheel) => wheel.accepted = true
        }
    }
    Item {
        id: drawerSlot
        objectName: "drawerSlot"
        z: 61
        width: 168
        height: parent.height
        visible: win.drawerOpen
        // The drawer of the shell's frame lands here.
    }

    // The incoming-call overlay: over everything but the toast and the tour while a call rings
    // and none is up; it blocks the window beneath and gives the focus back when it goes.
    Loader {
        id: incomingSlot
        objectName: "incomingSlot"
        anchors.fill: parent
        z: 100
        active: app.loggedIn && incoming.ringing && call.state === "idle"
        sourceComponent: Component { IncomingOverlay {} }
    }

    TakenToast {
        id: takenToast
        anchors.horizontalCenter: parent.horizontalCenter
        z: 200
    }
    // A "tel:" link that held no number: nothing was filled, and the agent should know why. Over
    // the first-run tour, which starts with the sign-in that may bring the notice.
    TakenToast {
        id: linkToast
        objectName: "linkToast"
        anchors.horizontalCenter: parent.horizontalCenter
        z: 10001
        title: qsTr("That link held no phone number")
        detail: qsTr("Nothing was filled in")
    }

    // The first-run tour: over everything in the window, below its popups.
    TourOverlay {
        id: tour
        anchors.fill: parent
        z: 10000
        targetResolver: (key) => win.tourTarget(key)
        navigate: (view) => { if (view !== "") win.currentView = view }
        onFinished: {
            if (!win.previewTour)
                store.setTourCompleted(true)
            win.currentView = "dialer"
            win.focusNumberField()
        }
        onSkipped: {
            if (!win.previewTour)
                store.setTourCompleted(true)
            win.focusNumberField()
        }
    }

    // The settings sheet and the sign-out confirmation: built when first opened, then kept.
    Loader {
        id: settingsSlot
        active: false
        sourceComponent: Item {
            readonly property alias sheet: sheet

            DeviceSettings { id: sheet }
        }
    }
    Loader {
        id: logoutConfirmSlot
        active: false
        sourceComponent: Item {
            readonly property alias dialog: dialog

            SignOutConfirm {
                id: dialog
                callLive: call.state === "connecting" || call.state === "ringing" || call.state === "in-progress"
                onConfirmed: app.signOut()
            }
        }
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer
import "TourLogic.js" as TourLogic

// The first-run tour: a welcome card, then seven steps that each dim the window around one
// element of the shell and explain it. It only shows: every click, wheel turn and key over the
// window stops here, and the only changes it makes outside itself are the page, through `navigate`,
// and the page's scroll, which brings the highlighted element into view. The keyboard is on a
// button of the card shown, with its ring: the card's first action, and Tab goes round its buttons.
FocusScope {
    id: root

    property bool running: false
    // -1 is the welcome card; 0 to 6 the step shown.
    property int index: -1
    // Host callbacks: the element for a target key (may be null or throw), and page changes.
    property var targetResolver: null
    property var navigate: null

    readonly property var steps: [
        { "target": "nav-dialer", "view": "dialer", "title": qsTr("Your calling workspace"),
          "body": qsTr("Everything starts here. The Dialer is where you place calls, pick the number you call from, and choose which AI agent handles the conversation.") },
        { "target": "from-number", "view": "dialer", "title": qsTr("Pick the number you call from"),
          "body": qsTr("Customers see this number, so it decides whether they pick up. Numbers you have called from recently sit at the top with a RECENT tag, and IN or INTL tells you whether a line dials out from India or abroad.") },
        { "target": "dialer-area", "view": "dialer", "title": qsTr("Start a call"),
          "body": qsTr("Type a number on the keypad or search a saved contact, choose Manual or an AI Agent, then press Call. Hold, Transfer and Add call appear once the call connects.") },
        { "target": "nav-contacts", "view": "contacts", "title": qsTr("Find the right person"),
          "body": qsTr("Your whole address book, searchable. Open a contact to call it straight away — no copying numbers across.") },
        { "target": "nav-analytics", "view": "analytics", "title": qsTr("See how calling is going"),
          "body": qsTr("Calls shows what happened: who was reached, how long you talked, and the outcome tagged on each call. Recordings and transcripts live here too.") },
        { "target": "nav-settings", "view": "", "title": qsTr("Set up your audio"),
          "body": qsTr("Settings is where you choose your microphone and speaker, run a mic check, and turn on noise cancellation if your account has it.") },
        { "target": "", "view": "dialer", "title": qsTr("You're ready"),
          "body": qsTr("During a call you'll also get a live transcript, one-tap outcome tagging, and the option to bring a colleague in. Open the dialer and make your first call.") }
    ]

    // The spot: the highlighted rectangle, each number animated on its own.
    property real sx: 0
    property real sy: 0
    property real sw: 0
    property real sh: 0
    readonly property bool hasSpot: root.sw > 1 && root.sh > 1
    readonly property color scrim: Qt.rgba(0, 0, 0, 0.58)

    // Where the focus was before the tour took it; it goes back there when the tour ends.
    property Item _returnFocus: null
    // The cards were built: the first start builds them, and they are kept.
    property bool _built: false
    // Set for a moment to place the spot without animating (its first placement grows from the centre).
    property bool _instant: false
    readonly property bool _animate: !Theme.reducedMotion && !root._instant

    signal finished()
    signal skipped()

    function currentStep() {
        return root.index >= 0 && root.index < root.steps.length ? root.steps[root.index] : null
    }
    function start() {
        // Read before anything changes: showing the tour moves the focus onto it.
        const w = root.Window.window
        const f = w ? w.activeFocusItem : null
        if (f && !root._contains(f))
            root._returnFocus = f
        root.index = -1
        // Built before the tour runs, so the cards fade in from hidden.
        root._built = true
        root.running = true
        root.sw = 0
        root.sh = 0
        root.forceActiveFocus()
        cardKeys.toCard()
    }
    function next() {
        if (root.index + 1 >= root.steps.length) {
            root.complete()
            return
        }
        root.index = root.index + 1
        root.applyStep()
    }
    function back() {
        if (root.index <= 0) {
            root.index = -1
            root.sw = 0
            root.sh = 0
            return
        }
        root.index = root.index - 1
        root.applyStep()
    }
    function complete() {
        root._end()
        root.finished()
    }
    function skip() {
        root._end()
        root.skipped()
    }
    function dismiss() {
        root._end()
    }
    function applyStep() {
        const step = root.currentStep()
        if (step && step.view !== "" && root.navigate) {
            try {
                root.navigate(step.view)
            } catch (e) {
                // The page stays as it was; the step still shows.
            }
        }
        settleTimer.restart()
    }
    function recomputeSpot() {
        const step = root.currentStep()
        if (!step || step.target === "" || !root.targetResolver) {
            root._collapse()
            return
        }
        let item = null
        try {
            item = root.targetResolver(step.target)
        } catch (e) {
            item = null
        }
        if (!item || !TourLogic.isShown(item)) {
            root._collapse()
            return
        }
        root._bringIntoView(item)
        const p = item.mapToItem(root, 0, 0)
        const s = TourLogic.spotFor(p.x, p.y, item.width, item.height, root.width, root.height)
        if (!s) {
            root._collapse()
            return
        }
        if (!root.hasSpot && !Theme.reducedMotion) {
            // Grows out of the element's centre the first time.
            root._instant = true
            root.sx = s.x + s.w / 2
            root.sy = s.y + s.h / 2
            root._instant = false
        }
        root.sx = s.x
        root.sy = s.y
        root.sw = s.w
        root.sh = s.h
    }

    // Scrolls the page holding the element so the element and its spot's margin are in view.
    function _bringIntoView(item) {
        const view = TourLogic.scrollerOf(item)
        if (!view)
            return
        const top = item.mapToItem(view.contentItem, 0, 0).y
        view.contentY = TourLogic.scrollToShow(view.contentY, view.height, view.contentHeight,
                                               top, item.height, TourLogic.spotGrow + 4)
    }
    function _resized() {
        if (!root.running)
            return
        root.recomputeSpot()
        settleTimer.restart()
    }
    onIndexChanged: Qt.callLater(cardKeys.toCard) // qmllint disable

    function _collapse() {
        root.sw = 0
        root.sh = 0
    }
    function _contains(item) {
        for (let p = item; p; p = p.parent) {
            if (p === root)
                return true
        }
        return false
    }
    function _end() {
        const wasRunning = root.running
        root.running = false
        settleTimer.stop()
        const back = root._returnFocus
        root._returnFocus = null
        if (wasRunning && back && TourLogic.isShown(back))
            back.forceActiveFocus()
    }

    objectName: "tour"
    visible: root.running
    focus: root.running

    Accessible.role: Accessible.Dialog
    Accessible.name: qsTr("Product tour")

    // Measured at once, and again once the shell has laid out for the new size (a rail that
    // comes back with the width is not shown yet when the size changes).
    onWidthChanged: root._resized()
    onHeightChanged: root._resized()

    // The tour's own keys; every other key (Tab included) stops here while it shows.
    Keys.onPressed: (event) => {
        switch (event.key) {
        case Qt.Key_Escape: root.skip(); break
        case Qt.Key_Right:
        case Qt.Key_Return:
        case Qt.Key_Enter: root.next(); break
        case Qt.Key_Left: root.back(); break
        case Qt.Key_Tab: cardKeys.tab(!(event.modifiers & Qt.ShiftModifier)); break
        case Qt.Key_Backtab: cardKeys.tab(false); break
        }
        event.accepted = true
    }
    Keys.onReleased: (event) => { event.accepted = true }

    Behavior on sx { enabled: root._animate; NumberAnimation { duration: 240; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeCurve } }
    Behavior on sy { enabled: root._animate; NumberAnimation { duration: 240; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeCurve } }
    Behavior on sw { enabled: root._animate; NumberAnimation { duration: 240; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeCurve } }
    Behavior on sh { enabled: root._animate; NumberAnimation { duration: 240; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeCurve } }

    TourCardKeys {
        id: cardKeys
        cards: cards.item
        welcome: root.index < 0
        running: root.running
    }

    Timer {
        id: settleTimer
        interval: 60
        onTriggered: root.recomputeSpot()
    }

    // Every press, click, hover and wheel over the window stops here, the spot included.
    MouseArea {
        objectName: "tourSink"
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        preventStealing: true
        onWheel: (wheel) => { wheel.accepted = true }
    }

    TourScrim {
        anchors.fill: parent
        tour: root
    }

    Loader {
        id: cards
        anchors.fill: parent
        active: root._built
        sourceComponent: Item {
            TourWelcomeCard { tour: root }
            TourPopover { tour: root }
        }
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import OrvixDialer
import "InCallLogic.js" as Logic
import "DataFieldLogic.js" as Fields
import "WrapupLogic.js" as Wrapup
import "../kit/PhoneFormat.js" as PhoneFormat

// The agent's screen for one call, from dialling to the end of the wrap-up: one centred column
// whose sections show and hide by the call's state, the account's features and the width. The
// shell builds it when a call starts and drops it when the call is filed; every section is
// built with it and only shown or hidden, so nothing is created mid-call.
Rectangle {
    id: root

    // The call is answered and running.
    readonly property bool live: Logic.isLive(call.state)
    // A call attempt is up and not yet over.
    readonly property bool calling: Logic.isCalling(call.state)
    // Wide window: above 980 pixels.
    readonly property bool wide: Logic.isWide(root.width)
    // The live transcript shows.
    readonly property bool transcriptOn: root._transcriptShown && root.calling
    // The call bar sits under the transcript instead of at the bottom.
    readonly property bool barInMiddle: root.wide && root.transcriptOn
    // A window too short for the page: the bar under the transcript would scroll out of sight,
    // so it is pinned under the page with the others. Judged on the window's height, not the
    // page's, which the pinned bar itself shortens.
    readonly property bool barPinned: root.barInMiddle
        && root.columnFloor() + root._briefRoom() > root.height - 2 * Theme.pagePadV
                                - (wrapupFooter.visible ? wrapupFooter.height + Theme.pagePadV : 0) + 0.5
    // The call-assist panel replaces the Live Copilot board.
    readonly property bool assistOn: call.assist.received === true && root.calling
    // The account has the Live Copilot feature.
    readonly property bool copilotOn: root._copilotShown
    // One call bar on top and the contact in its own column.
    readonly property bool simpleLayout: root.topBar && !root.assistOn
    // The call's controls sit on one card on top. Call assist arriving mid-call swaps the side
    // column for its panel but leaves the bar: Cancel must not turn into an End elsewhere.
    readonly property bool topBar: root.wide && !root.copilotOn && !root._transcriptShown

    // The account's features as the page is laid out by them. The account may change them mid-call
    // (they are read again as its token is renewed), which lays the page out anew: while the
    // pointer rests on the part that would move, the change waits, said in the cue above the page,
    // until the pointer moves or leaves that part, or a key is pressed. The wrap-up keeps the
    // layout the call ended with; the next call is laid out by the new features.
    readonly property bool _transcriptNow: availability.liveTranscriptEnabled === true
    readonly property bool _copilotNow: availability.copilotChecked === true && availability.copilotEnabled === true
    // As at the page's start; cut from the features once it is built, then given by the hold.
    property bool _transcriptShown: root._transcriptNow
    property bool _copilotShown: root._copilotNow
    property bool _featuresWaiting: false
    readonly property bool _featuresHeld: root._featuresWaiting && (root._transcriptShown !== root._transcriptNow
                                                                     || root._copilotShown !== root._copilotNow)
    function _takeFeatures() {
        root._featuresWaiting = false
        root._transcriptShown = root._transcriptNow
        root._copilotShown = root._copilotNow
    }
    function _featuresChanged() {
        if (root._ended)
            return
        if (root._restsOnLayout())
            root._featuresWaiting = true
        else
            root._takeFeatures()
    }
    on_TranscriptNowChanged: root._featuresChanged()
    on_CopilotNowChanged: root._featuresChanged()
    // What the new features would move: the page under the card on top, its footers included, as
    // wide as the column and 12 pixels around it; the card on top too when it would swap for the
    // other layout's, or when the transcript's language picker would come or go on it.
    function _restsOnLayout() {
        if (!pageRest.resting)
            return false
        const p = pageRest.at
        const at = column.mapToItem(null, 0, 0)
        if (p.x < at.x - 12 || p.x > at.x + column.width + 12)
            return false
        const topBarNext = root.wide && !root._copilotNow && !root._transcriptNow
        if (topBarNext !== root.topBar)
            return p.y >= at.y - 12
        const top = root.topBar ? simpleCallBar : headerCard
        if (!root.topBar && root._transcriptShown !== root._transcriptNow)
            return p.y >= top.mapToItem(null, 0, 0).y - 12
        return p.y >= top.mapToItem(null, 0, top.height).y
    }
    Connections {
        target: pageRest
        enabled: root._featuresWaiting
        function onReleased() { root._takeFeatures() }
    }

    // The finished suggestions of this call.
    readonly property alias suggestions: suggestions
    // The add-to-call dialog; the call bars open it.
    readonly property Item mergeDialog: mergeDialog
    // The data-collection panel of the data card.
    readonly property Item wideDataPanel: wideDataPanel

    // Seconds as mm:ss.
    function fmt(sec) {
        return Logic.fmt(sec)
    }
    // The status word or the running time.
    function statusText() {
        return Logic.statusText(call.state, call.backendStatus, call.durationSec, {
            "inProgress": qsTr("In Progress"), "ringing": qsTr("Ringing…"),
            "connecting": qsTr("Connecting…"), "queued": qsTr("Queued"), "pending": qsTr("Pending"),
            "completed": qsTr("Completed"), "failed": qsTr("Failed"), "ended": qsTr("Ended"),
            "error": qsTr("Error")
        })
    }
    function statusColor() {
        const tone = Logic.statusTone(call.state, call.backendStatus)
        return tone === "brandLight" ? Theme.brandLight : tone === "amber" ? Theme.amber : Theme.textDim
    }
    // Any text as this agent may see it: numbers masked when the agent may not see them.
    function maskText(text) {
        return PhoneFormat.masked(text, dialerPerms)
    }
    // The call's number as this agent may see it; "" without a number.
    function shownNumber() {
        return PhoneFormat.shown(call.number, dialerPerms)
    }
    // The AI agent's name, or what an answered inbound call is.
    function agentText() {
        return Logic.agentText(call.agentName, root.live, qsTr("Inbound call"))
    }
    function callTitle() {
        return Logic.callTitle(call.prospectName, root.shownNumber(), root.agentText())
    }
    function callSubtitle() {
        return Logic.callSubtitle(call.prospectName, root.shownNumber(), root.agentText())
    }
    // Puts the cursor in the data board's first empty entry (or its add-a-field box).
    function focusDataEntry() {
        if (wideDataPanel && wideDataPanel.visible)
            wideDataPanel.focusFirstEntry()
    }

    // The End (Cancel while the call rings) of the bar that shows.
    function endControl() {
        return simpleCallBar.visible ? simpleCallBar.endButton
            : callBarMiddle.visible ? callBarMiddle.endButton : callFooter.endButton
    }
    // Puts the keyboard on the call's End as the call starts, from wherever the call was started:
    // the control that started it is gone or hidden under this page. Its ring shows when the
    // keys started the call.
    function takeKeyboard(ring) {
        root.endControl().forceActiveFocus(ring ? Qt.TabFocusReason : Qt.OtherFocusReason)
    }

    // Hands the keyboard to the wrap-up when the call ends: the control it was on (End) is gone.
    // An editor the agent is typing in keeps it.
    function focusWrapup() {
        if (!root._ended)
            return
        const f = root.Window.activeFocusItem
        if (f && (f instanceof TextInput || f instanceof TextEdit) && f.visible)
            return
        if (!dispBox.focusFirstChip())
            wrapupBar.focusDone()
    }
    on_EndedChanged: {
        cardHold.take()
        summaryRoom.take()
        if (!root._ended)
            return
        // The call's end lays the page out anew anyway: what waited comes with it.
        if (root._featuresWaiting)
            root._takeFeatures()
        // The summary is asked for just after the stage turns: its card is laid out with the
        // wrap-up, which moves the whole page anyway.
        Qt.callLater(summaryRoom.take) // qmllint disable
        root._restOnOutcomes()
        Qt.callLater(root.focusWrapup) // qmllint disable
    }
    Component.onCompleted: {
        root._transcriptShown = root._transcriptShown
        root._copilotShown = root._copilotShown
        if (root._ended)
            root._restOnOutcomes()
    }

    // In the wrap-up the page rests with the outcomes in view: at its end, the card right above
    // the countdown and Done, or with the card's top in view when it is taller than the page.
    // What changes above them (the summary being written) then grows the page upward instead of
    // pushing the chips down under the pointer. The agent scrolling, or the keyboard moving to a
    // control elsewhere, lets go; back at that place the page rests there again.
    property bool _resting: false
    property bool _settingRest: false
    function _restY() {
        const room = Math.max(pageFlick.height, root._cardShown + 12)
        return Math.max(0, pageFlick.contentHeight - room - Math.max(0, root._cardGrown))
    }
    function _restOnOutcomes() {
        root._resting = true
        root._keepRest()
    }
    function _keepRest() {
        if (!root._ended || !root._resting)
            return
        root._settingRest = true
        pageFlick.contentY = root._restY()
        root._settingRest = false
    }
    // Only the agent lets go, or brings the page back to rest: the wheel, a drag or flick, the
    // scroll bar, or the keyboard going to a control. The page moving by itself as its bounds
    // change under it (the summary written or cleared, the footers swapping) is put back at rest;
    // let go, it keeps what the agent looks at in place instead, even where it meets the end.
    function _pageMoved() {
        if (!root._ended || root._settingRest)
            return
        const byAgent = pageFlick.moving || pageFlick.ScrollBar.vertical.pressed
        if (byAgent)
            root._resting = Math.abs(pageFlick.contentY - root._restY()) < 0.5
        else
            root._keepRest()
    }

    // Any turn of the wheel, drag or scroll in the wrap-up is the agent at work on it: it holds
    // the countdown as a touch of the form does.
    function _holdForScroll() {
        if (root._ended)
            call.holdWrapup()
    }

    // The board's row as call assist arrived above it in a narrow window during the call: it keeps
    // that height, so the page grows by the whole panel instead of squeezing the board, and the
    // field the agent looks at can be kept where it was drawn.
    property real _rowKept: 0
    onAssistOnChanged: root._rowKept = root.assistOn && root.live && !root.wide ? panelRow.height : 0

    readonly property bool _ended: call.state === "completed"

    // The outcome card as laid out when the pointer came to rest on the page. What it gains or
    // loses meanwhile (the catalogue read again while the pointer is elsewhere) is added or taken
    // at the page's end, below it: the board and the card's top stay under the pointer. Once the
    // pointer moves the page rests on the outcomes again.
    PointerRest {
        id: pageRest
        area: root
    }
    PointerHold {
        id: cardHold
        rest: pageRest
        value: dispBox.implicitHeight
        onShownChanged: root._keepRest()
    }
    // The summary card coming or going (asked for, or given up) moves the board's row below it
    // on a page that does not scroll: while the pointer rests on that row the card stays as it
    // was and the board's cue says so. Resting anywhere else the card shows or goes at once, and
    // on a page that scrolls the rest on the outcomes or the anchor keeps the row in place.
    PointerRest {
        id: rowRest
        area: panelRow
        margin: 12
    }
    PointerHold {
        id: summaryRoom
        rest: pageFlick.interactive ? null : rowRest
        value: Wrapup.summaryShown(call.state, call.summaryLoading, call.callSummary)
    }
    readonly property real _cardShown: root._ended ? cardHold.shown : dispBox.implicitHeight
    readonly property real _cardGrown: root._ended ? dispBox.implicitHeight - cardHold.shown : 0
    // The column's height: the page's, or more where the sections need it, and what the card
    // gained under a resting pointer, so the board beside does not give it room.
    readonly property real _columnHeight: Math.max(pageFlick.height + root._cardGrown, root.columnFloor())

    objectName: "inCallView"
    color: Theme.bg

    SuggestionHistory {
        id: suggestions
    }

    // The least height the column's sections need: fixed sections at their own height, the
    // panel row at its floor. Below it the page scrolls, so the wrap-up's buttons stay reachable
    // in a short window instead of being laid out past its bottom edge.
    function columnFloor() {
        let sum = 0
        let shown = 0
        for (let i = 0; i < column.children.length; ++i) {
            const c = column.children[i]
            if (!c.visible)
                continue
            ++shown
            sum += c.Layout.topMargin + c.Layout.bottomMargin
            if (c.objectName === "panelRow") {
                sum += c.Layout.minimumHeight
                continue
            }
            const pref = c.Layout.preferredHeight >= 0 ? c.Layout.preferredHeight : c.implicitHeight
            sum += Math.max(c.Layout.minimumHeight, Math.min(pref, c.Layout.maximumHeight))
        }
        return sum + Math.max(0, shown - 1) * column.spacing
    }

    // The pre-call brief's room once it has gone with the answer: counted still, so the bar it
    // pinned under the page stays there and does not jump up under the pointer.
    function _briefRoom() {
        return root.live && !columnBrief.visible && !root.simpleLayout && Logic.briefShown(columnBrief)
            ? columnBrief.implicitHeight + column.spacing : 0
    }

    // The room the pinned footers take under the scrolling page: the call bar, the wrap-up, and
    // the page's gaps around them.
    function footerSpace() {
        const bar = callFooter.visible ? callFooter.height : 0
        const wrap = wrapupFooter.visible ? wrapupFooter.height : 0
        if (bar <= 0 && wrap <= 0)
            return Theme.pagePadV
        return bar + wrap + (bar > 0 && wrap > 0 ? wrapupFooter.spacing : 0) + 2 * Theme.pagePadV
    }

    // Scrolls the page so the entry that took the focus is in view.
    function _showFocus() {
        const item = root.Window.activeFocusItem
        // A control that hid while it had the keyboard (End, as the call ends) is not followed.
        if (!item || !item.visible || !pageFlick.interactive || !root._inside(item, pageFlick.contentItem))
            return
        const top = item.mapToItem(pageFlick.contentItem, 0, 0).y
        const y = Fields.scrollToShow(pageFlick.contentY, pageFlick.height, pageFlick.contentHeight,
                                      top, item.height, 12)
        if (Math.abs(y - pageFlick.contentY) < 0.5)
            return
        // Resting on the outcomes, the card's top is in view, and the whole card when it fits:
        // only a move down a taller card is followed. (When the wrap-up hands the keyboard to the
        // first outcome the page may not be laid out yet, and the card's old place, above, would
        // scroll the page away from it.)
        if (root._resting && root._inside(item, dispBox)
                && (dispBox.implicitHeight + 12 <= pageFlick.height || y < pageFlick.contentY))
            return
        root._resting = false
        pageFlick.contentY = y
        // Resting is the wrap-up's: in the call the anchor keeps what the agent looks at.
        root._resting = root._ended && Math.abs(y - root._restY()) < 0.5
    }
    function _inside(item, container) {
        for (let p = item; p; p = p.parent) {
            if (p === container)
                return true
        }
        return false
    }
    // After the board has scrolled its own body.
    readonly property Item _focusItem: root.Window.activeFocusItem
    on_FocusItemChanged: Qt.callLater(root._showFocus) // qmllint disable

    Flickable {
        id: pageFlick
        objectName: "inCallScroll"
        anchors.fill: parent
        anchors.topMargin: Theme.pagePadV
        anchors.bottomMargin: root.footerSpace()
        contentWidth: width
        // What the card lost under a resting pointer stays as room at the page's end.
        contentHeight: Math.max(height, root._columnHeight - Math.min(0, root._cardGrown))
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        clip: interactive
        ScrollBar.vertical: VScrollBar {}
        onContentHeightChanged: root._keepRest()
        onHeightChanged: root._keepRest()
        onContentYChanged: root._pageMoved()

    ColumnLayout {
        id: column
        objectName: "inCallColumn"
        x: (pageFlick.width - width) / 2
        height: root._columnHeight
        width: Logic.columnWidth(root.width, root.wide, Theme.pagePadH)
        spacing: 16

        CallHeaderCard {
            id: headerCard
            view: root
            Layout.fillWidth: true
            Layout.preferredHeight: 80
        }

        SimpleCallBar {
            id: simpleCallBar
            objectName: "simpleCallBar"
            view: root
            visible: root.topBar
            Layout.fillWidth: true
        }

        CallEndedBanner {
            id: endBanner
            objectName: "endBanner"
            view: root
            visible: root._ended && call.endReason !== ""
            Layout.fillWidth: true
            Layout.preferredHeight: 46
        }

        PreCallBrief {
            id: columnBrief
            objectName: "preCallBrief"
            phone: call.number
            outcomes: call.outcomes
            retriesItself: true
            onRetryAsked: call.retryBrief()
            visible: !root.simpleLayout && root.calling && !root.live
                     && Logic.briefShown(columnBrief)
            Layout.fillWidth: true
        }

        CallSummaryCard {
            id: summaryCard
            objectName: "summaryCard"
            view: root
            // Only a call that ended with call assist on asks for a summary.
            visible: root._ended && summaryRoom.shown
            kept: summaryRoom.waiting && summaryRoom.shown
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(summaryCard.implicitHeight + 24, 260)
            Layout.maximumHeight: Math.max(90, 0.28 * root.height)
        }

        SuggestionStrip {
            id: copilotCard
            objectName: "copilotCard"
            view: root
            visible: !root.copilotOn && root.calling
            Layout.fillWidth: true
            Layout.preferredHeight: 84
            Layout.minimumHeight: 84
        }

        CopilotBoard {
            objectName: "copilotBoardNarrow"
            view: root
            visible: root.copilotOn && !root.wide && root.calling && !root.assistOn
            Layout.fillWidth: true
            Layout.preferredHeight: 190
            Layout.minimumHeight: 190
        }

        AssistPanel {
            objectName: "assistPanelNarrow"
            visible: root.assistOn && !root.wide
            Layout.fillWidth: true
            Layout.preferredHeight: 260
            Layout.minimumHeight: 160
        }

        Rectangle {
            objectName: "transcriptCardNarrow"
            visible: root.transcriptOn && !root.wide
            Layout.fillWidth: true
            Layout.preferredHeight: 220
            Layout.minimumHeight: 160
            radius: Theme.radiusXl
            color: Theme.surfaceDeep
            border.width: 1
            border.color: Theme.borderSoft

            TranscriptPanel {
                anchors.fill: parent
                view: root
            }
        }

        RowLayout {
            id: panelRow
            objectName: "panelRow"
            Layout.fillWidth: true
            Layout.fillHeight: true
            // Room for a few tiles of the board and for the contact card under the brief; on a
            // shorter window the page scrolls instead of squeezing the cards over each other.
            Layout.minimumHeight: Math.max(wideDataPanel.floorHeight, root.wide ? 0 : root._rowKept,
                                           sideColumn.visible ? sideColumn.floorHeight : 0)
            spacing: 18

            Rectangle {
                objectName: "dataCard"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumWidth: 0
                Layout.minimumHeight: 120
                clip: true
                radius: Theme.radiusXl
                color: Theme.surfacePanel
                border.width: 1
                border.color: Theme.borderSoft

                DataCollectionPanel {
                    id: wideDataPanel
                    anchors.fill: parent
                    showProspect: !root.simpleLayout
                    alsoWaiting: (sideColumn.recordWaiting ? 1 : 0) + (sideColumn.waiting ? 1 : 0)
                                 + (summaryRoom.waiting ? 1 : 0)
                }
            }

            CallSideColumn {
                id: sideColumn
                view: root
                simpleLayout: root.simpleLayout
                restArea: panelRow
                boardRest: wideDataPanel.pointerRest
                Layout.fillWidth: false
                Layout.fillHeight: true
                Layout.preferredWidth: 360
                Layout.minimumWidth: 300
                Layout.maximumWidth: 380
            }

            CopilotBoard {
                objectName: "copilotBoardWide"
                view: root
                visible: root.copilotOn && root.wide && root.calling && !root.assistOn
                Layout.fillWidth: false
                Layout.fillHeight: true
                Layout.preferredWidth: 360
                Layout.minimumWidth: 320
                Layout.maximumWidth: 360
            }

            AssistPanel {
                objectName: "assistPanelWide"
                visible: root.assistOn && root.wide
                Layout.fillWidth: false
                Layout.fillHeight: true
                Layout.preferredWidth: 360
                Layout.minimumWidth: 320
                Layout.maximumWidth: 360
            }

            // Last in the row: call assist arriving opens its panel to the left of it, so the call
            // bar under the transcript does not move.
            ColumnLayout {
                objectName: "transcriptColumn"
                visible: root.transcriptOn && root.wide
                Layout.fillWidth: false
                Layout.fillHeight: true
                Layout.preferredWidth: 340
                Layout.minimumWidth: 260
                Layout.maximumWidth: 340
                spacing: 10

                Rectangle {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    radius: Theme.radiusXl
                    color: Theme.surfacePanel
                    border.width: 1
                    border.color: Theme.borderSoft

                    TranscriptPanel {
                        anchors.fill: parent
                        view: root
                    }
                }
                CallBar {
                    id: callBarMiddle
                    objectName: "callBarMiddle"
                    view: root
                    visible: root.barInMiddle && !root.barPinned
                    Layout.fillWidth: true
                }
            }
        }

        // The last of the page's cards, as tall as all its outcomes: the page scrolls as a whole
        // and rests at its end in the wrap-up, so the card sits right above the countdown and Done.
        DispositionCard {
            id: dispBox
            objectName: "dispBox"
            Layout.fillWidth: true
        }
    }

    }

    // Wherever the agent has scrolled the call or the wrap-up, what comes or grows above what
    // they look at (the brief as the call rings, call assist's panel, the summary) leaves it in
    // place; resting on the outcomes, the rest keeps the page's end instead. During the call a
    // page nobody looks at stays put, so what arrives shows.
    ScrollAnchor {
        area: pageFlick
        content: column
        enabled: root.calling || root._ended
        active: !root._resting
        keepsLowestLine: root._ended
    }

    // The call's controls stay under the page, outside its scroll, as the wrap-up does: Mute,
    // Hold, Add call and End are in view at every window size while the sections scroll above.
    CallBar {
        id: callFooter
        objectName: "callBarBottom"
        view: root
        visible: (!root.barInMiddle && !root.topBar) || root.barPinned
        x: (root.width - width) / 2
        width: column.width
        height: implicitHeight
        anchors.bottom: wrapupFooter.visible ? wrapupFooter.top : parent.bottom
        anchors.bottomMargin: wrapupFooter.visible && callFooter.height > 0 ? wrapupFooter.spacing
                                                                          : wrapupFooter.visible ? 0 : Theme.pagePadV
    }

    // The countdown and Done stay under the page, outside its scroll: in view at every window
    // size while the call's sections and its outcomes scroll above them.
    ColumnLayout {
        id: wrapupFooter
        objectName: "wrapupFooter"
        visible: root._ended
        x: (root.width - width) / 2
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Theme.pagePadV
        width: column.width
        spacing: 12

        WrapupSaveNote {
            objectName: "saveNote"
        }

        WrapupBar {
            id: wrapupBar
            objectName: "wrapupBar"
            view: root
            // A nested layout fills the width by default; the bar sits centred at its own width.
            Layout.fillWidth: false
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: wrapupFooter.width
        }
    }

    // Scrolling the page, the board or a card in the wrap-up holds the countdown.
    WrapupScrollWatch {
        objectName: "wrapupScrollWatch"
        anchors.fill: parent
        visible: root._ended
        z: 30
        onScrolled: root._holdForScroll()
    }

    // Above the page, right of its column, in the page's top gap: says that the account's new
    // features wait for the pointer, and moves nothing as it comes and goes.
    WaitCue {
        objectName: "layoutWaitCue"
        x: column.x + column.width - width
        y: Math.max(0, (Theme.pagePadV - height) / 2)
        count: root._featuresHeld ? 1 : 0
    }

    // The keyboard on a call control goes along when the bars swap.
    CallBarsKeyboard {
        bars: [simpleCallBar, callBarMiddle, callFooter, headerCard]
        end: root.endControl()
        live: !root._ended
    }

    MergeDialog {
        id: mergeDialog
        objectName: "mergeDialog"
        view: root
        anchors.centerIn: parent
        z: 20
    }

    // Places itself where it covers no field or control, nor who is on the line and the call's
    // controls.
    ConferenceToast {
        objectName: "mergeError"
        view: root
        keepClear: [headerCard, simpleCallBar, callBarMiddle, callFooter]
        z: 10
    }
}

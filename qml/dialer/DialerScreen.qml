// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrvixDialer
import "DialerLogic.js" as DialerLogic
import "../kit/FocusReveal.js" as FocusReveal

// The dialer home page: the shared state of its blocks, the restore from the store, placing a
// call, and the three columns laid out by width. The shell builds it afresh after every call,
// so whatever must outlive it goes through `store`.
Item {
    id: root

    // Where the pointer rests on the page: lists and notes that come or go above what it rests
    // on wait for it to move or leave.
    readonly property alias pointerRest: pageRest

    objectName: "dialerScreen"

    // The shell's window (for the header's calling-number label); null in isolation.
    property var win: null

    // The number field's real value, kept equal to it by the field.
    property string number: ""
    // The chosen calling number (an id of `dialer.tokens`); empty while none is chosen.
    property string tokenId: ""
    // The chosen AI agent's id; empty for none.
    property string agentId: ""
    // The chosen agent's name; "All Agents" whenever none is chosen.
    property string agentName: root.allAgents
    // "manual" or "agent".
    property string agentMode: "manual"
    // The recent-calls panel's tab: "recent" or "missed".
    property string tab: "recent"
    // The pane shown while stacked: "keypad", "recent" or "setup".
    property string pane: "keypad"
    // Inbound rows of the history that did not connect.
    readonly property var missedCalls: DialerLogic.missedCalls(history.calls)
    readonly property int missedCount: root.missedCalls.length

    // 0 wide, 1 medium, 2 compact, 3 tiny.
    readonly property int mode: DialerLogic.modeFor(root.width)
    // One pane at a time.
    readonly property bool stacked: root.mode >= 2
    // The grid's outer padding.
    readonly property int pad: root.stacked ? 12 : Theme.pagePadV
    // Height of a recent-calls row.
    readonly property int rowH: root.mode === 3 ? 44 : 58

    // The name that stands for no agent.
    readonly property string allAgents: qsTr("All Agents")
    // The account the agent works under (empty for their own).
    readonly property string account: availability.accountAdminId

    // The columns exist only once the load has run (see `_loaded`).
    readonly property var padColumn: padLoader.item
    readonly property var recentColumn: recentLoader.item
    readonly property var setupColumn: setupLoader.item
    readonly property Item numberField: root._field
    readonly property Item callBtn: root.padColumn ? root.padColumn.callBtn : null
    // The field through its own API (value, setValue, removeOne).
    readonly property var _field: root.padColumn ? root.padColumn.numberField : null
    readonly property alias searchDebounce: searchDebounce
    readonly property alias flick: flick
    readonly property alias grid: grid
    readonly property alias switcher: switcher

    // The restore has run: the columns are built after it, so their own completion handlers (the
    // calling-number picker's check above all) see the restored choice.
    property bool _loaded: false
    // The agent picker is being brought into sight (showAgentPicker).
    property bool _revealingAgent: false

    // Places the call for what the field holds; nothing happens when it is no phone number (the
    // field says why under it).
    function placeCall() {
        // No call from a calling number the service no longer offers.
        if (DialerLogic.indexOfId(dialer.tokens, root.tokenId) < 0)
            return
        const typed = root._field ? root._field.value : root.number
        if (app.numberFault(typed).name !== "") {
            // Tried whole: a number too short to be one, or with no digit, is said to be so now.
            if (root._field)
                root._field.checked = true
            return
        }
        const n = app.normalizePhone(typed)
        if (!n)
            return
        root._writeNumber(n)
        store.setLastCalledNumber(n)
        if (root.agentMode === "agent")
            dialer.noteAgentUsed(root.agentId)
        store.noteTokenUsed(root.tokenId)
        call.dial(n, root.tokenId, root.agentId, root.agentName)
    }

    // Deletes the character before the cursor (the last one when the cursor is at the start).
    function delChar() {
        if (!root._field)
            return
        root._field.removeOne()
        root._field.forceActiveFocus()
    }

    // Keeps a calling number chosen while the list is not empty.
    function ensureToken() {
        const d = DialerLogic.ensureToken(dialer.tokens, root.tokenId, store.lastTokenId())
        if (!d)
            return
        root.tokenId = d.tokenId
        if (d.store)
            store.setLastTokenId(d.tokenId)
    }

    function updateHeaderNumber() {
        const label = DialerLogic.headerLabel(dialer.tokens, root.tokenId)
        if (root.win && root.win.fromNumberLabel !== undefined)
            root.win.fromNumberLabel = label
    }

    // Names the chosen agent from the loaded list, or drops one the list no longer holds.
    function syncAgentName() {
        const d = DialerLogic.syncAgent(dialer.agents, root.agentMode, root.agentId, root.allAgents)
        if (!d)
            return
        root.agentId = d.agentId
        root.agentName = d.agentName
    }

    // The avatar text of a recent call: "?" when neither name nor number lends it any.
    function initials(name, number) {
        return Initials.avatar(name, number) || "?"
    }

    // The time column of a recent call.
    function fmtWhen(iso) {
        return DialerLogic.fmtWhen(iso, new Date(), qsTr("Yesterday"))
    }

    // Called by the number field after every change of `number`. Below two characters the
    // results of the last search are dropped at once rather than left standing.
    function numberEdited() {
        if (root.number.length >= 2) {
            searchDebounce.restart()
        } else {
            searchDebounce.stop()
            dialer.searchContacts("")
        }
    }

    // Switches to AI agent mode from elsewhere on the page and brings the agent picker into
    // sight: on a short window it would otherwise appear below the fold, out of reach.
    function showAgentPicker() {
        root.agentMode = "agent"
        if (root.stacked)
            root.pane = "setup"
        // The page grows under the picker only once its layout has run: follow it a moment.
        root._revealingAgent = true
        revealEnd.restart()
        revealStart.restart()
    }

    function _revealAgentPicker() {
        const column = setupLoader.item as CallSetupColumn
        const picker = column ? column.agentPicker : null
        if (!root._revealingAgent || !picker || !picker.visible)
            return
        const top = picker.mapToItem(flick.contentItem, 0, 0).y
        const bottom = top + picker.height
        const margin = 16
        if (bottom + margin > flick.contentY + flick.height)
            flick.contentY = Math.max(0, Math.min(bottom + margin - flick.height, flick.contentHeight - flick.height))
        if (top - margin < flick.contentY)
            flick.contentY = Math.max(0, top - margin)
    }

    Timer {
        id: revealStart
        interval: 0
        onTriggered: root._revealAgentPicker()
    }
    Timer {
        id: revealEnd
        interval: 500
        onTriggered: root._revealingAgent = false
    }

    function _writeNumber(n) {
        if (root._field)
            root._field.setValue(n)
        else
            root.number = n
    }

    function _restore() {
        const t = store.lastTokenId()
        if (t)
            root.tokenId = t
        const m = DialerLogic.restoredMode(store.lastAgentMode())
        if (m)
            root.agentMode = m
        if (root.agentMode === "agent") {
            const a = store.lastAgentId()
            if (a)
                root.agentId = a
            root.syncAgentName()
        }
        history.refresh()
        if (analytics.series.length === 0 && !analytics.loading)
            analytics.refresh()
        root.ensureToken()
        root.updateHeaderNumber()
    }

    function _takeInitialNumber() {
        const pending = app.pendingDialNumber
        if (pending) {
            root._writeNumber(pending)
            app.clearPendingDial()
        } else {
            root._writeNumber(store.lastCalledNumber())
        }
    }

    Component.onCompleted: {
        root._restore()
        root._loaded = true
        root._takeInitialNumber()
    }

    onAgentModeChanged: store.setLastAgentMode(root.agentMode)
    onAgentIdChanged: {
        if (root.agentMode === "agent")
            store.setLastAgentId(root.agentId)
    }
    onTokenIdChanged: root.updateHeaderNumber()
    // A number typed under one account is not dialled under another the agent chose. But a
    // failed switch that went through by itself was chosen before the number was typed: what was
    // typed meanwhile stays (the notice under the header says the switch landed). The service
    // says so in the same change as the account.
    onAccountChanged: {
        const landed = root.account !== "" && root.account === (availability.switchLandedId || "")
        if (root._loaded && !landed)
            root._writeNumber("")
    }
    onVisibleChanged: {
        if (!root.visible || !root._loaded)
            return
        Qt.callLater(root._revealNumber)
        const t = store.lastTokenId()
        if (t)
            root.tokenId = t
        root.updateHeaderNumber()
    }

    Connections {
        target: dialer
        function onTokensChanged() {
            root.ensureToken()
            root.updateHeaderNumber()
        }
        function onAgentsChanged() { root.syncAgentName() }
    }

    Connections {
        target: app
        // A call-back or a number handed over: shown, focused, not dialled.
        function onDialNumberRequested(number) {
            root._writeNumber(number)
            if (root.numberField)
                root.numberField.forceActiveFocus()
            app.clearPendingDial()
            // Handed over from another page, the dialer is hidden here and may still be scrolled
            // where the agent left it: the keyboard's reveal saw nothing, so the field is brought
            // into view once the page shows.
            root._numberToReveal = true
            Qt.callLater(root._revealNumber)
        }
    }

    property bool _numberToReveal: false
    function _revealNumber() {
        if (!root._numberToReveal || !root.visible || !root.numberField)
            return
        root._numberToReveal = false
        FocusReveal.reveal(root.numberField) // qmllint disable
    }

    Timer {
        id: searchDebounce
        interval: 400
        onTriggered: dialer.searchContacts(root.number)
    }

    KeyboardReveal { area: flick }
    PointerRest {
        id: pageRest
        area: root
    }

    Flickable {
        id: flick
        objectName: "dialerFlick"
        anchors.fill: parent
        clip: true
        contentWidth: flick.width
        contentHeight: grid.height + 2 * root.pad
        onContentHeightChanged: root._revealAgentPicker()
        interactive: flick.contentHeight > flick.height
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: VScrollBar {}

        GridLayout {
            id: grid
            objectName: "dialerGrid"
            x: root.pad
            y: root.pad
            width: flick.width - 2 * root.pad
            height: Math.max(flick.height - 2 * root.pad, grid.implicitHeight)
            columns: root.mode === 0 ? 3 : root.mode === 1 ? 2 : 1
            columnSpacing: root.stacked ? 12 : 16
            rowSpacing: root.stacked ? 12 : 20

            PaneSwitcher {
                id: switcher
                objectName: "paneSwitcher"
                visible: root.stacked
                current: root.pane
                missedCount: root.missedCount
                Layout.row: 0
                Layout.column: 0
                Layout.fillWidth: true
                Layout.maximumWidth: 560
                Layout.preferredHeight: 36
                Layout.alignment: Qt.AlignHCenter | Qt.AlignTop
                onPaneChosen: (key) => root.pane = key
            }

            Loader {
                id: recentLoader
                objectName: "recentColumnSlot"
                active: root._loaded
                visible: !root.stacked || root.pane === "recent"
                Layout.row: root.stacked ? 1 : 0
                Layout.column: 0
                Layout.minimumWidth: root.stacked ? 0 : 260
                // Gives way to the other columns' minimums near the wide threshold, where the
                // layout would otherwise keep this fixed column whole and overflow.
                Layout.preferredWidth: root.stacked ? -1
                    : root.mode === 0 ? Math.max(260, Math.min(320, grid.width - 280 - 400 - 2 * grid.columnSpacing))
                    : 320
                Layout.maximumWidth: root.stacked ? Infinity : 360
                Layout.fillWidth: root.stacked
                Layout.fillHeight: true
                // No taller than the page's view: when another column makes the page scroll, the
                // list scrolls instead and "View all calls" stays in sight under it.
                Layout.maximumHeight: root.stacked ? Infinity : Math.max(240, flick.height - 2 * root.pad)
                Layout.alignment: Qt.AlignTop
                sourceComponent: RecentCallsPanel { screen: root }
            }

            Loader {
                id: setupLoader
                objectName: "setupColumnSlot"
                active: root._loaded
                visible: !root.stacked || root.pane === "setup"
                Layout.row: root.mode === 0 ? 0 : 1
                Layout.column: root.mode === 0 ? 1 : 0
                Layout.minimumWidth: root.stacked ? 0 : 280
                Layout.preferredWidth: root.mode === 0 ? 360 : root.mode === 1 ? 320 : -1
                Layout.maximumWidth: root.mode === 1 ? 360 : Infinity
                Layout.fillWidth: true
                Layout.fillHeight: root.mode === 0
                Layout.alignment: Qt.AlignTop
                sourceComponent: CallSetupColumn { screen: root }
            }

            Loader {
                id: padLoader
                objectName: "padColumnSlot"
                active: root._loaded
                visible: !root.stacked || root.pane === "keypad"
                Layout.row: root.stacked ? 1 : 0
                Layout.column: root.mode === 0 ? 2 : root.mode === 1 ? 1 : 0
                Layout.rowSpan: root.mode === 1 ? 2 : 1
                Layout.minimumWidth: root.mode === 0 ? 400 : 0
                Layout.preferredWidth: root.mode === 0 ? 540 : -1
                Layout.maximumWidth: root.mode === 0 ? 580 : Infinity
                Layout.fillWidth: true
                Layout.fillHeight: !root.stacked
                Layout.alignment: Qt.AlignTop
                sourceComponent: DialPadColumn { screen: root }
            }
        }
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrvixDialer
import "DataFieldLogic.js" as Logic

// The call's capture board: fields call assist heard (Confirm), empty fields (Needs you) and
// captured ones (Done), with the stored prospect above or below and a row to add a field.
// Every zone is a ListModel kept in step with call.dataFields by key, so a rebuild of the list
// leaves the tiles that stay (and what is typed into them) alone. A focus scope: the panel has
// the active focus while one of its entries has.
FocusScope {
    id: root

    // Shows the stored prospect's block; false where the screen shows the contact elsewhere.
    property bool showProspect: true
    // Whether the prospect block is expanded; shared by both of its placements.
    property bool prospectOpen: false
    // Capture has started: the prospect block moves below the board.
    property bool captureStarted: false
    // The field call assist filled within the last 1800 ms.
    property string flashKey: ""
    // The last save was refused by the service, or could not be sent at all.
    property bool saveFailed: false

    // The fields as drawn, and their zones: what the service changes waits while the pointer
    // rests on the board (_update).
    property var _rows: []
    property var _zones: Logic.zones(root._rows)
    // The rows of fields filled while the pointer rests, and how many fields came or went.
    property var _held: ({})
    property int _rowsWaiting: 0
    readonly property var confirmFields: root._zones.confirm
    readonly property var openFields: root._zones.open
    readonly property var doneFields: root._zones.done
    readonly property int fieldCount: root._rows.length
    readonly property int filledCount: root.confirmFields.length + root.doneFields.length
    readonly property int gridColumns: Logic.gridColumns(root.width)
    readonly property Item _focusItem: root.Window.activeFocusItem
    // The agent is typing into the board: the wrap-up waits, and reveals do not scroll.
    readonly property bool _typing: root._focusItem instanceof TextInput
                                    && (root._inside(root._focusItem, bodyFlick) || root._focusItem === newKey)
    // A heard value waiting for the pointer is drawn nowhere yet: the countdown must not file it.
    readonly property bool _heardUnseen: Object.keys(root._held).length > 0
    readonly property bool _holds: (root._typing || root._heardUnseen) && call.state === "completed"
    // What waits for the resting pointer: heard fields, a failure coming or going.
    readonly property int waitingCount: Object.keys(root._held).length + root._rowsWaiting
                                        + (fieldsFailed.waiting ? 1 : 0) + (recordFailed.waiting ? 1 : 0)
                                        + (root.showProspect && (recordShown.waiting || recordRows.waiting
                                                                 || recordKnown.waiting) ? 1 : 0)
                                        + root.alsoWaiting
    // What waits beside the board, told by its host (in the simple layout: the record's failure,
    // the brief's and the contact's room, the contact's Save).
    property int alsoWaiting: 0
    // Whether the pointer rests on the board: what lays the board out beside it waits for it too.
    readonly property PointerRest pointerRest: rest
    readonly property bool _saved: call.dataSaved
    property string _revealKey: ""

    readonly property ListModel confirmModel: ListModel {}
    readonly property ListModel openModel: ListModel {}
    readonly property ListModel doneModel: ListModel {}
    // What each model holds, row by row (see Logic.syncByKey).
    property var _confirmRows: []
    property var _openRows: []
    property var _doneRows: []

    function focusFirstEntry() {
        const rep = openZone.repeater
        for (let i = 0; i < rep.count; ++i) {
            const tile = rep.itemAt(i)
            const input = tile ? tile.valueInput : null
            if (input && input.visible && input.text === "") {
                input.forceActiveFocus()
                return
            }
        }
        newKey.forceActiveFocus()
    }
    function prettyKey(k) {
        return Logic.prettyKey(k)
    }
    function shownValue(key, value) {
        return Logic.shownValue(key, value, call.prospectPhone)
    }
    // A text as this agent may see it: phone numbers masked for a masked agent.
    function maskText(t) {
        return Logic.maskText(dialerPerms, t)
    }
    function shownText(key, value) {
        return Logic.shownText(dialerPerms, call.prospectPhone, key, value)
    }
    function oneLine(v) {
        return Logic.oneLine(v)
    }
    function preview(v) {
        return Logic.preview(v)
    }
    function uiKind(f) {
        return Logic.uiKind(f)
    }
    function scaleMax(f) {
        return Logic.scaleMax(f)
    }
    function choicesFor(f) {
        return Logic.choicesFor(f)
    }
    function dateChips() {
        return Logic.dateChips(new Date())
    }
    function editingHere() {
        return root._focusItem !== null && root._inside(root._focusItem, bodyFlick)
    }
    function revealField(key) {
        if (root.editingHere())
            return
        const tile = root._tileOf(confirmZone.repeater, key) || root._tileOf(openZone.repeater, key)
        if (!tile)
            return
        const top = tile.mapToItem(bodyCol, 0, 0).y
        const bottom = top + tile.height
        if (top >= bodyFlick.contentY && bottom <= bodyFlick.contentY + bodyFlick.height)
            return
        scrollAnim.to = Math.max(0, Math.min(top - 12, bodyFlick.contentHeight - bodyFlick.height))
        scrollAnim.restart()
    }
    // Holds the wrap-up countdown. Only once the call has ended: a hold during the call would
    // keep the countdown from ever starting.
    function hold() {
        if (call.state === "completed" && !call.wrapupHeld)
            call.holdWrapup()
    }
    // Sends the board. "Saved" comes only from the service's confirmation.
    function save() {
        const c = call
        root.saveFailed = false
        if (!c.saveCollectedData())
            root.saveFailed = true
    }
    // Takes the focus out of an editor, which commits it.
    function focusAway() {
        focusSink.forceActiveFocus()
    }
    function addField() {
        const key = newKey.text.trim()
        if (key !== "")
            call.addDataField(key)
        newKey.clear()
        root.showNow()
    }
    // Draws the board and the record as the service has them: after the agent's own change,
    // which shows at once wherever the pointer rests.
    function showNow() {
        root._update(true)
        recordShown.take()
        recordRows.take()
        recordKnown.take()
    }

    function _inside(item, container) {
        for (let p = item; p; p = p.parent) {
            if (p === container)
                return true
        }
        return false
    }
    function _tileOf(rep, key) {
        for (let i = 0; i < rep.count; ++i) {
            const t = rep.itemAt(i)
            if (t && t.modelData.key === key)
                return t
        }
        return null
    }
    // Draws the board as call.dataFields has it, but while the pointer rests on the board: the
    // fields drawn stay, and those that come, go or are filled by call assist wait until it
    // moves or leaves.
    function _update(released) {
        const now = call.dataFields || []
        const h = !released && rest.resting ? Logic.holdRows(now, root._rows, root._held) : null
        root._held = h ? h.held : ({})
        root._rowsWaiting = h ? h.waiting : 0
        root._rows = h ? h.rows : now
    }
    // Reads _zones itself: the lists bound to it may not have caught up when it signals.
    function _sync() {
        const z = root._zones
        root._confirmRows = Logic.syncByKey(root.confirmModel, root._confirmRows, z.confirm)
        root._openRows = Logic.syncByKey(root.openModel, root._openRows, z.open)
        root._doneRows = Logic.syncByKey(root.doneModel, root._doneRows, z.done)
    }
    function _reveal() {
        root.revealField(root._revealKey)
    }
    // Scrolls the body so the entry that took the focus is in view: typing into a field the
    // agent cannot see would change nothing on screen.
    function _showFocus() {
        const item = root._focusItem
        if (!item || !root._inside(item, bodyFlick))
            return
        const top = item.mapToItem(bodyCol, 0, 0).y
        scrollAnim.stop()
        bodyFlick.contentY = Logic.scrollToShow(bodyFlick.contentY, bodyFlick.height, bodyFlick.contentHeight,
                                                top, item.height, 12)
    }

    // The least height at which the board keeps its scrolling body usable; the screen scrolls
    // rather than give it less.
    readonly property real floorHeight: mainCol.implicitHeight + 24
    // The scrolling body's least height. In the wrap-up, when the board is the agent's work, a
    // zone's heading and three rows of one-line tiles; during the call, with the transcript and
    // the assist beside it, a row or two.
    readonly property real bodyFloor: call.state === "completed" ? 24 + 3 * 72 + 2 * 7 : 150

    objectName: "dataCollectionPanel"
    implicitWidth: 320
    implicitHeight: 360

    on_ZonesChanged: root._sync()
    on_HoldsChanged: if (root._holds) root.hold()
    on_FocusItemChanged: Qt.callLater(root._showFocus) // qmllint disable
    on_SavedChanged: if (root._saved) root.saveFailed = false
    onFilledCountChanged: {
        if (root.filledCount > 0 && !root.captureStarted) {
            root.captureStarted = true
            root.prospectOpen = false
        }
    }
    Component.onCompleted: {
        root._update(true)
        root._sync()
        root.prospectOpen = true
    }

    PointerRest {
        id: rest
        area: root
        onReleased: root._update(true)
    }
    // The customer's record on the board: while the pointer rests on the board it neither comes,
    // goes nor gains or loses a row above or beside the field under it.
    PointerHold {
        id: recordShown
        rest: rest
        value: call.hasProspect === true
    }
    PointerHold {
        id: recordRows
        rest: rest
        value: call.prospectData || []
    }
    PointerHold {
        id: recordKnown
        rest: rest
        value: (call.prospectId || "") !== ""
    }

    Connections {
        target: call
        function onDataFieldsChanged() { root._update(false) }
        function onStateChanged() {
            if ((call.state === "ringing" || call.state === "in-progress") && root.filledCount === 0) {
                root.captureStarted = false
                root.prospectOpen = true
            }
        }
        function onFieldAutoFilled(key) {
            // Drawn as it was until the pointer moves: nothing to flash or scroll to yet.
            if (root._held[key] !== undefined)
                return
            root.flashKey = key
            flashClear.restart()
            root._revealKey = key
            Qt.callLater(root._reveal) // qmllint disable
        }
        function onDataSaveFinished(ok) {
            if (!ok)
                root.saveFailed = true
        }
    }
    // Takes the focus from an editor without handing it to another one.
    Item {
        id: focusSink
        activeFocusOnTab: false
    }
    Timer {
        id: flashClear
        interval: 1800
        onTriggered: root.flashKey = ""
    }
    NumberAnimation {
        id: scrollAnim
        target: bodyFlick
        property: "contentY"
        duration: 280
        easing.type: Easing.OutCubic
    }

    ColumnLayout {
        id: mainCol
        anchors.fill: parent
        anchors.margins: 14
        anchors.topMargin: 10
        spacing: 10

        DataPanelHeader {
            panel: root
        }

        Rectangle {
            id: progress
            visible: root.fieldCount > 0
            Layout.fillWidth: true
            Layout.topMargin: -4
            implicitHeight: 3
            radius: 2
            color: Theme.cardAlt

            Rectangle {
                objectName: "progressFill"
                height: parent.height
                radius: 2
                width: progress.width * root.filledCount / Math.max(1, root.fieldCount)
                color: root.filledCount === root.fieldCount ? Theme.green : Theme.brand
                Behavior on width {
                    NumberAnimation { duration: 300; easing.type: Easing.OutCubic }
                }
            }
        }

        ProspectBlock {
            objectName: "prospectTop"
            Layout.fillWidth: true
            ruleBelow: true
            visible: root.showProspect && recordShown.shown && !root.captureStarted
            rows: recordRows.shown
            known: recordKnown.shown
            onEdited: root.showNow()
        }
        // A record that could not be read is said where it shows, never taken for a customer
        // without one.
        TotalsError {
            id: recordFailed
            objectName: "recordFailed"
            Layout.fillWidth: true
            // Above the board: while the pointer rests on it, it neither comes nor goes.
            rest: rest
            message: root.showProspect && (call.prospectError || "") !== ""
                ? qsTr("This customer's record could not be read.") : ""
            retrying: call.prospectRetrying === true
            retryName: qsTr("Try again: read the customer's record")
            onRetry: call.retryProspect()
        }

        Flickable {
            id: bodyFlick
            objectName: "bodyFlick"
            // Settled after the column's layout pass, not inside it: the narrower column reflows
            // the tiles, and a reflow inside the pass is more than Qt Quick Layouts allow, which
            // leaves the zones drawn over each other.
            property bool overflow: false
            function settleOverflow() {
                bodyFlick.overflow = bodyFlick.contentHeight > bodyFlick.height
            }

            Layout.fillWidth: true
            Layout.fillHeight: true
            // Three rows of tiles under their zone's heading at least: below that the board is
            // not usable, and the screen scrolls instead of giving it less.
            Layout.minimumHeight: root.bodyFloor
            clip: true
            contentWidth: bodyFlick.width
            contentHeight: bodyCol.implicitHeight
            onContentHeightChanged: Qt.callLater(bodyFlick.settleOverflow) // qmllint disable
            onHeightChanged: Qt.callLater(bodyFlick.settleOverflow) // qmllint disable
            flickableDirection: Flickable.VerticalFlick
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: VScrollBar {}

            ColumnLayout {
                id: bodyCol
                width: bodyFlick.width - (bodyFlick.overflow ? 14 : 0)
                spacing: 12

                // Fields that could not be read are not an agent without fields.
                TotalsError {
                    id: fieldsFailed
                    objectName: "fieldsFailed"
                    Layout.fillWidth: true
                    // Above the fields: while the pointer rests on the board it neither comes nor goes.
                    rest: rest
                    message: (call.dataFieldsError || "") !== ""
                        ? qsTr("This agent's fields could not be read. Add what you want to capture below, or try again.")
                        : ""
                    retrying: call.dataFieldsReading === true
                    retryName: qsTr("Try again: read the agent's fields")
                    onRetry: call.retryDataFields()
                }
                ConfirmZone {
                    id: confirmZone
                    objectName: "confirmZone"
                    panel: root
                    model: root.confirmModel
                }
                NeedsYouZone {
                    id: openZone
                    objectName: "openZone"
                    panel: root
                    model: root.openModel
                }
                DoneZone {
                    panel: root
                    model: root.doneModel
                }

                ColumnLayout {
                    objectName: "emptyState"
                    visible: root.fieldCount === 0 && fieldsFailed.shownMessage === ""
                    Layout.fillWidth: true
                    Layout.topMargin: 12
                    spacing: 10

                    Icon {
                        Layout.alignment: Qt.AlignHCenter
                        name: "clipboard"
                        size: 34
                        color: Theme.textFaint
                        opacity: 0.7
                    }
                    Label {
                        objectName: "emptyText"
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        // Fields on their way are not an agent without any, nor are fields (or
                        // their failure) that wait for the pointer to move.
                        text: call.dataFieldsReading === true || fieldsFailed.message !== "" || root._rowsWaiting > 0
                            ? qsTr("Reading this agent's fields…\nAdd what you want to capture below.")
                            : qsTr("No preset fields for this agent.\nAdd what you want to capture below.")
                        color: Theme.textFaint
                        font.family: Theme.fontUi
                        font.pixelSize: 12
                    }
                }
            }
        }

        ProspectBlock {
            objectName: "prospectBottom"
            Layout.fillWidth: true
            ruleBelow: false
            visible: root.showProspect && recordShown.shown && root.captureStarted
            rows: recordRows.shown
            known: recordKnown.shown
            onEdited: root.showNow()
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            TextField {
                id: newKey
                objectName: "newKey"
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                placeholderText: qsTr("Add a field (e.g. name, interested)…")
                color: Theme.text
                placeholderTextColor: Theme.textFaint
                font.family: Theme.fontUi
                font.pixelSize: 13
                leftPadding: 12
                Accessible.name: qsTr("New field name")
                background: Rectangle {
                    radius: 9
                    implicitHeight: 36
                    color: Theme.cardInput
                    border.width: 1
                    border.color: newKey.activeFocus ? Theme.brand : Theme.borderHard
                }
                onAccepted: if (newKey.text.trim() !== "") root.addField()

                FocusRing {
                    shown: newKey.activeFocus
                    innerRadius: 9
                }
            }
            Button {
                id: addBtn
                objectName: "addBtn"
                implicitWidth: 38
                implicitHeight: 36
                enabled: newKey.text.trim() !== ""
                Accessible.name: qsTr("Add field")
                Keys.onReturnPressed: if (addBtn.enabled) addBtn.clicked()
                Keys.onEnterPressed: if (addBtn.enabled) addBtn.clicked()

                FocusRing {
                    shown: addBtn.visualFocus
                    innerRadius: 9
                }
                contentItem: Item {
                    Icon {
                        anchors.centerIn: parent
                        name: "plus"
                        size: 17
                        color: "white"
                    }
                }
                background: Rectangle {
                    radius: 9
                    color: !addBtn.enabled ? Theme.card : addBtn.hovered ? Theme.brandDark : Theme.brand
                    opacity: addBtn.enabled ? 1 : 0.5
                }
                onClicked: root.addField()
            }
        }
    }

    // A card arriving above the board leaves the agent's place in it alone.
    ScrollHold {
        area: bodyFlick
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import OrvixDialer
import "IncomingOverlayLogic.js" as Logic
import "../kit/FocusReturn.js" as FocusReturn
import "../kit/PhoneFormat.js" as PhoneFormat

// The full-window sheet over ringing calls: one card with Decline/Accept, or a queue when
// several wait. It swallows every press and key meant for the window beneath (Return in the
// number field must not dial out while a call rings), takes the keyboard focus while it exists
// and hands it back when it goes. Its texts are light on the fixed dark sheet in both modes.
Rectangle {
    id: root

    // The waiting calls as the queue shows them: while the pointer rests on the queue's rows, a
    // call coming or going waits for it to move, so no other caller's button comes under it.
    readonly property var calls: queueHold.shown || []
    // Two or more calls wait: the queue instead of the single card.
    readonly property bool multi: root.calls.length > 1
    // How many callers wait now, whatever the queue still shows: what the title counts.
    readonly property int waitingNow: (incoming.incomingCalls || []).length
    // The avatar ring is pulsing.
    readonly property bool pulsing: pulse.running

    // Where the focus was before the sheet took it.
    property Item _returnFocus: null
    // The sheet has just come, perhaps under a resting pointer: until the pointer moves or a key
    // is pressed, a click lands on none of its buttons.
    property bool _arriving: false
    // A fixed time to read the queue's waits against, in ms since the epoch; 0 reads the clock.
    property double fixedNow: 0
    property double _tick: Date.now()
    // The time the queue's waits are read against; ticks only while a queue shows.
    readonly property double now: root.fixedNow > 0 ? root.fixedNow : root._tick

    // Light on the dark sheet whatever the appearance.
    readonly property color _ink: "white"
    readonly property color _inkDim: Qt.rgba(1, 1, 1, 0.66)
    // Glyph tints for the dark sheet: the dark mode's accent and a pale green.
    readonly property color _accentInk: Branding.brandLightDark
    readonly property color _greenInk: "#6EE7B7"

    // A caller's number, and a name that may hold one, as this agent may see them.
    function _shown(number) {
        return PhoneFormat.shown(number, dialerPerms)
    }
    function _shownName(name) {
        return PhoneFormat.masked(name, dialerPerms)
    }
    // The name line of a call: its name as shown, and that its details could not be read.
    function _nameLine(name, number, unread) {
        return Logic.nameLine(Logic.showName(name, number) ? root._shownName(name) : "",
                              unread ? qsTr("Caller's details couldn't be read") : "")
    }

    // The agent's press on a queued call: the queue shows as it is first (the row pressed may be
    // rebuilt by it, so this runs here), then the call is answered or declined.
    function _answer(callId, accept) {
        queueHold.take()
        if (accept)
            incoming.accept(callId)
        else
            incoming.reject(callId)
    }

    // Tab walks only the sheet's own buttons. A button takes Tab itself before the sheet sees it,
    // so each hands its Tab here: from the last one Tab would leave for the window beneath.
    function _tab(forward) {
        let item = root.Window.activeFocusItem || root
        for (let i = 0; i < 500; ++i) {
            item = item.nextItemInFocusChain(forward)
            if (!item || item === root)
                break
            for (let p = item.parent; p; p = p.parent) {
                if (p === root) {
                    item.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
                    return
                }
            }
        }
    }

    objectName: "incomingOverlay"
    anchors.fill: parent
    color: Qt.rgba(0.06, 0.09, 0.16, 0.97)
    focus: true

    Accessible.role: Accessible.Dialog
    Accessible.name: root.multi ? Logic.queueTitle(root.waitingNow) : qsTr("Incoming call")

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab)
            root._tab(event.key === Qt.Key_Tab && !(event.modifiers & Qt.ShiftModifier))
        event.accepted = true
    }
    Keys.onReleased: (event) => { event.accepted = true }

    Component.onCompleted: {
        const w = root.Window.window
        root._returnFocus = w ? w.activeFocusItem : null
        root.forceActiveFocus()
        root._arriving = true
    }
    Component.onDestruction: {
        const back = root._returnFocus
        root._returnFocus = null
        if (back && back.visible)
            FocusReturn.give(back)
    }

    Timer {
        interval: 1000
        repeat: true
        running: root.multi && root.visible && root.fixedNow <= 0
        onTriggered: root._tick = Date.now()
        onRunningChanged: root._tick = Date.now()
    }

    // Presses, hovers and wheels stop here, and do nothing: the sheet may come under a resting
    // pointer at once, as a call rings, and a click meant for the window beneath reaches nothing.
    InputGuard {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        preventStealing: true
        onPressed: root.forceActiveFocus()
    }

    // The pointer moved since the sheet came: the first place it is seen at is where it rested
    // (the hover the sheet's coming sends is no move). A key pressed ends the wait too.
    HoverHandler {
        id: sheetHover
        property point _first: Qt.point(-1, -1)
        parent: sheetRestArea
        onPointChanged: {
            const p = sheetHover.point.scenePosition
            if (!sheetHover.hovered || !root._arriving)
                return
            if (sheetHover._first.x < 0)
                sheetHover._first = p
            else if (p.x !== sheetHover._first.x || p.y !== sheetHover._first.y)
                root._arriving = false
        }
    }
    KeyWatch {
        window: root.Window.window
        onPressed: root._arriving = false
    }
    // Over the sheet's buttons as it comes: a click meant for the window beneath, made before the
    // pointer moved, answers or declines no call.
    InputGuard {
        objectName: "arrivalGuard"
        anchors.fill: parent
        z: 2
        visible: root._arriving
        // Only a press where the pointer rested is taken: one elsewhere is a hand that moved.
        onPressed: (mouse) => {
            const p = mapToItem(null, mouse.x, mouse.y)
            const rested = sheetHover._first
            if (rested.x < 0 || p.x !== rested.x || p.y !== rested.y) {
                root._arriving = false
                mouse.accepted = false
            }
        }
    }
    // Where the pointer is watched; above all, taking nothing.
    Item {
        id: sheetRestArea
        anchors.fill: parent
        z: 3
    }
    PointerRest {
        id: queueRest
        area: queueRestArea
    }
    PointerHold {
        id: queueHold
        rest: queueRest
        // A copy: the service's list is read anew each time, never kept as it was.
        value: Logic.rows(incoming.incomingCalls)
    }
    // The queue's rows and a little round them: where a resting hand holds the queue.
    Item {
        id: queueRestArea
        z: 3
        visible: root.multi
        x: queue.x + list.x - 12
        y: queue.y + list.y - 12
        width: list.width + 24
        height: list.height + 24
    }

    // The single card's round button: hover lifts it, a press sinks it.
    component CallButton: Button {
        id: btn
        property color topColor: Theme.green
        property color topHoverColor: Theme.green
        property color bottomColor: Theme.greenDark
        property string glyph: "phone-fill"

        implicitWidth: 64
        implicitHeight: 64
        padding: 0
        hoverEnabled: true
        focusPolicy: Qt.StrongFocus
        scale: btn.pressed ? 0.92 : btn.hovered ? 1.05 : 1
        Behavior on scale { NumberAnimation { duration: 120; easing.type: Easing.OutCubic } }
        Keys.onReturnPressed: btn.clicked()
        Keys.onEnterPressed: btn.clicked()

        background: Rectangle {
            radius: width / 2
            border.width: btn.visualFocus ? 2 : 0
            border.color: "white"
            gradient: Gradient {
                GradientStop { position: 0; color: btn.hovered ? btn.topHoverColor : btn.topColor }
                GradientStop { position: 1; color: btn.bottomColor }
            }
        }
        contentItem: Item {
            Icon {
                anchors.centerIn: parent
                name: btn.glyph
                filled: true
                size: 28
                color: "white"
            }
        }
    }

    // A queue row's flat round button.
    component RowButton: Button {
        id: rbtn
        property color fill: Theme.green
        property string glyph: "phone-fill"

        implicitWidth: 46
        implicitHeight: 46
        padding: 0
        // Reached with Tab. A click takes no focus: a focus change lets a held queue go, which
        // would build the rows anew between the press and its release and lose the click.
        focusPolicy: Qt.TabFocus
        Keys.onReturnPressed: rbtn.clicked()
        Keys.onEnterPressed: rbtn.clicked()

        background: Rectangle {
            radius: width / 2
            // Off (its caller gone): grey, so it reads as nothing to press.
            color: !rbtn.enabled ? Qt.rgba(1, 1, 1, 0.12) : rbtn.pressed ? Qt.darker(rbtn.fill, 1.2) : rbtn.fill
            border.width: rbtn.visualFocus ? 2 : 0
            border.color: "white"
        }
        contentItem: Item {
            Icon {
                anchors.centerIn: parent
                name: rbtn.glyph
                filled: true
                size: 19
                color: rbtn.enabled ? "white" : root._inkDim
            }
        }
    }

    // One call.
    Column {
        id: card
        objectName: "singleCard"
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 480)
        spacing: 18
        visible: !root.multi

        // The sheet itself is named with these words.
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Incoming call")
            textFormat: Text.PlainText
            color: root._inkDim
            font.family: Theme.fontUi
            font.pixelSize: 13
            font.letterSpacing: 2
        }

        Rectangle {
            id: ring
            objectName: "avatarRing"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 96
            height: 96
            radius: 48
            gradient: Gradient {
                GradientStop { position: 0; color: Theme.brand }
                GradientStop { position: 1; color: Theme.brandDark }
            }

            Icon {
                anchors.centerIn: parent
                name: "phone-fill"
                filled: true
                size: 42
                color: "white"
            }

            // Beats a few times when the call arrives, then rests at its size.
            SequentialAnimation on scale {
                id: pulse
                loops: Theme.loopsFor(1600)
                alwaysRunToEnd: true
                running: !root.multi && root.visible && Theme.motionLive
                onRunningChanged: if (!running) ring.scale = 1
                NumberAnimation { from: 1.0; to: 1.25; duration: 800; easing.type: Easing.OutQuad }
                NumberAnimation { from: 1.25; to: 1.0; duration: 800; easing.type: Easing.InQuad }
            }
        }

        ReadText {
            objectName: "callerNumber"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, card.width)
            horizontalAlignment: Text.AlignHCenter
            text: root._shown(incoming.callerNumber)
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: root._ink
            font.family: Theme.fontMono
            font.pixelSize: 24
            font.bold: true
        }

        ReadText {
            objectName: "callerName"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, card.width)
            horizontalAlignment: Text.AlignHCenter
            visible: text !== ""
            text: root._nameLine(incoming.callerName, incoming.callerNumber, incoming.callerUnread === true)
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: root._inkDim
            font.family: Theme.fontUi
            font.pixelSize: 14
        }

        // 20 px more above the buttons than between the other items.
        Item { width: 1; height: 2 }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 50

            Column {
                spacing: 6
                CallButton {
                    id: declineButton
                    objectName: "declineButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    topColor: "#f43f5e"
                    // Deeper on hover: a paler red leaves the white glyph too faint.
                    topHoverColor: "#e11d48"
                    bottomColor: Theme.red
                    glyph: "call-end"
                    Accessible.name: qsTr("Decline")
                    onClicked: incoming.reject()
                    Keys.onTabPressed: root._tab(true)
                    Keys.onBacktabPressed: root._tab(false)
                }
                ReadByText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    readBy: declineButton
                    text: qsTr("Decline")
                    color: root._inkDim
                    font.family: Theme.fontUi
                    font.pixelSize: 11
                }
            }
            Column {
                spacing: 6
                CallButton {
                    id: acceptButton
                    objectName: "acceptButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    topColor: Theme.green
                    // Deeper on hover: a paler green leaves the white glyph too faint.
                    topHoverColor: "#059669"
                    bottomColor: Theme.greenDark
                    glyph: "phone-fill"
                    Accessible.name: qsTr("Accept")
                    onClicked: incoming.accept()
                    Keys.onTabPressed: root._tab(true)
                    Keys.onBacktabPressed: root._tab(false)
                }
                ReadByText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    readBy: acceptButton
                    text: qsTr("Accept")
                    color: root._inkDim
                    font.family: Theme.fontUi
                    font.pixelSize: 11
                }
            }
        }
    }

    // Several calls.
    ColumnLayout {
        id: queue
        objectName: "queue"
        anchors.fill: parent
        anchors.topMargin: 30
        anchors.bottomMargin: 30
        spacing: 14
        visible: root.multi

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: root.width - 24
            spacing: 12

            Rectangle {
                Layout.preferredWidth: 40
                Layout.preferredHeight: 40
                radius: 20
                color: Qt.rgba(0.486, 0.227, 0.929, 0.18)
                Icon {
                    anchors.centerIn: parent
                    name: "phone-fill"
                    filled: true
                    size: 20
                    color: root._accentInk
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                // The sheet itself is named with these words.
                Text {
                    objectName: "queueTitle"
                    Layout.fillWidth: true
                    text: Logic.queueTitle(root.waitingNow)
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: root._ink
                    font.family: Theme.fontUi
                    font.pixelSize: 20
                    font.bold: true
                }
                ReadText {
                    Layout.fillWidth: true
                    text: qsTr("Pick one to answer — the rest keep ringing")
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: root._inkDim
                    font.family: Theme.fontUi
                    font.pixelSize: 12
                }
            }
            // Says, in a place always kept, that a call came or went while the pointer rests on
            // the rows.
            WaitCue {
                objectName: "queueWaitCue"
                compact: true
                Layout.preferredWidth: implicitHeight
                Layout.alignment: Qt.AlignVCenter
                count: queueHold.waiting ? Math.max(1, Logic.callsChanged(root.calls, incoming.incomingCalls)) : 0
            }
        }

        ListView {
            id: list
            objectName: "queueList"
            readonly property bool overflow: list.contentHeight > list.height

            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: Logic.listWidth(root.width)
            Layout.fillHeight: true
            Layout.topMargin: 6
            clip: true
            spacing: 10
            boundsBehavior: Flickable.StopAtBounds
            model: root.multi ? root.calls : []
            ScrollBar.vertical: VScrollBar {}

            delegate: Rectangle {
                id: row
                required property var modelData
                required property int index
                readonly property string shownNumber: root._shown(row.modelData.number)
                // Place and wait tell calls apart even when their numbers are masked alike.
                readonly property string wait: Logic.waitText(row.modelData.queuedAt, root.now)
                // The caller hung up or was taken elsewhere while the queue waits for the
                // resting pointer: the row keeps its place, says so, and answers nothing.
                readonly property bool gone: !Logic.isQueued(incoming.incomingCalls, row.modelData.callId)
                // Its buttons take presses; off once the caller is gone. Set after the keyboard
                // is handed to the sheet, so it is never left nowhere.
                property bool answerable: true
                readonly property string place: row.gone
                    ? qsTr("No longer waiting")
                    : row.wait === ""
                    ? qsTr("#%1 in line").arg(row.index + 1)
                    : qsTr("#%1 in line · waiting %2").arg(row.index + 1).arg(row.wait)

                function answer(accept) {
                    if (!row.gone)
                        root._answer(row.modelData.callId, accept)
                }

                onGoneChanged: {
                    if (row.gone && (rowDecline.activeFocus || rowAccept.activeFocus))
                        root.forceActiveFocus()
                    row.answerable = !row.gone
                }
                Component.onCompleted: row.answerable = !row.gone

                objectName: "callRow"
                width: list.overflow ? list.width - 14 : list.width
                height: 78
                radius: 16
                color: Qt.rgba(1, 1, 1, 0.05)
                border.width: 1
                border.color: Theme.border

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 14
                    anchors.rightMargin: 14
                    spacing: 12

                    Rectangle {
                        Layout.preferredWidth: 44
                        Layout.preferredHeight: 44
                        radius: 22
                        color: Qt.rgba(0.13, 0.77, 0.37, 0.18)
                        Icon {
                            anchors.centerIn: parent
                            name: "phone-fill"
                            filled: true
                            size: 18
                            color: root._greenInk
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        ReadText {
                            objectName: "rowNumber"
                            Layout.fillWidth: true
                            text: row.shownNumber
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: root._ink
                            font.family: Theme.fontMono
                            font.pixelSize: 15
                            font.bold: true
                        }
                        ReadText {
                            objectName: "rowName"
                            Layout.fillWidth: true
                            visible: text !== ""
                            text: root._nameLine(row.modelData.name, row.modelData.number,
                                                 row.modelData.unread === true)
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: root._inkDim
                            font.family: Theme.fontUi
                            font.pixelSize: 12
                        }
                        ReadText {
                            objectName: "rowPlace"
                            Layout.fillWidth: true
                            text: row.place
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: root._inkDim
                            font.family: Theme.fontUi
                            font.pixelSize: 11
                        }
                    }
                    RowButton {
                        id: rowDecline
                        objectName: "rowDecline"
                        fill: Theme.red
                        glyph: "call-end"
                        enabled: row.answerable
                        Accessible.name: qsTr("Decline %1, %2").arg(row.shownNumber).arg(row.place)
                        onClicked: row.answer(false)
                        Keys.onTabPressed: root._tab(true)
                        Keys.onBacktabPressed: root._tab(false)
                    }
                    RowButton {
                        id: rowAccept
                        objectName: "rowAccept"
                        fill: Theme.green
                        glyph: "phone-fill"
                        enabled: row.answerable
                        Accessible.name: qsTr("Accept %1, %2").arg(row.shownNumber).arg(row.place)
                        onClicked: row.answer(true)
                        Keys.onTabPressed: root._tab(true)
                        Keys.onBacktabPressed: root._tab(false)
                    }
                }
            }
        }
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls
import OrvixDialer
import "../kit/PhoneFormat.js" as PhoneFormat
import "../kit/FocusReturn.js" as FocusReturn
import "HistoryLogic.js" as HistoryLogic

// One call of the history list: direction, number, contact, time, status, duration and call-back.
Rectangle {
    id: root

    // The row's call, a list model row (callId, number, outbound, status, createdAt, agentName,
    // prospectName, duration and the billed duration, as a role or inside `record`).
    property var row: ({})
    // The history page (statusColor, openCallId owner).
    property Item page: null
    // Whether this row is the open call.
    property bool sel: false
    // Whether a call back may be placed now.
    property bool canCall: false
    // The call-back button dials at once; otherwise it only puts the number in the dialer's
    // field, which a screen reader is told.
    property bool dialsAtOnce: true
    // The call's writes the backend has not stored ({"waiting", "error"}), or null.
    property var saveEntry: null
    // The keyboard is on this row (the list's current row while the list has the focus).
    property bool keyboardOn: false
    // The row is the list's current row: its call-back button is the next Tab stop.
    property bool current: false

    readonly property string callId: root.row.callId || ""
    readonly property string number: root.row.number || ""
    // The number holds a digit to call ("anonymous" and the like do not).
    readonly property bool hasDigits: app.numberFault(root.number).name !== "nodigits"
    readonly property real billDuration: root.row.record ? Number(root.row.record.billDuration || 0)
                                                         : Number(root.row.billDuration || 0)
    // Numbers on screen and in accessible names as this agent may see them.
    readonly property string numberText: root.number !== "" ? PhoneFormat.shown(root.number, dialerPerms) : qsTr("Unknown")
    readonly property string nameText: PhoneFormat.masked(root.row.prospectName, dialerPerms)
    readonly property string timeText: PhoneFormat.masked(HistoryLogic.timeLine(root.row.createdAt, root.row.agentName), dialerPerms)
    readonly property string statusText: HistoryLogic.statusLabel(root.row.status)
    readonly property string durText: HistoryLogic.rowDurText(root.billDuration, root.row.duration)
    readonly property string saveState: HistoryLogic.saveState(root.saveEntry)
    readonly property string saveText: root.saveState === "refused" ? qsTr("Not saved")
                                       : root.saveState === "waiting" ? qsTr("Not saved yet")
                                       : root.saveState === "superseded" ? qsTr("Edit superseded") : ""
    readonly property bool hovered: area.containsMouse

    // Rows that come or go above this one move it in the list, and the list then puts the
    // keyboard on the row itself: the call-back button keeps it when it had it. moved() as the
    // row's index changes, settled() once the list has made it its current row again.
    property int _buttonReason: -1
    function moved() {
        root._buttonReason = !callButton.activeFocus ? -1
                             : callButton.visualFocus ? Qt.TabFocusReason : Qt.OtherFocusReason
    }
    function settled() {
        if (root._buttonReason >= 0 && root.activeFocus)
            callButton.forceActiveFocus(root._buttonReason)
        root._buttonReason = -1
    }

    // The row was clicked outside its call-back button.
    signal opened(string callId)
    // The call-back button was clicked: the row's number as held.
    signal callBackRequested(string number)

    height: 64
    radius: 12
    color: root.sel ? Theme.brandSoft : (root.hovered ? Qt.rgba(1, 1, 1, 0.04) : "transparent")

    Accessible.role: Accessible.Button
    Accessible.name: HistoryLogic.joinParts([root.numberText, root.nameText, root.timeText, root.statusText,
                                             root.durText, root.saveText])
    Accessible.onPressAction: root.opened(root.callId)

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.opened(root.callId)
    }

    // Inside the row: the list clips what lies beyond it.
    FocusRing {
        anchors.margins: 1
        innerRadius: 11
        shown: root.keyboardOn
    }

    Rectangle {
        id: disc
        anchors.left: parent.left
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        width: 32
        height: 32
        radius: 16
        color: root.row.outbound ? Qt.rgba(0.486, 0.227, 0.929, 0.18) : Qt.rgba(0.13, 0.77, 0.37, 0.18)

        Icon {
            anchors.centerIn: parent
            size: 17
            name: root.row.outbound ? "arrow-up-right" : "arrow-down-right"
            color: root.row.outbound ? Theme.brandLight : Theme.green
        }
    }

    Column {
        anchors.left: disc.right
        anchors.leftMargin: 10
        anchors.right: side.left
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 1

        Text {
            objectName: "numberText"
            width: parent.width
            // Left, by the disc, also for a name written right to left.
            horizontalAlignment: Text.AlignLeft
            text: root.numberText
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.text
            font.family: "monospace"
            font.pixelSize: 13
            font.bold: true
        }
        Text {
            objectName: "nameText"
            width: parent.width
            horizontalAlignment: Text.AlignLeft
            visible: root.nameText !== ""
            text: root.nameText
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.textDim
            font.family: Theme.fontUi
            font.pixelSize: 10
        }
        Text {
            objectName: "timeText"
            width: parent.width
            horizontalAlignment: Text.AlignLeft
            text: root.timeText
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.textFaint
            font.family: Theme.fontUi
            font.pixelSize: 10
        }
    }

    Column {
        id: side
        anchors.right: callButton.left
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        Text {
            objectName: "statusText"
            anchors.right: parent.right
            text: root.statusText
            textFormat: Text.PlainText
            color: root.page ? root.page.statusColor(root.row.status) : Theme.textDim
            font.family: Theme.fontUi
            font.pixelSize: 10
            font.bold: true
        }
        Text {
            objectName: "durText"
            anchors.right: parent.right
            visible: root.durText !== ""
            text: root.durText
            textFormat: Text.PlainText
            color: Theme.textDim
            font.family: "monospace"
            font.pixelSize: 10
        }
        Text {
            objectName: "saveText"
            anchors.right: parent.right
            visible: root.saveText !== ""
            text: root.saveText
            textFormat: Text.PlainText
            color: root.saveState === "refused" ? Theme.red : root.saveState === "superseded" ? Theme.textDim : Theme.amber
            font.family: Theme.fontUi
            font.pixelSize: 10
            font.bold: true
        }
    }

    AbstractButton {
        id: callButton
        objectName: "callBackButton"
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        width: 36
        height: 36
        enabled: root.hasDigits && root.canCall
        opacity: enabled ? 1 : 0.5
        hoverEnabled: true
        // The current row's button is the Tab stop after the list; a click leaves the focus.
        focusPolicy: root.current ? Qt.TabFocus : Qt.NoFocus
        Accessible.name: root.number !== "" ? qsTr("Call back %1").arg(root.numberText) : qsTr("Call back")
        Accessible.description: !root.hasDigits ? qsTr("There is no phone number to call")
                                : root.dialsAtOnce ? "" : qsTr("Puts the number in the number field; nothing is dialled")
        onClicked: root.callBackRequested(root.number)
        // Rows that came and went above without moving this one take nothing from it: once the
        // keyboard leaves for anywhere but the row itself, what moved() noted is dropped.
        onActiveFocusChanged: {
            if (!callButton.activeFocus && !root.activeFocus)
                root._buttonReason = -1
            if (!callButton.activeFocus)
                FocusReturn.rowKeptByList(root, root.ListView.view) // qmllint disable
        }
        Keys.onReturnPressed: if (callButton.enabled) root.callBackRequested(root.number)
        Keys.onEnterPressed: if (callButton.enabled) root.callBackRequested(root.number)
        // Back to its row, the stop before it (the list would pass over itself).
        Keys.onBacktabPressed: root.forceActiveFocus(Qt.BacktabFocusReason)

        FocusRing {
            shown: callButton.visualFocus
            innerRadius: 18
        }

        background: Rectangle {
            radius: 18
            color: !callButton.enabled ? Qt.rgba(0.13, 0.77, 0.37, 0.25)
                                       : (callButton.pressed ? Theme.greenDark : Theme.green)
        }
        contentItem: Item {
            Icon {
                anchors.centerIn: parent
                size: 16
                name: "phone-fill"
                filled: true
                color: "white"
            }
        }

        PlainToolTip {
            visible: callButton.hovered || callButton.visualFocus
            delay: 500
            text: qsTr("Call back")
        }
    }
}

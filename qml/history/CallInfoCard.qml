// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Layouts
import OrvixDialer
import "../kit/PhoneFormat.js" as PhoneFormat
import "CallDetailLogic.js" as Logic
import "HistoryLogic.js" as HistoryLogic

// The facts of the open call: its status and, label beside value, numbers, date, time,
// durations, billing, hang-up source and agent. Pairs of facts on a wide pane.
Rectangle {
    id: root

    // The history page (statusColor, statusLabel).
    property Item page: null
    // The same page untyped, for reading its own members.
    readonly property var _p: root.page

    // The open call's row (not named `call`, which would hide the call controller here).
    readonly property var callRow: history.currentCall || ({})
    readonly property string status: root.callRow.status === undefined || root.callRow.status === null
                                     ? "" : String(root.callRow.status)
    // The facts that have a value; numbers as the agent may see them.
    readonly property var rows: Logic.infoRows(root.callRow, (n) => PhoneFormat.shown(n, dialerPerms), {
        "from": qsTr("From"), "to": qsTr("To"), "date": qsTr("Date"), "time": qsTr("Time"),
        "duration": qsTr("Duration"), "billDuration": qsTr("Bill duration"), "billing": qsTr("Billing"),
        "hangUp": qsTr("Hang up"), "agent": qsTr("Agent"), "credits": qsTr(" credits")
    }, (n) => PhoneFormat.display(n))
    // The call's writes the backend has not stored ({"waiting", "error"}), or null.
    readonly property var saveEntry: root._p && root._p.unsaved ? (root._p.unsaved[history.openCallId] || null) : null
    readonly property string saveState: HistoryLogic.saveState(root.saveEntry)
    // Two columns once the content is wide enough to pair the facts.
    readonly property int columns: root.width - 24 >= 560 ? 2 : 1

    // One fact: its label, then its value directly after it.
    component InfoRow: RowLayout {
        id: infoRow

        // The label.
        property string k: ""
        // The value; the row is hidden while it is empty.
        property string v: ""
        // Show the value in the monospaced family.
        property bool mono: false

        visible: infoRow.v !== ""
        spacing: 12
        Accessible.role: Accessible.StaticText
        Accessible.name: infoRow.k + ": " + infoRow.v

        Text {
            objectName: "infoLabel"
            Layout.preferredWidth: 92
            Layout.minimumWidth: 0
            text: infoRow.k
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.textDim
            font.family: Theme.fontUi
            font.pixelSize: 11
        }
        Text {
            objectName: "infoValue"
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            text: infoRow.v
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.text
            font.family: infoRow.mono ? Theme.fontMono : Theme.fontUi
            font.pixelSize: 11
            font.bold: true
        }
    }

    implicitHeight: content.implicitHeight + 24
    radius: Theme.radiusXl
    color: Theme.surface
    border.color: Theme.border
    border.width: 1

    ColumnLayout {
        id: content
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 12
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            ReadText {
                Layout.fillWidth: true
                text: qsTr("CALL INFO")
                color: Theme.textFaint
                font.family: Theme.fontUi
                font.pixelSize: 10
                font.bold: true
                font.letterSpacing: 1.5
            }
            Rectangle {
                objectName: "statusPill"
                visible: root.status !== ""
                implicitWidth: statusText.implicitWidth + 16
                implicitHeight: 18
                radius: 9
                color: Qt.rgba(1, 1, 1, 0.05)
                border.width: 1
                border.color: statusText.color

                ReadText {
                    id: statusText
                    objectName: "statusText"
                    anchors.centerIn: parent
                    text: root._p && root._p.statusLabel ? root._p.statusLabel(root.status) : root.status
                    textFormat: Text.PlainText
                    color: root._p && root._p.statusColor ? root._p.statusColor(root.status) : Theme.textDim
                    font.family: Theme.fontUi
                    font.pixelSize: 10
                    font.bold: true
                }
            }
        }

        Text {
            objectName: "saveNote"
            Layout.fillWidth: true
            visible: root.saveState !== ""
            text: root.saveState === "refused" ? qsTr("Not saved: %1").arg(String(root.saveEntry.error))
                  : root.saveState === "superseded"
                    ? qsTr("This call's edit of the customer's record was not saved: a newer edit, made later, is stored.")
                  : qsTr("Not saved yet")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: root.saveState === "refused" ? Theme.red : root.saveState === "superseded" ? Theme.textDim : Theme.amber
            font.family: Theme.fontUi
            font.pixelSize: 11
            font.bold: true
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        GridLayout {
            objectName: "infoGrid"
            Layout.fillWidth: true
            visible: root.rows.length > 0
            columns: root.columns
            columnSpacing: 32
            rowSpacing: 7

            Repeater {
                model: root.rows

                InfoRow {
                    required property var modelData
                    objectName: "info_" + modelData.key
                    // Equal columns: no preferred width, all fill.
                    Layout.preferredWidth: 0
                    Layout.fillWidth: true
                    k: modelData.label
                    v: modelData.value
                    mono: modelData.mono
                }
            }
        }
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer
import "ContactsLogic.js" as ContactsLogic

// One call of a contact's call log: direction, time over agent, duration when there is one.
// Not interactive.
Item {
    id: root

    // The history row (read only): outbound, status, createdAt, agentName, duration and billed
    // duration. Not named `call`, which would hide the call controller here.
    property var callRow: ({})

    readonly property bool good: ContactsLogic.callGood(root.callRow.outbound, root.callRow.status)
    readonly property string agentText: root.callRow.agentName ? String(root.callRow.agentName) : ""

    height: 46
    // The row as a screen reader hears it: when, who, how long.
    Accessible.role: Accessible.StaticText
    Accessible.name: ContactsLogic.spoken([timeText.text, root.agentText, durationText.text])

    Row {
        id: content
        anchors.left: parent.left
        anchors.leftMargin: 4
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10

        Icon {
            objectName: "directionIcon"
            anchors.verticalCenter: parent.verticalCenter
            size: 13
            name: ContactsLogic.callIcon(root.callRow.outbound)
            color: root.good ? Theme.green : Theme.red
        }
        Column {
            width: Math.max(0, content.width - 13 - content.spacing
                                  - (durationText.visible ? durationText.width + content.spacing : 0))
            anchors.verticalCenter: parent.verticalCenter
            spacing: 1

            Text {
                id: timeText
                objectName: "timeText"
                width: parent.width
                horizontalAlignment: Text.AlignLeft
                height: 15
                text: ContactsLogic.whenText(root.callRow.createdAt)
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.text
                font.family: Theme.fontUi
                font.pixelSize: 12
            }
            Text {
                objectName: "agentText"
                width: parent.width
                // Left, under the time, also for a name written right to left.
                horizontalAlignment: Text.AlignLeft
                height: 13
                // Hidden without a name, keeping its place so every row is alike.
                opacity: root.agentText !== "" ? 1 : 0
                text: root.agentText
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.brandLight
                font.family: Theme.fontUi
                font.pixelSize: 10
            }
        }
        Text {
            id: durationText
            objectName: "durationText"
            anchors.verticalCenter: parent.verticalCenter
            // Hidden, and so not read out, when there is no duration to tell.
            visible: text !== ""
            text: ContactsLogic.talkTime(root.callRow.billDuration, root.callRow.duration)
            textFormat: Text.PlainText
            color: Theme.textFaint
            font.family: Theme.fontMono
            font.pixelSize: 11
        }
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Layouts
import OrvixDialer

// One inbound number: its state glyph, the number (the business's own, never masked), the AI agent note
// with its Unassign button, and the routing switch. The switch never moves by itself: it shows
// `enabled` as the service holds it.
Item {
    id: root

    // An InboundNumber map {"id", "number", "enabled", "hasAgent"}.
    required property var modelData
    // The number rings this dialer.
    readonly property bool ringsHere: root.modelData.enabled === true
    readonly property bool hasAgent: root.modelData.hasAgent === true
    // The switch can be used: no AI agent holds the number.
    readonly property bool canToggle: !root.hasAgent
    readonly property string shownNumber: String(root.modelData.number)
    readonly property alias track: track
    readonly property alias trackMouse: trackMouse
    readonly property alias unassignButton: unassign

    objectName: "inboundRow"
    implicitHeight: 38
    height: 38

    RowLayout {
        anchors.fill: parent
        spacing: 8

        Icon {
            name: "phone-fill"
            filled: true
            size: 14
            color: root.ringsHere ? Theme.green : Theme.textFaint
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0

            Text {
                Layout.fillWidth: true
                text: root.shownNumber
                color: Theme.text
                font.family: "monospace"
                font.pixelSize: 13
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
            Text {
                Layout.fillWidth: true
                visible: root.hasAgent
                text: qsTr("AI agent assigned — unassign first")
                color: Theme.amber
                font.family: Theme.fontUi
                font.pixelSize: 9
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
        }
        Rectangle {
            id: unassign
            objectName: "unassign"
            visible: root.hasAgent
            implicitWidth: unassignText.implicitWidth + 18
            implicitHeight: 24
            radius: 7
            color: unassignMouse.containsMouse ? Theme.cardAlt : "transparent"
            border.width: 1
            border.color: Theme.amber
            Accessible.role: Accessible.Button
            Accessible.name: qsTr("Unassign") + " " + root.shownNumber

            Text {
                id: unassignText
                anchors.centerIn: parent
                text: qsTr("Unassign")
                color: Theme.amber
                font.family: Theme.fontUi
                font.pixelSize: 11
                font.bold: true
            }
            MouseArea {
                id: unassignMouse
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: dialer.unassignInbound(root.modelData.id)
            }
        }
        Rectangle {
            id: track
            objectName: "routingSwitch"
            implicitWidth: 40
            implicitHeight: 22
            radius: 11
            color: root.ringsHere ? Theme.green : Theme.cardAlt
            opacity: root.canToggle ? 1 : 0.4
            Accessible.role: Accessible.CheckBox
            Accessible.checkable: true
            Accessible.checked: root.ringsHere
            Accessible.name: qsTr("Rings this dialer") + " " + root.shownNumber

            Rectangle {
                objectName: "knob"
                x: root.ringsHere ? 21 : 3
                y: 3
                width: 16
                height: 16
                radius: 8
                color: "white"
                Behavior on x { NumberAnimation { duration: 150; easing.type: Easing.Linear } }
            }
            MouseArea {
                id: trackMouse
                anchors.fill: parent
                enabled: root.canToggle
                cursorShape: root.canToggle ? Qt.PointingHandCursor : Qt.ArrowCursor
                onClicked: dialer.setInbound(root.modelData.id, !root.ringsHere)
            }
        }
    }
}

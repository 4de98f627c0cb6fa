// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Layouts
import OrvixDialer
import "../kit/KeyActivation.js" as KeyActivation
import "../kit/PhoneFormat.js" as PhoneFormat

// One inbound number: its state glyph, the number (the business's own, never masked), the AI agent note
// with its Unassign button, and the routing switch. The switch never moves by itself: it shows
// `enabled` as the service holds it.
Item {
    id: root

    // An InboundNumber map {"id", "number", "enabled", "hasAgent", "error"}.
    required property var modelData
    // The row's place in the list.
    required property int index
    // The number rings this dialer.
    readonly property bool ringsHere: root.modelData.enabled === true
    readonly property bool hasAgent: root.modelData.hasAgent === true
    // Why the agent's last switch or unassign of this number did not go through; empty when none.
    readonly property string refusal: root.modelData.error ? String(root.modelData.error) : ""
    // The switch can be used: no AI agent holds the number.
    readonly property bool canToggle: !root.hasAgent
    // The business's own number: written as every page writes it, never masked.
    readonly property string shownNumber: PhoneFormat.display(root.modelData.number)
    readonly property alias track: track
    readonly property alias trackMouse: trackMouse
    readonly property alias unassignButton: unassign

    objectName: "inboundRow"
    // A refusal goes under the controls: they stay where the agent used them.
    implicitHeight: 38 + (refusalLine.visible ? refusalLine.implicitHeight + 6 : 0)
    height: root.implicitHeight

    function unassignNumber() {
        dialer.unassignInbound(root.modelData.id)
    }
    function toggleRouting() {
        if (root.canToggle)
            dialer.setInbound(root.modelData.id, !root.ringsHere)
    }
    // A control the keyboard reaches scrolls its row into the list's view.
    function _reveal(item) {
        if (item.activeFocus && root.ListView.view)
            root.ListView.view.positionViewAtIndex(root.index, ListView.Contain)
    }

    RowLayout {
        id: controls
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 38
        // Room for the switch's focus ring inside the list, which clips.
        anchors.rightMargin: 4
        spacing: 8

        Icon {
            name: "phone-fill"
            filled: true
            size: 14
            color: root.ringsHere ? Theme.green : Theme.textFaint
        }
        ColumnLayout {
            id: rowCol
            Layout.fillWidth: true
            spacing: 0

            ReadText {
                Layout.fillWidth: true
                text: root.shownNumber
                color: Theme.text
                font.family: "monospace"
                font.pixelSize: 13
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
            ReadText {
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
            activeFocusOnTab: unassign.visible
            Accessible.role: Accessible.Button
            Accessible.name: qsTr("Unassign") + " " + root.shownNumber
            Accessible.onPressAction: root.unassignNumber()
            Keys.onPressed: (event) => KeyActivation.press(event, root.unassignNumber)
            onActiveFocusChanged: root._reveal(unassign)

            FocusRing {
                shown: unassign.activeFocus
                innerRadius: 7
            }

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
                onClicked: root.unassignNumber()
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
            Accessible.onToggleAction: root.toggleRouting()
            Accessible.onPressAction: root.toggleRouting()
            // Held by an AI agent it cannot be switched, so the keyboard passes it by.
            activeFocusOnTab: root.canToggle
            Keys.onPressed: (event) => KeyActivation.press(event, root.toggleRouting)
            onActiveFocusChanged: root._reveal(track)

            FocusRing {
                shown: track.activeFocus
                innerRadius: 11
            }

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
                onClicked: root.toggleRouting()
            }
        }
    }

    // Said on the row the agent used, not only by the switch going back.
    Text {
        id: refusalLine
        objectName: "inboundRefusal"
        anchors.top: controls.bottom
        x: rowCol.x
        width: controls.width - rowCol.x
        visible: root.refusal !== ""
        text: root.refusal
        color: Theme.red
        font.family: Theme.fontUi
        font.pixelSize: 10
        wrapMode: Text.Wrap
        maximumLineCount: 3
        elide: Text.ElideRight
        textFormat: Text.PlainText
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Layouts
import OrvixDialer
import "InCallLogic.js" as Logic
import "../kit/KeyActivation.js" as KeyActivation

// How many other inbound calls wait while the agent is on this one; hovering or the keyboard's
// focus names them.
Rectangle {
    id: qb

    readonly property int count: typeof incoming !== "undefined" && incoming ? incoming.count : 0 // qmllint disable
    // The count with its word: one caller "waiting", more "in queue".
    readonly property string label: qb.count + (qb.count === 1 ? qsTr(" waiting") : qsTr(" in queue"))
    // The waiting callers, numbers masked for an agent who may not see them.
    readonly property string tooltipText: qsTr("Waiting: ") + Logic.queueEntries(
        typeof incoming !== "undefined" && incoming ? incoming.incomingCalls : [], // qmllint disable
        typeof dialerPerms !== "undefined" ? dialerPerms : null) // qmllint disable
    readonly property alias hovered: qbHover.containsMouse
    // From the keyboard the waiting callers show while the badge has the focus; Return, Enter
    // or Space hides and shows them again.
    property bool keyTipOpen: true

    objectName: "queueBadge"
    visible: qb.count > 0
    radius: 14
    color: "transparent"
    implicitHeight: 30
    implicitWidth: qbRow.implicitWidth + 22

    activeFocusOnTab: qb.visible
    Accessible.role: Accessible.Button
    Accessible.name: qb.label
    Accessible.description: qb.tooltipText
    Accessible.onPressAction: qb.keyTipOpen = !qb.keyTipOpen
    Keys.onPressed: (event) => KeyActivation.press(event, () => qb.keyTipOpen = !qb.keyTipOpen)
    onActiveFocusChanged: qb.keyTipOpen = true

    FocusRing {
        shown: qb.activeFocus
        innerRadius: qb.radius
    }

    // The tint and outline pulse; the words stay whole so that they keep reading.
    Rectangle {
        id: face
        objectName: "queueFace"
        anchors.fill: parent
        radius: qb.radius
        color: Qt.rgba(0.96, 0.62, 0.07, 0.16)
        border.width: 1
        border.color: Theme.amber

        SequentialAnimation on opacity {
            id: pulse
            // Pulses a few times when it shows or the count changes, then rests.
            running: qb.visible && qb.count > 0 && Theme.motionLive
            loops: Theme.loopsFor(1800)
            alwaysRunToEnd: true
            NumberAnimation { from: 1.0; to: 0.55; duration: 900 }
            NumberAnimation { from: 0.55; to: 1.0; duration: 900 }
            onRunningChanged: if (!pulse.running) face.opacity = 1
        }
    }

    RowLayout {
        id: qbRow
        anchors.centerIn: parent
        spacing: 6

        Icon {
            name: "phone-fill"
            filled: true
            size: 13
            color: Theme.amber
        }
        Text {
            objectName: "queueLabel"
            // As wide as its widest usual count: callers coming and going do not move the card.
            Layout.preferredWidth: Math.max(implicitWidth, Math.ceil(Math.max(
                labelMetrics.advanceWidth("1" + qsTr(" waiting")),
                labelMetrics.advanceWidth("88" + qsTr(" in queue")))))
            text: qb.label
            textFormat: Text.PlainText
            color: Theme.amber
            font.family: Theme.fontUi
            font.pixelSize: 11
            font.bold: true
        }
    }

    FontMetrics {
        id: labelMetrics
        font.family: Theme.fontUi
        font.pixelSize: 11
        font.bold: true
    }

    // Hover only: a click on the badge does nothing.
    MouseArea {
        id: qbHover
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.NoButton
    }

    PlainToolTip {
        objectName: "queueTip"
        visible: qbHover.containsMouse || (qb.activeFocus && qb.keyTipOpen)
        delay: 0
        text: qb.tooltipText
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer
import "CopilotCardLogic.js" as CopilotCardLogic
import "../kit/KeyActivation.js" as KeyActivation

// The Copilot card's agent pill: which agent coaches the next call, with a pulsing status dot.
Rectangle {
    id: root

    // "off", "unread", "ready" or "pick".
    property string pillState: "pick"
    // The chosen agent's name, shown when ready.
    property string agentName: ""
    // An agent is chosen in agent mode (the tooltip follows only this).
    property bool agentSet: false
    // The dot's pulse runs.
    property bool animate: false

    readonly property string label: root.pillState === "off" ? qsTr("Not enabled for your account")
        : root.pillState === "unread" ? qsTr("Features could not be read")
        : root.pillState === "ready" ? root.agentName + " · " + qsTr("ready") : qsTr("Pick an AI agent")
    readonly property alias halo: halo
    readonly property alias pulse: pulse
    // The tooltip, which names an agent cut short on the pill.
    readonly property alias tip: tip

    // Clicked: switch to AI agent mode.
    signal activated()

    // Room for the widest of its words, so the pill keeps its width (and, set at the card's
    // edge, its place) as the account's features are read or fail.
    implicitWidth: 8 + pillRow.spacing + Math.ceil(root._widest) + 26
    implicitHeight: 30
    radius: 15
    color: area.containsMouse ? Qt.rgba(1, 1, 1, 0.24) : Qt.rgba(1, 1, 1, 0.16)
    border.color: Qt.rgba(1, 1, 1, 0.26)
    border.width: 1
    Behavior on color {
        ColorAnimation { duration: Theme.durFast }
    }

    Accessible.role: Accessible.Button
    Accessible.name: root.label
    Accessible.description: tip.hint
    Accessible.onPressAction: root.activated()
    activeFocusOnTab: root.visible
    Keys.onPressed: (event) => KeyActivation.press(event, () => root.activated())

    FocusRing {
        shown: root.activeFocus
        innerRadius: root.radius
    }

    readonly property real _widest: Math.max(pillLabel.implicitWidth,
                                             labelMetrics.advanceWidth(qsTr("Not enabled for your account")),
                                             labelMetrics.advanceWidth(qsTr("Features could not be read")),
                                             labelMetrics.advanceWidth(qsTr("Pick an AI agent")),
                                             root.agentSet ? labelMetrics.advanceWidth(root.agentName + " · " + qsTr("ready")) : 0)
    FontMetrics {
        id: labelMetrics
        font: pillLabel.font
    }

    Row {
        id: pillRow
        anchors.centerIn: parent
        spacing: 8

        Item {
            width: 8
            height: 8
            anchors.verticalCenter: parent.verticalCenter

            Rectangle {
                id: halo
                objectName: "halo"
                anchors.fill: parent
                radius: 4
                color: dot.color
                opacity: 0
            }
            Rectangle {
                id: dot
                objectName: "pulseDot"
                anchors.fill: parent
                radius: 4
                color: CopilotCardLogic.pillDot(root.pillState)
                Behavior on color {
                    ColorAnimation { duration: Theme.dur }
                }
            }
        }
        Text {
            id: pillLabel
            objectName: "pillLabel"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, Math.max(0, root.width - 26 - 16))
            text: root.label
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: "white"
            font.family: Theme.fontUi
            font.pixelSize: 12
            font.weight: Font.DemiBold
        }
    }

    // Pulses for a few seconds, resting with the halo gone; a restart begins from the first step.
    ParallelAnimation {
        id: pulse
        running: root.animate
        loops: Theme.loopsFor(1400)
        NumberAnimation { target: halo; property: "scale"; from: 1; to: 3; duration: 1400; easing.type: Easing.OutCubic }
        NumberAnimation { target: halo; property: "opacity"; from: 0.55; to: 0; duration: 1400 }
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.activated()
    }

    PlainToolTip {
        id: tip
        objectName: "pillTip"
        readonly property string hint: root.agentSet ? qsTr("Change the agent under Call mode")
                                                      : qsTr("Switch to AI Agent mode and choose an agent")
        visible: area.containsMouse || root.activeFocus
        delay: 400
        // A name cut short on the pill reads whole here.
        text: pillLabel.truncated ? root.label + "\n" + tip.hint : tip.hint
    }
}

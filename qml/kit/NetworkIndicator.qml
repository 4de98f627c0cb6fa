// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import "NetworkLogic.js" as Logic
import "KeyActivation.js" as KeyActivation

// Four signal bars coloured by the link quality to the media bridge. A link turning poor or lost
// pulses a few times, a lost one is struck through; hovering or focus shows the verdict, a click
// or an activating key measures again.
Item {
    id: root

    // The link-quality probe; the context object when it exists.
    property var probe: typeof network !== "undefined" ? network : null

    readonly property string level: root.probe ? root.probe.level : "unknown"
    readonly property int bars: root.probe ? root.probe.bars : 0
    readonly property color tint: Theme[Logic.tint(root.level)]
    readonly property string tooltipText: Logic.tooltip(root.probe !== null,
        root.probe ? root.probe.label : "", root.probe ? root.probe.detail : "", qsTr("Connection"))
    // The pulse may run: a poor or lost link, seen, and the application in front.
    readonly property bool pulsing: Logic.pulses(root.level) && root.visible && Theme.motionLive

    // Measures again now, when there is a probe.
    function measure() {
        if (root.probe)
            root.probe.probeNow()
    }

    implicitWidth: 30
    implicitHeight: 28
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: qsTr("Connection quality")
    Accessible.description: root.tooltipText
    Accessible.onPressAction: root.measure()
    Keys.onPressed: event => KeyActivation.press(event, root.measure)

    onPulsingChanged: if (!root.pulsing) root.opacity = 1.0

    SequentialAnimation on opacity {
        id: pulse
        objectName: "pulse"
        // Read through the level too, so a change between poor and lost pulses again.
        running: root.pulsing && root.level !== ""
        loops: Theme.loopsFor(1400)
        alwaysRunToEnd: true
        NumberAnimation { to: 0.45; duration: 700; easing.type: Easing.InOutQuad }
        NumberAnimation { to: 1.0; duration: 700; easing.type: Easing.InOutQuad }
    }

    Row {
        id: barRow
        objectName: "bars"
        anchors.centerIn: parent
        spacing: 2

        Repeater {
            model: 4
            delegate: Rectangle {
                required property int index
                // A bar's parent is gone for a moment while the indicator is torn down.
                anchors.bottom: parent ? parent.bottom : undefined
                width: 3
                height: Logic.barHeight(index)
                radius: 1.5
                color: Logic.filled(index, root.bars)
                    ? root.tint : Qt.rgba(root.tint.r, root.tint.g, root.tint.b, 0.22)
                Behavior on color {
                    ColorAnimation { duration: 220 }
                }
            }
        }
    }

    Rectangle {
        id: slash
        objectName: "slash"
        anchors.centerIn: barRow
        visible: Logic.struck(root.level)
        width: 22
        height: 1.5
        radius: 1
        rotation: -45
        color: Theme.red
    }

    MouseArea {
        id: pointer
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.measure()
    }

    FocusRing {
        shown: root.activeFocus
        innerRadius: 6
    }

    PlainToolTip {
        objectName: "tooltip"
        visible: pointer.containsMouse || root.activeFocus
        delay: 250
        text: root.tooltipText
    }
}

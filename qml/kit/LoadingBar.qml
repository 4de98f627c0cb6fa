// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick

// An indeterminate progress bar: a tinted sliver sweeps left to right along a thin track while
// work runs. It keeps its height in a layout when idle.
Item {
    id: root

    // Shows the bar and runs the sweep.
    property bool running: false
    // Colour of the sliver; only its red, green and blue are used.
    property color tint: Theme.brand
    // Height of the bar in pixels.
    property int barHeight: 3

    // The sweep runs only while it can be seen and the application is in front.
    readonly property bool sweeping: root.running && root.visible
        && Qt.application.state === Qt.ApplicationActive // qmllint disable

    implicitHeight: root.barHeight
    height: root.barHeight
    opacity: root.running ? 1 : 0
    Behavior on opacity {
        NumberAnimation {
            duration: Theme.dur
            easing.type: Easing.BezierSpline
            easing.bezierCurve: Theme.easeCurve
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Qt.rgba(1, 1, 1, 0.05)
    }

    Item {
        anchors.fill: parent
        clip: true

        Rectangle {
            id: sliver
            x: -width
            width: root.width * 0.42
            height: root.height
            radius: height / 2
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0.0; color: "transparent" }
                GradientStop { position: 0.40; color: Qt.rgba(root.tint.r, root.tint.g, root.tint.b, 0.95) }
                GradientStop { position: 0.60; color: Qt.rgba(root.tint.r, root.tint.g, root.tint.b, 0.95) }
                GradientStop { position: 1.0; color: "transparent" }
            }

            NumberAnimation on x {
                id: sweep
                running: root.sweeping
                from: -sliver.width
                to: root.width
                duration: 1400
                loops: Animation.Infinite
                easing.type: Easing.BezierSpline
                easing.bezierCurve: Theme.easeCurve
            }
        }
    }

    // A new run starts afresh from the left.
    onRunningChanged: if (root.running) sliver.x = -sliver.width
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Shapes

// A soft radial highlight that follows the pointer over its host. It takes no button and no
// key, so the host keeps every press, click and its focus.
Item {
    id: root

    // Colour of the highlight; its alpha is not used.
    property color tint: Qt.rgba(1, 1, 1, 1)
    // Peak opacity of the highlight, at the pointer.
    property real strength: 0.18
    // Radius of the highlight in pixels.
    property real spotRadius: Math.max(root.width, root.height) * 0.85
    // Corner radius of the lit area, so light does not spill past rounded corners.
    property real cornerRadius: 0
    // When the pointer comes in, the highlight also pulses softly, once.
    property bool breathing: false
    // Centre of the highlight; follows the pointer once it has entered.
    property real cx: root.width / 2
    property real cy: root.height / 2
    // The pointer is over the item.
    property bool hovered: false

    readonly property bool pulsing: root.breathing && root.hovered && root.visible
        && Qt.application.state === Qt.ApplicationActive // qmllint disable

    // Fades the highlight in and out; the breathing cycle runs on the shape inside it.
    Item {
        id: fade
        anchors.fill: parent
        opacity: root.hovered ? root.strength : 0
        Behavior on opacity {
            NumberAnimation { duration: 220; easing.type: Easing.OutCubic }
        }

        Shape {
            id: shape
            anchors.fill: parent

            ShapePath {
                strokeWidth: -1
                strokeColor: "transparent"
                startX: root.cornerRadius
                startY: 0
                fillGradient: RadialGradient {
                    centerX: root.cx
                    centerY: root.cy
                    focalX: root.cx
                    focalY: root.cy
                    centerRadius: root.spotRadius
                    focalRadius: 0
                    GradientStop { position: 0.0; color: Qt.rgba(root.tint.r, root.tint.g, root.tint.b, 1.0) }
                    GradientStop { position: 0.55; color: Qt.rgba(root.tint.r, root.tint.g, root.tint.b, 0.35) }
                    GradientStop { position: 1.0; color: Qt.rgba(root.tint.r, root.tint.g, root.tint.b, 0) }
                }

                PathLine { x: root.width - root.cornerRadius; y: 0 }
                PathArc {
                    x: root.width; y: root.cornerRadius
                    radiusX: root.cornerRadius; radiusY: root.cornerRadius
                }
                PathLine { x: root.width; y: root.height - root.cornerRadius }
                PathArc {
                    x: root.width - root.cornerRadius; y: root.height
                    radiusX: root.cornerRadius; radiusY: root.cornerRadius
                }
                PathLine { x: root.cornerRadius; y: root.height }
                PathArc {
                    x: 0; y: root.height - root.cornerRadius
                    radiusX: root.cornerRadius; radiusY: root.cornerRadius
                }
                PathLine { x: 0; y: root.cornerRadius }
                PathArc {
                    x: root.cornerRadius; y: 0
                    radiusX: root.cornerRadius; radiusY: root.cornerRadius
                }
            }

            SequentialAnimation on opacity {
                id: breath
                running: root.pulsing
                loops: Theme.loopsFor(2200)
                NumberAnimation { from: 1.0; to: 0.65; duration: 1100; easing.type: Easing.InOutQuad }
                NumberAnimation { from: 0.65; to: 1.0; duration: 1100; easing.type: Easing.InOutQuad }
                onRunningChanged: if (!running) shape.opacity = 1.0
            }
        }
    }

    // Passive: a hover handler takes no press, so presses and clicks reach the host.
    HoverHandler {
        id: tracker
        onHoveredChanged: {
            if (tracker.hovered) {
                root.cx = tracker.point.position.x
                root.cy = tracker.point.position.y
            }
            root.hovered = tracker.hovered
        }
        onPointChanged: {
            if (tracker.hovered) {
                root.cx = tracker.point.position.x
                root.cy = tracker.point.position.y
            }
        }
    }
}

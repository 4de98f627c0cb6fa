// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick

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

    function _repaint() {
        if (root.hovered)
            shape.requestPaint()
    }

    onHoveredChanged: root._repaint()
    onCxChanged: root._repaint()
    onCyChanged: root._repaint()
    onTintChanged: root._repaint()
    onSpotRadiusChanged: root._repaint()
    onCornerRadiusChanged: root._repaint()

    // Fades the highlight in and out; the breathing cycle runs on the shape inside it.
    Item {
        id: fade
        anchors.fill: parent
        opacity: root.hovered ? root.strength : 0
        Behavior on opacity {
            NumberAnimation { duration: 220; easing.type: Easing.OutCubic }
        }

        // Painted on the CPU into an image, which both scene graphs draw alike; only a lit spot
        // is painted, and again only when it moves or changes.
        Canvas {
            id: shape
            anchors.fill: parent

            onPaint: {
                const ctx = shape.getContext("2d")
                ctx.reset()
                const t = root.tint
                const r = Math.max(0, Math.min(root.cornerRadius, shape.width / 2, shape.height / 2))
                const spot = ctx.createRadialGradient(root.cx, root.cy, 0, root.cx, root.cy,
                    Math.max(0.001, root.spotRadius))
                spot.addColorStop(0.0, Qt.rgba(t.r, t.g, t.b, 1.0))
                spot.addColorStop(0.55, Qt.rgba(t.r, t.g, t.b, 0.35))
                spot.addColorStop(1.0, Qt.rgba(t.r, t.g, t.b, 0))
                ctx.fillStyle = spot
                ctx.beginPath()
                ctx.roundedRect(0, 0, shape.width, shape.height, r, r)
                ctx.fill()
            }
            onWidthChanged: root._repaint()
            onHeightChanged: root._repaint()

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

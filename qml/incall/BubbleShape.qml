// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick

// A box whose four corners each take their own radius, filled with a colour or a top-to-bottom
// gradient and outlined inside its bounds. Rectangle in this Qt has one radius for all corners:
// each quarter of the box shows the matching quarter of a whole-box Rectangle with that corner's
// radius, so both scene graphs draw it natively.
Item {
    id: root

    property real topLeftRadius: 0
    property real topRightRadius: 0
    property real bottomRightRadius: 0
    property real bottomLeftRadius: 0
    // Fill while `gradientTop` is transparent; otherwise the gradient fills.
    property color fillColor: "transparent"
    // Top and bottom colours of the vertical gradient fill.
    property color gradientTop: "transparent"
    property color gradientBottom: "transparent"
    property color strokeColor: "transparent"
    // Outline width, drawn inside the box; 0 draws none.
    property real strokeWidth: 0

    readonly property bool _gradient: root.gradientTop.a > 0 || root.gradientBottom.a > 0
    // Where the quarters meet. The quarters are drawn in a layer of their own, so its origin is
    // a whole device pixel; a multiple of four then is one too at every scale in quarter steps.
    // Clips meeting mid-pixel overlap or part by a device pixel: a line through the bubble.
    readonly property real _midX: Math.round(root.width / 8) * 4
    readonly property real _midY: Math.round(root.height / 8) * 4

    // One gradient fills both ways (a plain fill is a gradient of one colour): a gradient
    // swapped for a colour after creation draws nothing in this Qt.
    Gradient {
        id: wash
        GradientStop { position: 0; color: root._gradient ? root.gradientTop : root.fillColor }
        GradientStop { position: 1; color: root._gradient ? root.gradientBottom : root.fillColor }
    }

    // Corner radii in quarter order: top-left, top-right, bottom-right, bottom-left.
    readonly property var _radii: [root.topLeftRadius, root.topRightRadius, root.bottomRightRadius,
        root.bottomLeftRadius]

    Item {
        anchors.fill: parent
        // The software renderer clips on whole pixels and draws no line; its layers would blur.
        layer.enabled: root.GraphicsInfo.api !== GraphicsInfo.Software
        layer.smooth: true

        Repeater {
            model: 4
            delegate: Item {
                id: quarter

                required property int index
                readonly property bool atRight: quarter.index === 1 || quarter.index === 2
                readonly property bool atBottom: quarter.index >= 2
                readonly property real radius: root._radii[quarter.index]

                x: quarter.atRight ? root._midX : 0
                y: quarter.atBottom ? root._midY : 0
                width: quarter.atRight ? root.width - root._midX : root._midX
                height: quarter.atBottom ? root.height - root._midY : root._midY
                clip: true

                Rectangle {
                    x: -quarter.x
                    y: -quarter.y
                    width: root.width
                    height: root.height
                    radius: quarter.radius
                    antialiasing: true
                    gradient: wash
                }
                // The outline lies over the fill, as a stroke would.
                Rectangle {
                    x: -quarter.x
                    y: -quarter.y
                    width: root.width
                    height: root.height
                    radius: quarter.radius
                    antialiasing: true
                    visible: root.strokeWidth > 0 && root.strokeColor.a > 0
                    color: "transparent"
                    border.width: root.strokeWidth
                    border.color: root.strokeColor
                }
            }
        }
    }
}

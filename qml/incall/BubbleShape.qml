// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Shapes

// A box whose four corners each take their own radius, filled with a colour or a top-to-bottom
// gradient and outlined inside its bounds. Rectangle in this Qt has one radius for all corners.
Shape {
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
    // Smooth edges through a multisampled layer (the software renderer smooths by itself).
    property bool antialiased: true

    readonly property bool _gradient: root.gradientTop.a > 0 || root.gradientBottom.a > 0
    readonly property real _in: root.strokeWidth > 0 ? root.strokeWidth / 2 : 0
    readonly property real _l: root._in
    readonly property real _t: root._in
    readonly property real _r: Math.max(root._l, root.width - root._in)
    readonly property real _b: Math.max(root._t, root.height - root._in)
    readonly property real _max: Math.max(0, Math.min(root._r - root._l, root._b - root._t) / 2)
    readonly property real _tl: root._radius(root.topLeftRadius)
    readonly property real _tr: root._radius(root.topRightRadius)
    readonly property real _br: root._radius(root.bottomRightRadius)
    readonly property real _bl: root._radius(root.bottomLeftRadius)

    function _radius(r) { return Math.max(0, Math.min(r - root._in, root._max)) }

    layer.enabled: root.antialiased && root.visible && GraphicsInfo.api !== GraphicsInfo.Software
    layer.samples: 4

    ShapePath {
        // One gradient fills both ways (a plain fill is a gradient of one colour): a gradient
        // assigned after creation is not picked up by the path in this Qt.
        fillGradient: LinearGradient {
            x1: 0
            y1: 0
            x2: 0
            y2: root.height
            GradientStop { position: 0; color: root._gradient ? root.gradientTop : root.fillColor }
            GradientStop { position: 1; color: root._gradient ? root.gradientBottom : root.fillColor }
        }
        strokeColor: root.strokeWidth > 0 ? root.strokeColor : "transparent"
        strokeWidth: root.strokeWidth > 0 ? root.strokeWidth : -1
        joinStyle: ShapePath.RoundJoin

        startX: root._l + root._tl
        startY: root._t
        PathLine { x: root._r - root._tr; y: root._t }
        PathArc { x: root._r; y: root._t + root._tr; radiusX: root._tr; radiusY: root._tr }
        PathLine { x: root._r; y: root._b - root._br }
        PathArc { x: root._r - root._br; y: root._b; radiusX: root._br; radiusY: root._br }
        PathLine { x: root._l + root._bl; y: root._b }
        PathArc { x: root._l; y: root._b - root._bl; radiusX: root._bl; radiusY: root._bl }
        PathLine { x: root._l; y: root._t + root._tl }
        PathArc { x: root._l + root._tl; y: root._t; radiusX: root._tl; radiusY: root._tl }
    }
}

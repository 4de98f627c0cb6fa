// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Shapes
import "IconGlyphs.js" as IconGlyphs

// One tintable glyph of the set, drawn at any size. An unknown name draws nothing but keeps
// the item's size, so a glyph the data names and the set lacks leaves an empty slot.
Item {
    id: root

    // The glyph's name.
    property string name: ""
    // Edge length of the drawn glyph in pixels.
    property real size: 22
    // Stroke colour of a line glyph, fill colour of a solid one.
    property color color: Theme.text
    // Stroke width in view-box units, scaled with the glyph.
    property real strokeWidth: 2
    // Fill the outline instead of stroking it (for the solid glyphs).
    property bool filled: false

    // The glyph table, name → SVG path in a 24 × 24 box.
    readonly property var _d: IconGlyphs.paths

    implicitWidth: size
    implicitHeight: size

    // Multisampling gives the triangulated shape its smooth edges; the software renderer
    // antialiases by itself and draws no multisampled layer.
    layer.enabled: shape.path.length > 0 && GraphicsInfo.api !== GraphicsInfo.Software
    layer.samples: 4

    Shape {
        id: shape

        readonly property string path: IconGlyphs.path(root.name)

        width: 24
        height: 24
        anchors.centerIn: parent
        // Scales about its centre, so the glyph stays centred in a larger cell.
        scale: root.size / 24
        visible: path.length > 0
        ShapePath {
            strokeColor: root.filled ? "transparent" : root.color
            strokeWidth: root.filled ? 0 : root.strokeWidth
            fillColor: root.filled ? root.color : "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            fillRule: ShapePath.WindingFill
            PathSvg { path: shape.path }
        }
    }
}

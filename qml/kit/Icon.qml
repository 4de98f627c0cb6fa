// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import "IconGlyphs.js" as IconGlyphs
import "SvgData.js" as SvgData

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

    implicitWidth: size
    implicitHeight: size

    // An image of the glyph's SVG at the drawn size: both scene graphs draw it alike, and equal
    // icons share one decoded pixmap.
    Image {
        id: glyph
        objectName: "glyph"

        readonly property string path: IconGlyphs.path(root.name)

        width: root.size
        height: root.size
        anchors.centerIn: parent
        visible: glyph.path.length > 0
        sourceSize.width: Math.max(1, Math.ceil(root.size * Screen.devicePixelRatio))
        sourceSize.height: Math.max(1, Math.ceil(root.size * Screen.devicePixelRatio))
        source: glyph.path.length > 0
            ? SvgData.glyph(glyph.path, root.color, root.strokeWidth, root.filled) : ""
    }
}

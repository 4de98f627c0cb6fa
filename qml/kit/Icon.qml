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

    readonly property string _path: IconGlyphs.path(root.name)
    // The glyph's SVG in its current colour and shape.
    readonly property string _wanted: root._path.length > 0
        ? SvgData.glyph(root._path, root.color, root.strokeWidth, root.filled) : ""
    // The SVG drawn: the wanted one once it has decoded. An image from a data URL decodes
    // asynchronously, so a new colour (a hover, a fade, a theme switch) would otherwise blank the
    // glyph for a frame or more.
    property string _shown: ""

    // With nothing drawn yet, or nothing to draw, there is no glyph to keep.
    on_WantedChanged: {
        if (root._shown === "" || root._wanted === "")
            root._shown = root._wanted
    }
    Component.onCompleted: root._shown = root._wanted

    // An image of the glyph's SVG at the drawn size: both scene graphs draw it alike, and equal
    // icons share one decoded pixmap.
    Image {
        id: glyph
        objectName: "glyph"

        width: root.size
        height: root.size
        anchors.centerIn: parent
        visible: root._path.length > 0
        sourceSize.width: Math.max(1, Math.ceil(root.size * Screen.devicePixelRatio))
        sourceSize.height: Math.max(1, Math.ceil(root.size * Screen.devicePixelRatio))
        source: root._shown
    }
    // Decodes the wanted colour out of sight; the drawn image takes it from the cache once ready.
    Image {
        visible: false
        sourceSize: glyph.sourceSize
        source: root._wanted
        onStatusChanged: {
            if (status !== Image.Loading)
                root._shown = root._wanted
        }
    }
}

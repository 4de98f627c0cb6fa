// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer
import "../kit/SvgData.js" as SvgData

// The window's backdrop: a vertical wash and two soft brand glows, stronger in the dark.
Item {
    id: root

    readonly property real glow: Theme.dark ? 1.0 : 0.35
    readonly property real span: Math.max(root.width, root.height)

    // The glows reach past the edges.
    clip: true

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.bgTop }
            GradientStop { position: 1; color: Theme.bg }
        }
    }
    Repeater {
        model: [
            { "x": 0.88, "y": -0.05, "r": 0.75, "a": [0.16, 0.04] },
            { "x": 0.12, "y": 1.05, "r": 0.6, "a": [0.10, 0.02] }
        ]
        // A small image of the round glow stretched to its radius: a soft gradient needs few
        // pixels, and resizing the window only moves and scales it.
        delegate: Image {
            required property var modelData

            readonly property real radius: modelData.r * root.span

            x: modelData.x * root.width - radius
            y: modelData.y * root.height - radius
            width: 2 * radius
            height: 2 * radius
            smooth: true
            sourceSize.width: 128
            sourceSize.height: 128
            source: SvgData.glow(Theme.brand,
                [[0, modelData.a[0] * root.glow], [0.5, modelData.a[1] * root.glow], [1, 0]])
        }
    }
}

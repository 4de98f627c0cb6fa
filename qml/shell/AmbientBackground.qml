// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Shapes
import OrvixDialer

// The window's backdrop: a vertical wash and two soft brand glows, stronger in the dark.
Item {
    id: root

    readonly property real glow: Theme.dark ? 1.0 : 0.35
    readonly property real span: Math.max(root.width, root.height)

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
        delegate: Shape {
            required property var modelData

            anchors.fill: parent
            ShapePath {
                strokeWidth: -1
                fillGradient: RadialGradient {
                    centerX: modelData.x * root.width
                    centerY: modelData.y * root.height
                    focalX: centerX
                    focalY: centerY
                    centerRadius: modelData.r * root.span
                    focalRadius: 0
                    GradientStop { position: 0; color: Qt.rgba(Theme.brand.r, Theme.brand.g, Theme.brand.b, modelData.a[0] * root.glow) }
                    GradientStop { position: 0.5; color: Qt.rgba(Theme.brand.r, Theme.brand.g, Theme.brand.b, modelData.a[1] * root.glow) }
                    GradientStop { position: 1; color: "transparent" }
                }
                startX: 0; startY: 0
                PathLine { x: root.width; y: 0 }
                PathLine { x: root.width; y: root.height }
                PathLine { x: 0; y: root.height }
                PathLine { x: 0; y: 0 }
            }
        }
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer
import "../../qml/kit/IconGlyphs.js" as IconGlyphs

// The whole icon set with its names; states show it large, thin and in the accent.
Item {
    id: root

    property real glyphSize: 22
    property real glyphStroke: 2
    property color glyphColor: Theme.text

    property var shotWidths: [560, 360]

    implicitWidth: 560
    implicitHeight: grid.implicitHeight + 32

    Rectangle {
        anchors.fill: parent
        color: Theme.bg
    }

    Flow {
        id: grid
        x: 16
        y: 16
        width: root.width - 32
        spacing: 6
        Repeater {
            model: Object.keys(IconGlyphs.paths)
            delegate: Column {
                required property string modelData
                width: 80
                spacing: 2
                Icon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: parent.modelData
                    size: root.glyphSize
                    strokeWidth: root.glyphStroke
                    color: root.glyphColor
                    filled: IconGlyphs.solid.indexOf(parent.modelData) >= 0
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: parent.modelData
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.textDim
                    font.family: Theme.fontUi
                    font.pixelSize: 10
                }
            }
        }
    }

    states: [
        State {
            name: "large"
            PropertyChanges { target: root; glyphSize: 44 }
        },
        State {
            name: "thin"
            PropertyChanges { target: root; glyphStroke: 1.8; glyphSize: 14 }
        },
        State {
            name: "accent"
            PropertyChanges { target: root; glyphColor: Theme.brandLight }
        }
    ]
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// Every colour token as a swatch on the page background, then the radii and the two fonts.
Item {
    id: root

    readonly property var colourTokens: ["bg", "bgTop", "surface", "surfaceHi", "surfaceDeep",
        "surfacePanel", "surfaceHover", "surfaceSubtle", "card", "cardInput", "cardAlt", "border",
        "borderHard", "borderSoft", "borderHover", "buttonBorder", "buttonBorderHi", "buttonGloss",
        "text", "textDim", "textFaint", "brand", "brandDark", "brandLight", "brandSoft", "brandGlow",
        "green", "greenDark", "red", "amber", "panel", "authInk", "authOn", "authLabel", "authField",
        "authFieldLine", "authPlaceholder", "authStrong", "authLink", "authErrorLine",
        "authErrorText", "pitchBg", "pitchCaption", "pitchIconBg"]

    implicitWidth: 640
    implicitHeight: column.implicitHeight + 2 * Theme.pagePadV

    Rectangle {
        anchors.fill: parent
        color: Theme.bg
    }

    Column {
        id: column
        x: Theme.pagePadH
        y: Theme.pagePadV
        width: root.width - 2 * Theme.pagePadH
        spacing: 16

        Flow {
            width: parent.width
            spacing: 8
            Repeater {
                model: root.colourTokens
                delegate: Column {
                    required property string modelData
                    width: 88
                    spacing: 4
                    Rectangle {
                        width: 88
                        height: 40
                        radius: 8
                        color: Theme[parent.modelData]
                        border.width: 1
                        border.color: Theme.border
                    }
                    Text {
                        width: 88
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

        Row {
            spacing: 12
            Repeater {
                model: ["radius", "radiusLg", "radiusXl"]
                delegate: Rectangle {
                    required property string modelData
                    width: 72
                    height: 48
                    radius: Theme[modelData]
                    color: Theme.card
                    border.width: 1
                    border.color: Theme.borderHard
                    Text {
                        anchors.centerIn: parent
                        text: parent.modelData
                        textFormat: Text.PlainText
                        color: Theme.text
                        font.family: Theme.fontUi
                        font.pixelSize: 10
                    }
                }
            }
        }

        Text {
            text: "Inter — The quick brown fox dials 0800 123 456"
            textFormat: Text.PlainText
            color: Theme.text
            font.family: Theme.fontUi
            font.pixelSize: 15
        }
        Text {
            text: "DejaVu Sans Mono — +91 98000 00001  00:42"
            textFormat: Text.PlainText
            color: Theme.text
            font.family: Theme.fontMono
            font.pixelSize: 13
        }
    }
}

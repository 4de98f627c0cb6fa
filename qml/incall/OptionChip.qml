// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer
import "../kit/KeyActivation.js" as KeyActivation

// A tappable chip. It stores nothing itself: its user reacts to `picked` and decides what
// `selected` means.
Rectangle {
    id: chipRoot

    // The chip's label, plain text.
    property string text: ""
    property bool selected: false
    property color accent: Theme.brand

    signal picked()

    implicitWidth: chipTxt.implicitWidth + 26
    implicitHeight: 32
    radius: 8
    color: chipRoot.selected ? chipRoot.accent : chipArea.containsMouse ? Theme.surfaceHover : Theme.cardInput
    border.width: 1
    border.color: chipRoot.selected ? chipRoot.accent : chipArea.containsMouse ? Theme.borderHover : Theme.borderHard
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: chipRoot.text
    Accessible.onPressAction: chipRoot.picked()
    Keys.onPressed: (event) => KeyActivation.press(event, () => chipRoot.picked())

    Behavior on color {
        ColorAnimation { duration: Theme.durFast }
    }

    Text {
        id: chipTxt
        anchors.centerIn: parent
        width: Math.min(implicitWidth, chipRoot.width - 16)
        text: chipRoot.text
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: chipRoot.selected ? "white" : Theme.textDim
        font.family: Theme.fontUi
        font.pixelSize: 12
        font.bold: chipRoot.selected
    }
    MouseArea {
        id: chipArea
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: chipRoot.picked()
    }
    FocusRing {
        shown: chipRoot.activeFocus
        innerRadius: chipRoot.radius
    }
}

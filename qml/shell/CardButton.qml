// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls
import OrvixDialer
import "../kit/KeyActivation.js" as KeyActivation

// The plain button of a body card: a bold label on the input fill, with the kit's focus ring.
Button {
    id: root

    // The label, which is also the name a screen reader gives the button.
    property string label: ""

    anchors.fill: parent
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.name: root.label
    Keys.onPressed: (event) => KeyActivation.press(event, () => root.clicked())
    contentItem: Text {
        text: root.label
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: Theme.text
        font.family: Theme.fontUi
        font.pixelSize: 13
        font.bold: true
    }
    background: Rectangle {
        radius: Theme.radius
        color: root.hovered ? Theme.surfaceHover : Theme.cardInput
        border.width: 1
        border.color: Theme.buttonBorder
        FocusRing {
            shown: root.visualFocus
            innerRadius: Theme.radius
        }
    }
}

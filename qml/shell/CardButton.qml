// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls
import OrvixDialer
import "../kit/KeyActivation.js" as KeyActivation
import "../kit/FocusReturn.js" as FocusReturn

// The plain button of a body card: a bold label on the input fill, with the kit's focus ring.
Button {
    id: root

    // The label, which is also the name a screen reader gives the button.
    property string label: ""
    // What it asked for is on its way: it stays in place and keeps the keyboard (a disabled
    // button would lose it), but a press does nothing until the answer.
    property bool busy: false
    // The label while busy; also the description a screen reader gives then.
    property string busyLabel: ""

    // Pressed while not busy.
    signal activated()

    anchors.fill: parent
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.name: root.label
    Accessible.description: root.busy ? root.busyLabel : ""
    onClicked: if (!root.busy) root.activated()
    Keys.onPressed: (event) => KeyActivation.press(event, () => root.clicked())
    // However the card goes, the keyboard does not stay on the hidden button.
    onVisibleChanged: if (!root.visible) FocusReturn.handOn(root) // qmllint disable
    contentItem: Text {
        text: root.busy && root.busyLabel !== "" ? root.busyLabel : root.label
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        color: root.busy ? Theme.textDim : Theme.text
        font.family: Theme.fontUi
        font.pixelSize: 13
        font.bold: true
    }
    background: Rectangle {
        radius: Theme.radius
        color: root.hovered && !root.busy ? Theme.surfaceHover : Theme.cardInput
        border.width: 1
        border.color: Theme.buttonBorder
        FocusRing {
            shown: root.visualFocus
            innerRadius: Theme.radius
        }
    }
}

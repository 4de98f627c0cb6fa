// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import OrvixDialer

// A flat link between the report pages: a label with a chevron after it, or before it when it
// leads back. Return, Enter and Space all follow it.
AbstractButton {
    id: root

    // The link leads back: the chevron points left and stands first.
    property bool back: false

    implicitWidth: row.implicitWidth + 24
    implicitHeight: 34
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Link
    Accessible.name: root.text
    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()

    background: Rectangle {
        radius: 9
        color: root.hovered ? Theme.card : "transparent"
        border.width: 1
        border.color: Theme.borderHard
        FocusRing {
            shown: root.visualFocus
            innerRadius: 9
        }
    }
    contentItem: Item {
        RowLayout {
            id: row
            anchors.centerIn: parent
            spacing: 6
            layoutDirection: root.back ? Qt.RightToLeft : Qt.LeftToRight

            Text {
                text: root.text
                textFormat: Text.PlainText
                color: root.hovered ? Theme.text : Theme.textDim
                font.family: Theme.fontUi
                font.pixelSize: 12
                font.bold: true
            }
            Icon {
                name: root.back ? "chevron-left" : "chevron-right"
                size: 14
                color: root.hovered ? Theme.text : Theme.textDim
            }
        }
    }
    HoverHandler { cursorShape: Qt.PointingHandCursor }
}

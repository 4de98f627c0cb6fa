// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Layouts
import OrvixDialer

// A titled card of the settings sheet. Whatever is declared inside it lands in its body column,
// in order; the card keeps its natural height so it never shows an empty bottom.
Rectangle {
    id: root

    // The heading.
    property string title: ""
    // The Icon glyph before the heading.
    property string icon: ""
    // The body column's children.
    default property alias body: bodyColumn.data

    Layout.fillWidth: true
    Layout.preferredWidth: 0
    Layout.alignment: Qt.AlignTop
    implicitHeight: inner.implicitHeight + 28
    radius: 12
    color: Theme.card
    border.width: 1
    border.color: Theme.border

    ColumnLayout {
        id: inner
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 14
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            Icon {
                name: root.icon
                size: 16
                color: Theme.textDim
            }
            ReadText {
                Layout.fillWidth: true
                text: root.title
                color: Theme.text
                font.family: Theme.fontUi
                font.pixelSize: 13
                font.bold: true
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
        }

        ColumnLayout {
            id: bodyColumn
            Layout.fillWidth: true
            spacing: 12
        }
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Layouts

// A headline figure: a tinted icon badge and an upper-case caption, the figure beneath and an
// optional grey sub-line. The user sets its width.
Rectangle {
    id: root

    // The caption, e.g. "TOTAL CALLS".
    property string label: ""
    // The figure, already formatted by the caller.
    property string value: "0"
    // The optional sub-line; empty hides it.
    property string sub: ""
    // The badge glyph's Icon name.
    property string icon: "phone"
    // The badge's glyph colour and the hue of its tint.
    property color accent: Theme.brandLight

    implicitHeight: column.implicitHeight + 28
    radius: Theme.radiusLg
    // Read as one figure: the caption with its value, the sub-line as its description.
    Accessible.role: Accessible.StaticText
    Accessible.name: root.label + ": " + root.value
    Accessible.description: root.sub
    color: Theme.surface
    border.width: 1
    border.color: Theme.border

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        // From the top: tiles stretched to a row's tallest keep their headings level.
        anchors.top: parent.top
        anchors.topMargin: 14
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            Rectangle {
                implicitWidth: 28
                implicitHeight: 28
                radius: 9
                color: Qt.rgba(root.accent.r, root.accent.g, root.accent.b, 0.15)
                Icon {
                    anchors.centerIn: parent
                    name: root.icon
                    size: 15
                    color: root.accent
                }
            }
            Text {
                Layout.fillWidth: true
                text: root.label
                textFormat: Text.PlainText
                color: Theme.textDim
                elide: Text.ElideRight
                font.family: Theme.fontUi
                font.pixelSize: 11
                font.bold: true
                font.letterSpacing: 0.6
            }
        }
        Text {
            objectName: "value"
            text: root.value
            textFormat: Text.PlainText
            color: Theme.text
            font.family: Theme.fontUi
            font.pixelSize: 28
            font.weight: Font.DemiBold
        }
        Text {
            objectName: "sub"
            Layout.fillWidth: true
            visible: root.sub !== ""
            text: root.sub
            textFormat: Text.PlainText
            color: Theme.textFaint
            elide: Text.ElideRight
            font.family: Theme.fontUi
            font.pixelSize: 11
        }
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Layouts
import OrvixDialer

// One account detail: glyph, label and the value on the right; hidden while the value is empty.
Item {
    id: root

    property string iconName: ""
    property string label: ""
    // Shown as it stands; the page masks phone numbers before they get here.
    property string value: ""

    visible: root.value.length > 0
    implicitHeight: 42
    Layout.fillWidth: true
    Layout.preferredHeight: root.visible ? 42 : 0

    Accessible.role: Accessible.StaticText
    Accessible.name: root.label + ": " + root.value

    RowLayout {
        anchors.fill: parent
        spacing: 12

        Icon {
            Layout.alignment: Qt.AlignVCenter
            size: 16
            name: root.iconName
            color: Theme.textDim
        }
        Text {
            Layout.preferredWidth: 90
            Layout.alignment: Qt.AlignVCenter
            text: root.label
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.textDim
            font.family: Theme.fontUi
            font.pixelSize: 13
        }
        Text {
            objectName: "detailValue"
            Layout.fillWidth: true
            Layout.preferredWidth: 0
            Layout.alignment: Qt.AlignVCenter
            text: root.value
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignRight
            elide: Text.ElideRight
            maximumLineCount: 1
            color: Theme.text
            font.family: Theme.fontUi
            font.pixelSize: 13
        }
    }
}

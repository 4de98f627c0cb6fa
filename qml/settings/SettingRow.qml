// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Layouts
import OrvixDialer

// One setting: a wrapped description on the left and its control on the right, centred against
// the description however many lines it takes. The control is declared inside the row.
RowLayout {
    id: root

    // What the setting does.
    property string description: ""

    Layout.fillWidth: true
    spacing: 12

    ReadText {
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignVCenter
        text: root.description
        color: Theme.textFaint
        font.family: Theme.fontUi
        font.pixelSize: 11
        wrapMode: Text.WordWrap
        textFormat: Text.PlainText
    }
}

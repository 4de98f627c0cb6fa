// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// The call's outcome from the account's catalogue. Stands in until it is built.
Item {
    id: root

    objectName: "dispositionPicker"
    implicitWidth: label.implicitWidth + 24
    implicitHeight: label.implicitHeight + 24

    Text {
        id: label
        anchors.centerIn: parent
        text: qsTr("Disposition")
        color: Theme.textFaint
        font.family: Theme.fontUi
        font.pixelSize: 12
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls.Basic
import OrvixDialer

// The square refresh button in the header of the summary and transfers pages.
AbstractButton {
    id: root

    implicitWidth: 34
    implicitHeight: 34
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.name: qsTr("Refresh")

    background: Rectangle {
        radius: 9
        color: root.hovered ? Theme.card : "transparent"
        border.width: 1
        border.color: root.visualFocus ? Theme.brand : Theme.borderHard
    }
    contentItem: Item {
        Icon {
            anchors.centerIn: parent
            name: "refresh"
            size: 16
            color: root.hovered ? Theme.text : Theme.textDim
        }
    }
}

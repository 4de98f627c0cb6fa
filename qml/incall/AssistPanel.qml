// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// The call-assist panel: playbook, battle cards and answers. Stands in until it is built.
Rectangle {
    id: root

    objectName: "assistPanel"
    implicitHeight: label.implicitHeight + 24
    radius: Theme.radiusXl
    color: Theme.surfacePanel
    border.width: 1
    border.color: Theme.borderSoft
    clip: true

    Text {
        id: label
        anchors.centerIn: parent
        text: qsTr("Call assist")
        color: Theme.textFaint
        font.family: Theme.fontUi
        font.pixelSize: 12
    }
}

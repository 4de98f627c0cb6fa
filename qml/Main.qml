// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls

ApplicationWindow {
    id: root

    width: 1100
    height: 720
    visible: true
    title: qsTr("Orvix Dialer")

    Label {
        anchors.centerIn: parent
        text: qsTr("Orvix Dialer")
        font.pixelSize: 28
    }
}

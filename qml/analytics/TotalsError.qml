// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Layouts
import OrvixDialer

// The failure of the last analytics load, with a retry. Hidden while there is none.
Rectangle {
    id: root

    // The service's failure text; empty hides the strip.
    property string message: ""

    // The agent asked to load again.
    signal retry()

    visible: root.message !== ""
    implicitHeight: Math.max(40, row.implicitHeight + 12)
    radius: Theme.radius
    color: Qt.rgba(0.898, 0.282, 0.302, 0.12)
    border.width: 1
    border.color: Qt.rgba(0.898, 0.282, 0.302, 0.4)

    Accessible.role: Accessible.AlertMessage
    Accessible.name: root.message

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 6
        spacing: 8

        Icon {
            name: "x"
            size: 14
            color: Theme.red
        }
        Text {
            objectName: "errorText"
            Layout.fillWidth: true
            text: root.message
            textFormat: Text.PlainText
            color: Theme.red
            font.family: Theme.fontUi
            font.pixelSize: 12
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
        }
        ActionButton {
            objectName: "retryButton"
            label: qsTr("Try again")
            iconName: "refresh"
            onClicked: root.retry()
        }
    }
}

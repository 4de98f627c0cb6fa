// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Layouts
import OrvixDialer

// Above a list that is shown short: the backend's calls could not all be read, so the rows below
// are not the whole history. Retry asks for the list again.
Rectangle {
    id: root

    // Why the backend's calls could not be read (a service's text; shown as plain text).
    property string error: ""

    signal retry()

    implicitHeight: row.implicitHeight + 16
    radius: 10
    color: Qt.rgba(Theme.amber.r, Theme.amber.g, Theme.amber.b, 0.10)
    border.color: Theme.amber
    border.width: 1

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 8
        anchors.leftMargin: 10
        spacing: 8

        Text {
            id: message
            objectName: "shortListText"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: qsTr("Couldn't load calls from the server. This list may be incomplete.")
            color: Theme.text
            font.family: Theme.fontUi
            font.pixelSize: 12
            // Read out when it appears; the service's own text is its description.
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
            Accessible.description: root.error
        }
        ActionButton {
            id: retryButton
            objectName: "shortListRetry"
            Layout.alignment: Qt.AlignVCenter
            label: qsTr("Retry")
            iconName: "refresh"
            hint: qsTr("Load the calls from the server again")
            onClicked: root.retry()
        }
    }
}

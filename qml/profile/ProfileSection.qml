// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Layouts
import OrvixDialer

// A captioned card of the profile page; children go into its column under the caption.
Rectangle {
    id: root

    // The caption, upper case.
    property string caption: ""
    // Extra room under the caption.
    property int captionGap: 0
    default property alias content: body.data
    property alias spacing: body.spacing

    implicitHeight: body.implicitHeight + 28
    radius: Theme.radiusLg
    color: Theme.surface
    border.width: 1
    border.color: Theme.border

    ColumnLayout {
        id: body
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16

        ReadText {
            Layout.bottomMargin: root.captionGap
            text: root.caption
            textFormat: Text.PlainText
            color: Theme.textFaint
            font.family: Theme.fontUi
            font.pixelSize: 10
            font.bold: true
            font.letterSpacing: 1.2
        }
    }
}

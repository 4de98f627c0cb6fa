// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer
import "ShellLogic.js" as ShellLogic

// A centred card of the body saying why the agent cannot dial: an icon disc, a title, a message
// and one button (the card's default content). Narrower than its own width only when the body is.
Rectangle {
    id: root

    // The card's width where the body has room.
    property real ownWidth: 380
    // The disc's tint and the icon.
    property color tint: Theme.red
    property real innerTopAlpha: 0.14
    property real innerBottomAlpha: 0.14
    property real innerBorderAlpha: 0.35
    property string iconName: "key"
    property real iconSize: 26
    property color iconColor: Theme.red
    property string title: ""
    property string message: ""
    // The button sits in a 160 × 40 slot.
    default property alias buttonContent: buttonSlot.data

    anchors.centerIn: parent
    width: ShellLogic.cardWidth(root.ownWidth, parent ? parent.width : root.ownWidth, 12)
    height: column.implicitHeight + 44
    radius: Theme.radiusXl
    color: Theme.surface
    border.width: 1
    border.color: Theme.border

    // Takes every click that misses the button, so nothing beneath reacts.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
    }

    Column {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top }
        anchors { leftMargin: 28; rightMargin: 28; topMargin: 22 }
        spacing: 14

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 84
            height: 84

            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: Qt.rgba(root.tint.r, root.tint.g, root.tint.b, 0.10)
            }
            Rectangle {
                anchors.centerIn: parent
                width: 64
                height: 64
                radius: 32
                border.width: 1
                border.color: Qt.rgba(root.tint.r, root.tint.g, root.tint.b, root.innerBorderAlpha)
                gradient: Gradient {
                    GradientStop { position: 0; color: Qt.rgba(root.tint.r, root.tint.g, root.tint.b, root.innerTopAlpha) }
                    GradientStop { position: 1; color: Qt.rgba(root.tint.r, root.tint.g, root.tint.b, root.innerBottomAlpha) }
                }

                Icon {
                    anchors.centerIn: parent
                    name: root.iconName
                    size: root.iconSize
                    color: root.iconColor
                }
            }
        }
        Text {
            objectName: "cardTitle"
            width: parent.width
            text: root.title
            textFormat: Text.PlainText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            color: Theme.text
            font.family: Theme.fontUi
            font.pixelSize: 18
            font.bold: true
        }
        Text {
            objectName: "cardMessage"
            width: parent.width
            text: root.message
            textFormat: Text.PlainText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            color: Theme.textDim
            font.family: Theme.fontUi
            font.pixelSize: 13
        }
        Item {
            width: parent.width
            height: 48

            Item {
                id: buttonSlot
                anchors.centerIn: parent
                width: Math.min(160, parent.width)
                height: 40
            }
        }
    }
}

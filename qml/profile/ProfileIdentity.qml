// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Layouts
import OrvixDialer
import "ProfileLogic.js" as Logic

// Who is signed in: the avatar, the name, the handle and the role pill.
Rectangle {
    id: root

    property string name: ""
    property string handle: ""
    property string role: ""
    // The "dp" claim as the token carries it; only an https address is ever requested.
    property string avatarUrl: ""
    property string initials: "?"

    readonly property string _source: Logic.avatarSource(root.avatarUrl)
    readonly property alias picture: picture

    implicitHeight: row.implicitHeight + 36
    radius: Theme.radiusXl
    color: Theme.surface
    border.width: 1
    border.color: Theme.border

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        spacing: 16

        Rectangle {
            objectName: "avatar"
            Layout.preferredWidth: 64
            Layout.preferredHeight: 64
            Layout.alignment: Qt.AlignVCenter
            radius: 32
            color: Theme.brandSoft
            clip: true

            Image {
                id: picture
                objectName: "avatarPicture"
                anchors.fill: parent
                source: root._source
                visible: root._source !== "" && picture.status === Image.Ready
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                // A token can name a huge picture; decode no more than the circle needs.
                sourceSize.width: 128
                sourceSize.height: 128
            }
            ReadText {
                objectName: "avatarInitials"
                anchors.centerIn: parent
                // Also when the picture is refused or fails, so the circle is never blank.
                visible: root._source === "" || picture.status === Image.Error
                text: root.initials
                textFormat: Text.PlainText
                color: Theme.brandLight
                font.family: Theme.fontUi
                font.pixelSize: 22
                font.bold: true
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.preferredWidth: 0
            Layout.alignment: Qt.AlignVCenter
            spacing: 3

            ReadText {
                objectName: "nameLine"
                Layout.fillWidth: true
                text: Logic.nameLine(root.name, Branding.userFallback)
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.text
                font.family: Theme.fontUi
                font.pixelSize: 20
                font.bold: true
            }
            ReadText {
                objectName: "handleLine"
                visible: root.handle.length > 0
                Layout.fillWidth: true
                text: Logic.handleLine(root.handle)
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.textDim
                font.family: Theme.fontUi
                font.pixelSize: 13
            }
            Rectangle {
                objectName: "rolePill"
                visible: root.role.length > 0
                implicitWidth: roleText.implicitWidth + 16
                implicitHeight: 20
                Layout.maximumWidth: parent.width
                radius: 8
                color: Theme.brandSoft

                ReadText {
                    id: roleText
                    objectName: "roleText"
                    anchors.centerIn: parent
                    width: Math.min(roleText.implicitWidth, parent.width - 16)
                    text: Logic.roleText(root.role)
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.brandLight
                    font.family: Theme.fontUi
                    font.pixelSize: 11
                    font.bold: true
                }
            }
        }
    }
}

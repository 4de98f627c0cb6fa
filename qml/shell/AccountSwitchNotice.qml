// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import OrvixDialer
import "../kit/KeyActivation.js" as KeyActivation

// The strip under the header while a switch to another account has failed: the dialer works in
// the agent's own account meanwhile, and the switch is tried again (at once with Retry).
Item {
    id: root

    readonly property string account: availability.switchFailedName || ""
    readonly property bool shown: app.loggedIn && (availability.switchFailedId || "") !== ""

    objectName: "accountSwitchNotice"
    implicitHeight: root.shown ? 46 : 0
    height: implicitHeight
    visible: root.shown
    // One node for a screen reader, its button inside: what failed, and what holds meanwhile.
    Accessible.role: Accessible.AlertMessage
    Accessible.name: noticeTitle.text
    Accessible.description: noticeDetail.text
    Accessible.ignored: !root.shown

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(Theme.amber.r, Theme.amber.g, Theme.amber.b, 0.14)
    }
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: Qt.rgba(Theme.amber.r, Theme.amber.g, Theme.amber.b, 0.45)
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 18
        anchors.rightMargin: 14
        spacing: 12

        Icon {
            name: "user"
            size: 16
            color: Theme.amber
        }

        // Takes the free width and may shrink to nothing.
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: 0

            Text {
                id: noticeTitle
                objectName: "switchNoticeTitle"
                anchors.bottom: parent.verticalCenter
                width: parent.width
                text: qsTr("Couldn't switch to %1").arg(root.account)
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.text
                font.family: Theme.fontUi
                font.pixelSize: 12
                font.bold: true
            }
            Text {
                id: noticeDetail
                objectName: "switchNoticeDetail"
                anchors.top: parent.verticalCenter
                width: parent.width
                text: qsTr("You're working in your own account until the switch goes through.")
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.textDim
                font.family: Theme.fontUi
                font.pixelSize: 10
            }
        }

        Button {
            id: retryBtn
            objectName: "switchRetry"
            Layout.preferredHeight: 28
            leftPadding: 12
            rightPadding: 12
            hoverEnabled: true
            focusPolicy: Qt.StrongFocus
            Accessible.name: qsTr("Retry the switch to %1").arg(root.account)
            onClicked: availability.retrySwitch()
            Keys.onPressed: (event) => KeyActivation.press(event, () => retryBtn.clicked())
            contentItem: Text {
                text: qsTr("Retry")
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: Theme.text
                font.family: Theme.fontUi
                font.pixelSize: 11
                font.bold: true
            }
            background: Rectangle {
                radius: 8
                color: retryBtn.hovered ? Qt.rgba(1, 1, 1, 0.08) : "transparent"
                border.width: 1
                border.color: Theme.borderHover
                FocusRing {
                    shown: retryBtn.visualFocus
                    innerRadius: 8
                }
            }
            HoverHandler { cursorShape: Qt.PointingHandCursor }
        }
    }
}

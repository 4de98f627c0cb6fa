// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import OrvixDialer
import "../kit/KeyActivation.js" as KeyActivation

// The strip under the header that says, once, that unsent call data kept from an earlier run
// could not be read and where the file was kept. Gone when dismissed.
Item {
    id: root

    readonly property string file: call.unreadWritesFile || ""
    readonly property bool shown: app.loggedIn && root.file !== ""

    objectName: "unreadWritesNotice"
    implicitHeight: root.shown ? 46 : 0
    height: implicitHeight
    visible: root.shown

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
            name: "save"
            size: 16
            color: Theme.amber
        }

        // Takes the free width and may shrink to nothing.
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: 0

            Text {
                objectName: "noticeTitle"
                anchors.bottom: parent.verticalCenter
                width: parent.width
                text: qsTr("Unsent call data from an earlier session could not be read")
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.text
                font.family: Theme.fontUi
                font.pixelSize: 12
                font.bold: true
            }
            Text {
                objectName: "noticeFile"
                anchors.top: parent.verticalCenter
                width: parent.width
                text: qsTr("The file was kept as %1").arg(root.file)
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                maximumLineCount: 1
                color: Theme.textDim
                font.family: Theme.fontUi
                font.pixelSize: 10
            }
        }

        Button {
            id: dismissBtn
            objectName: "noticeDismiss"
            Layout.preferredHeight: 28
            leftPadding: 12
            rightPadding: 12
            hoverEnabled: true
            focusPolicy: Qt.StrongFocus
            Accessible.name: qsTr("Dismiss the notice about unread call data")
            onClicked: {
                // The notice goes with its button: the keyboard moves on to what follows it.
                const next = dismissBtn.activeFocus ? dismissBtn.nextItemInFocusChain(true) : null
                call.dismissUnreadWrites()
                if (next && next !== dismissBtn)
                    next.forceActiveFocus(Qt.TabFocusReason)
            }
            Keys.onPressed: (event) => KeyActivation.press(event, () => dismissBtn.clicked())
            contentItem: Text {
                text: qsTr("OK")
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
                color: dismissBtn.hovered ? Qt.rgba(1, 1, 1, 0.08) : "transparent"
                border.width: 1
                border.color: Theme.borderHover
                FocusRing {
                    shown: dismissBtn.visualFocus
                    innerRadius: 8
                }
            }
            HoverHandler { cursorShape: Qt.PointingHandCursor }
        }
    }
}

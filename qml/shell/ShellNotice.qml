// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import OrvixDialer
import "../kit/KeyActivation.js" as KeyActivation
import "../kit/FocusReturn.js" as FocusReturn

// An amber strip under the header: an icon, a bold title over a dim detail line, and up to two
// buttons. One node for a screen reader, its buttons inside: the title, and the detail as
// description.
Item {
    id: root

    // Whether the strip shows; it takes no room otherwise.
    property bool shown: false
    property string icon: ""
    property string title: ""
    property string detail: ""
    property int detailElide: Text.ElideRight
    // The buttons show while they have a label.
    property string actionText: ""
    property string actionName: ""
    property string secondText: ""
    property string secondName: ""
    property string titleObjectName: ""
    property string detailObjectName: ""
    property string actionObjectName: ""
    property string secondObjectName: ""

    // The agent pressed the first button.
    signal acted()
    // The agent pressed the second button.
    signal secondActed()

    implicitHeight: root.shown ? 46 : 0
    height: implicitHeight
    visible: root.shown
    Accessible.role: Accessible.AlertMessage
    Accessible.name: root.title
    Accessible.description: root.detail
    Accessible.ignored: !root.shown

    component NoticeButton: Button {
        id: btn

        property string label: ""

        visible: btn.label !== ""
        Layout.preferredHeight: 28
        leftPadding: 12
        rightPadding: 12
        hoverEnabled: true
        focusPolicy: Qt.StrongFocus
        // However it goes (pressed, its label gone, or the strip hidden), the keyboard does not
        // stay on a hidden button.
        onVisibleChanged: if (!btn.visible) FocusReturn.handOn(btn) // qmllint disable
        Keys.onPressed: (event) => KeyActivation.press(event, () => btn.clicked())
        // The word on the button, where its name does not start with it.
        Accessible.description: btn.Accessible.name.toLowerCase().startsWith(btn.label.toLowerCase()) ? "" : btn.label
        contentItem: Text {
            text: btn.label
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
            color: btn.hovered ? Qt.rgba(1, 1, 1, 0.08) : "transparent"
            border.width: 1
            border.color: Theme.borderHover
            FocusRing {
                shown: btn.visualFocus
                innerRadius: 8
            }
        }
        HoverHandler { cursorShape: Qt.PointingHandCursor }
    }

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
            name: root.icon
            size: 16
            color: Theme.amber
        }

        // Takes the free width and may shrink to nothing.
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: 0

            Text {
                objectName: root.titleObjectName
                anchors.bottom: parent.verticalCenter
                width: parent.width
                text: root.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.text
                font.family: Theme.fontUi
                font.pixelSize: 12
                font.bold: true
            }
            Text {
                objectName: root.detailObjectName
                anchors.top: parent.verticalCenter
                width: parent.width
                text: root.detail
                textFormat: Text.PlainText
                elide: root.detailElide
                maximumLineCount: 1
                color: Theme.textDim
                font.family: Theme.fontUi
                font.pixelSize: 10
            }
        }

        NoticeButton {
            id: actionBtn
            objectName: root.actionObjectName
            label: root.actionText
            Accessible.name: root.actionName
            onClicked: root.acted()
        }
        NoticeButton {
            id: secondBtn
            objectName: root.secondObjectName
            label: root.secondText
            Accessible.name: root.secondName
            onClicked: root.secondActed()
        }
    }
}

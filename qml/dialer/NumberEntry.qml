// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls.Basic
import OrvixDialer

// The number box: the number field framed with its backspace button.
Rectangle {
    id: root

    // The dialer screen whose state this block reads and writes.
    property Item screen: null
    // The same screen untyped, for reading its own members.
    readonly property var _s: root.screen
    // Whether Return and Enter in the field place the call.
    property bool callEnabled: false
    // The number field.
    readonly property alias field: numberField

    readonly property bool stacked: root.screen ? root._s.stacked : false

    objectName: "numberBox"

    implicitWidth: 280
    implicitHeight: root.screen && root._s.mode === 3 ? 56 : 64
    radius: 14
    color: Theme.cardInput
    border.width: 1
    border.color: numberField.activeFocus ? Theme.brand : Theme.buttonBorder
    Behavior on border.color { ColorAnimation { duration: 160 } }

    // The border alone is too faint to tell where the keyboard is.
    FocusRing {
        objectName: "focusRing"
        shown: numberField.activeFocus
        innerRadius: root.radius
    }

    // The field fills the whole box, its text kept clear of the backspace button laid over its
    // right end: the field a screen reader places, and the area a click focuses, is the box drawn.
    Item {
        anchors.fill: parent

        DialNumberField {
            id: numberField
            anchors.fill: parent
            screen: root.screen
            callEnabled: root.callEnabled
            leftPadding: root.stacked ? 14 : 20
            rightPadding: backspaceBtn.width + backspaceBtn.anchors.rightMargin + 4
        }

        Button {
            id: backspaceBtn
            objectName: "backspaceBtn"
            anchors.right: parent.right
            anchors.rightMargin: root.stacked ? 6 : 10
            anchors.verticalCenter: parent.verticalCenter
            width: 44
            height: 44
            enabled: numberField.length > 0
            opacity: enabled ? 1 : 0.3
            hoverEnabled: true
            focusPolicy: Qt.NoFocus
            autoRepeat: true
            padding: 0
            Accessible.name: qsTr("Delete")
            onClicked: if (root.screen) root._s.delChar()

            contentItem: Item {
                Icon {
                    anchors.centerIn: parent
                    name: "backspace"
                    size: 20
                    color: backspaceBtn.hovered ? Theme.text : Theme.textDim
                }
            }
            background: Rectangle {
                radius: 10
                color: backspaceBtn.down ? Theme.cardAlt : "transparent"
            }

            HoverHandler { cursorShape: Qt.PointingHandCursor }
        }
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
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

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: root.stacked ? 14 : 20
        anchors.rightMargin: root.stacked ? 6 : 10
        spacing: 4

        DialNumberField {
            id: numberField
            screen: root.screen
            callEnabled: root.callEnabled
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumWidth: 0
            Layout.preferredWidth: 0
        }

        Button {
            id: backspaceBtn
            objectName: "backspaceBtn"
            Layout.preferredWidth: 44
            Layout.preferredHeight: 44
            Layout.alignment: Qt.AlignVCenter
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

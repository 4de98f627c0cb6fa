// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer
import QtQuick.Controls.Basic

// The sign-in form's one button, drawn in the sign-in ink. A disabled button is the same fill
// at 40 %; the ring shows only for focus that came from the keyboard.
Button {
    id: btn

    // Name for assistive tools; stays the same while the label reads busy.
    property string accessibleName: btn.text

    readonly property bool animate: !Theme.reducedMotion

    implicitHeight: 52
    padding: 0
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    scale: btn.pressed && btn.animate ? 0.99 : 1.0
    Behavior on scale {
        enabled: btn.animate
        NumberAnimation { duration: Theme.durFast }
    }

    Accessible.role: Accessible.Button
    Accessible.name: btn.accessibleName
    // The words on the button ("Sending OTP…") where they are not its name.
    Accessible.description: btn.text.toLowerCase() === btn.accessibleName.toLowerCase() ? "" : btn.text

    Keys.onReturnPressed: btn.clicked()
    Keys.onEnterPressed: btn.clicked()

    contentItem: Text {
        text: btn.text
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        lineHeightMode: Text.FixedHeight
        lineHeight: 24
        color: Theme.authOn
        font.family: Theme.fontUi
        font.pixelSize: 16
        font.weight: Font.Medium
    }

    background: Rectangle {
        id: fill
        radius: 8
        color: btn.pressed ? Qt.darker(Theme.authInk, 1.14)
             : btn.hovered ? Qt.lighter(Theme.authInk, 1.04) : Theme.authInk
        opacity: btn.enabled ? 1 : 0.4
        Behavior on color {
            enabled: btn.animate
            ColorAnimation { duration: Theme.durFast }
        }
        Behavior on opacity {
            enabled: btn.animate
            NumberAnimation { duration: Theme.durFast }
        }

        Rectangle {
            anchors.fill: parent
            anchors.margins: -3
            radius: 11
            color: "transparent"
            border.width: 2
            border.color: Theme.brand
            opacity: btn.visualFocus ? 1 : 0
            Behavior on opacity {
                enabled: btn.animate
                NumberAnimation { duration: Theme.durFast }
            }
        }
    }
}

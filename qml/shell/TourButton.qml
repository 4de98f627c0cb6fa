// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// The one button of the tour's cards. The tour gives it the keyboard (Tab moves among the card's
// buttons, which the tour keeps to itself); Return, Enter or Space presses it, and its ring shows.
Rectangle {
    id: button

    property string text: ""
    property bool primary: false
    property bool subtle: false
    // Dims the button and stops `activated`; hover and press still change its fill.
    property bool enabled: true
    readonly property bool hovered: area.containsMouse
    readonly property bool pressed: area.pressed

    signal activated()

    implicitWidth: label.implicitWidth + 28
    implicitHeight: 34
    radius: 8
    opacity: button.enabled ? 1 : 0.4
    color: button.primary
           ? (button.pressed ? Qt.darker(Theme.brand, 1.15) : button.hovered ? Qt.lighter(Theme.brand, 1.08) : Theme.brand)
           : button.subtle ? "transparent"
           : (button.pressed ? Theme.surfaceHover : button.hovered ? Theme.surfaceHi : Theme.surface)
    border.width: button.primary || button.subtle ? 0 : 1
    border.color: Theme.border
    Behavior on color { enabled: !Theme.reducedMotion; ColorAnimation { duration: Theme.durFast } }

    Accessible.role: Accessible.Button
    Accessible.name: button.text
    Accessible.focusable: true
    Accessible.onPressAction: if (button.enabled) button.activated()
    Keys.onPressed: (event) => {
        if (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter && event.key !== Qt.Key_Space)
            return
        event.accepted = true
        if (button.enabled && !event.isAutoRepeat)
            button.activated()
    }

    FocusRing {
        objectName: "tourButtonRing"
        shown: button.activeFocus
        innerRadius: button.radius
    }

    Text {
        id: label
        anchors.centerIn: parent
        text: button.text
        color: button.primary ? "#FFFFFF" : button.subtle ? Theme.textDim : Theme.text
        font.family: Theme.fontUi
        font.pixelSize: 13
        font.weight: button.primary ? Font.Medium : Font.Normal
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: button.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: if (button.enabled) button.activated()
    }
}

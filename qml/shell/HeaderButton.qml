// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls
import OrvixDialer

// The header's square button: an icon on a hairline box that fills on hover and press.
Button {
    id: root

    // The icon set's glyph name.
    property string glyph: ""
    property real glyphSize: 18
    // Shown filled like a held-down button (the account button on the profile page…).
    property bool selected: false
    // Shrinks while held down; the menu button does not.
    property bool pressFeedback: true
    // Plain-text tooltip after the header's delay; empty shows none.
    property string tip: ""
    // The icon item, for the reload spinner.
    readonly property alias iconItem: icon

    implicitWidth: 34
    implicitHeight: 34
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    padding: 0
    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()
    scale: root.pressFeedback && root.down ? 0.94 : 1

    Behavior on scale {
        NumberAnimation { duration: 90; easing.type: Easing.OutCubic }
    }

    contentItem: Item {
        Icon {
            id: icon
            anchors.centerIn: parent
            name: root.glyph
            size: root.glyphSize
            color: root.hovered ? Theme.text : Theme.textDim
            visible: root.glyph !== ""

            Behavior on color {
                ColorAnimation { duration: 160 }
            }
        }
    }
    background: Rectangle {
        radius: 9
        border.width: 1
        border.color: Theme.borderHard
        color: root.down || root.selected ? Theme.cardAlt
             : root.hovered ? Theme.card : "transparent"

        Behavior on color {
            ColorAnimation { duration: 160 }
        }
    }

    FocusRing {
        shown: root.visualFocus
        innerRadius: 9
    }

    PlainToolTip {
        text: root.tip
        delay: 500
        visible: (root.hovered || root.visualFocus) && root.tip !== ""
    }
}

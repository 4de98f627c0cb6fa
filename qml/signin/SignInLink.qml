// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// A text link of the sign-in form. Tab reaches it and Space, Return or Enter follows it, so the
// form can be finished without a mouse.
Text {
    id: link

    // The click area reaches this far beyond the text on every side.
    property int hitMargin: 4
    // Follows the link only while true; a disabled link ignores clicks and keys.
    property bool active: true

    signal activated()

    textFormat: Text.PlainText
    font.family: Theme.fontUi
    font.pixelSize: 14
    lineHeightMode: Text.FixedHeight
    activeFocusOnTab: true

    Accessible.role: Accessible.Link
    Accessible.name: link.text
    Accessible.onPressAction: if (link.active) link.activated()

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            event.accepted = true
            if (link.active)
                link.activated()
        }
    }

    // Focus ring, shown only when the keyboard brought focus here (clicks never focus a link).
    Rectangle {
        anchors.fill: parent
        anchors.margins: -3
        radius: 4
        color: "transparent"
        border.width: 2
        border.color: Theme.brand
        visible: link.activeFocus
    }

    MouseArea {
        anchors.fill: parent
        anchors.margins: -link.hitMargin
        enabled: link.active
        cursorShape: Qt.PointingHandCursor
        onClicked: link.activated()
    }
}

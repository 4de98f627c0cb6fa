// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls

// A tooltip whose text is always plain: the style's own renders markup, so an account or agent
// name holding "<img src=…>" would fetch it.
ToolTip {
    id: root

    delay: 500
    // Long names wrap instead of running past the window.
    width: Math.min(implicitWidth, 320)
    padding: 8
    contentItem: Text {
        text: root.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.text
        font.family: Theme.fontUi
        font.pixelSize: 12
    }
    background: Rectangle {
        color: Theme.bgTop
        border.color: Theme.border
        border.width: 1
        radius: 8
    }
}

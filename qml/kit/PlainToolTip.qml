// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls

// A tooltip whose text is always plain: the style's own renders markup, so an account or agent
// name holding "<img src=…>" would fetch it.
ToolTip {
    id: root

    // When set, the tip stands just right of this item (a narrow rail), level with the item it
    // explains, instead of above that item and over the page beside the rail.
    property Item beside: null

    function place() {
        if (!root.beside || !root.parent)
            return
        root.x = root.parent.mapFromItem(root.beside, root.beside.width + 8, 0).x
        root.y = (root.parent.height - root.height) / 2
    }

    delay: 500
    // Long names wrap instead of running past the window.
    width: Math.min(implicitWidth, 320)
    onAboutToShow: root.place()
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

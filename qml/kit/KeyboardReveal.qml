// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import "FocusReveal.js" as FocusReveal

// Brings the control the keyboard lands on inside a scrolling page or panel into view, by the
// kit's one rule (FocusReveal.js). A page puts one beside its scroll area (not inside it: it
// takes no room and draws nothing); a click never scrolls.
Item {
    id: root

    // The scroll area (a Flickable, or a ScrollView around one) whose controls are followed.
    property Item area: null
    // How far clear of the area's edges the control shows, where there is room.
    property real margin: 6

    width: 0
    height: 0

    Connections {
        target: root.Window.window
        function onActiveFocusItemChanged() {
            // The focus also moves while the page is torn down, after this item's ids are gone.
            if (root)
                FocusReveal.follow(root.area, root.Window.activeFocusItem, root.margin)
        }
    }
}

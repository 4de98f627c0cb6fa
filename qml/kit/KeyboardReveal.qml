// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls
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
    // Also keeps the keyboard's control in view as the area or its content change shape (the
    // window resized, a list handed anew and its row built again): a list's rows are placed by
    // the list, long after the keyboard landed. The agent's own scrolling is left alone.
    property bool keepsInView: false

    // The control the last frame saw, the shapes that place it, and whether the agent has
    // scrolled since it took the keyboard (then only a change of shape brings it back).
    property Item _held: null
    property string _shape: ""
    property bool _scrolledAway: false

    width: 0
    height: 0

    // The control the keyboard is on inside the area; a list that holds the keyboard itself has
    // it on its current row.
    function _control() {
        const f = root.Window.activeFocusItem
        if (!f || !root.area)
            return null
        if (f === root.area)
            return root.area.currentItem || null
        return f.visible && FocusReveal.isInside(f, root.area) ? f : null
    }

    Connections {
        target: root.Window.window
        function onActiveFocusItemChanged() {
            // The focus also moves while the page is torn down, after this item's ids are gone.
            if (root)
                FocusReveal.follow(root.area, root.Window.activeFocusItem, root.margin)
        }
    }

    Connections {
        target: root.keepsInView ? root.area : null
        ignoreUnknownSignals: true
        function onMovementStarted() {
            root._scrolledAway = true
        }
    }

    Connections {
        target: root.keepsInView && root.area ? root.area.ScrollBar.vertical : null
        ignoreUnknownSignals: true
        function onPressedChanged() {
            root._scrolledAway = true
        }
    }

    Connections {
        target: root.Window.window
        enabled: root.keepsInView && root.area !== null && root.area.visible
        // Once a frame, after the layouts have placed everything and before it is drawn. A list
        // places and builds its rows over several frames, and may move its content back in
        // bounds after them: the control is looked at again each frame until it is in view.
        function onAfterAnimating() {
            if (!root)
                return
            const c = root._control()
            const a = root.area
            if (!c) {
                root._held = null
                return
            }
            const shape = [a.width, a.height, FocusReveal.contentTop(c, a), c.height].join(",")
            if (c !== root._held) {
                // A control handed the keyboard by a click stays where the agent clicked it.
                root._scrolledAway = !FocusReveal.byKeyboard(c) && root._held === null
                root._held = c
            } else if (shape !== root._shape) {
                root._scrolledAway = false
            }
            root._shape = shape
            const bar = a.ScrollBar.vertical
            if (root._scrolledAway || a.moving || (bar && bar.pressed) || FocusReveal.inView(c))
                return
            FocusReveal.reveal(c, root.margin)
        }
    }
}

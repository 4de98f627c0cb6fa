// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// Whether the pointer rests on an area, and when it stops resting there. What would move the
// control under a resting pointer (a card coming, a strip going) waits for `released`: the
// pointer moved, or left the area. A hover sent again because the items moved under a pointer at
// rest is not a move. An agent on the keyboard is not resting either: a key pressed, or the
// keyboard moving to another control, releases too, and in a window the agent has left the
// pointer rests nowhere. A page puts one beside the area; it takes no room and draws nothing.
Item {
    id: root

    // Where the pointer may rest.
    property Item area: null
    // How far around the area the pointer still rests on it.
    property real margin: 0
    // The pointer is over the area, in the window the agent is in.
    readonly property bool resting: hover.hovered && root._window !== null && root._window.active
    // Where it rests, in scene coordinates (while resting).
    readonly property point at: hover._at

    // The pointer moved or left the area, a key was pressed, the keyboard moved or the window was
    // left: what waited for it may move now.
    signal released()

    readonly property var _window: root.Window.window

    width: 0
    height: 0
    // Takes no room, not even a layout's spacing.
    visible: false
    onRestingChanged: if (!root.resting) root.released()

    HoverHandler {
        id: hover

        property point _at: Qt.point(-1, -1)

        parent: root.area
        margin: root.margin
        onPointChanged: {
            const p = hover.point.scenePosition
            if (p.x === hover._at.x && p.y === hover._at.y)
                return
            hover._at = p
            root.released()
        }
        onHoveredChanged: {
            if (!hover.hovered)
                hover._at = Qt.point(-1, -1)
        }
    }
    KeyWatch {
        window: root._window
        onPressed: root.released()
    }
    // The keyboard moved. Not when it was handed on because its control went with the content:
    // that is no move of the agent's.
    property Item _focused: null
    property bool _hadFocus: false
    Connections {
        target: root._window
        function onActiveFocusItemChanged() {
            const was = root._focused
            const went = root._hadFocus && (!was || !was.visible)
            root._focused = root._window.activeFocusItem
            root._hadFocus = root._focused !== null
            if (!went)
                root.released()
        }
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick

// Whether the pointer rests on an area, and when it stops resting there. What would move the
// control under a resting pointer (a card coming, a strip going) waits for `released`: the
// pointer moved, or left the area. A hover sent again because the items moved under a pointer at
// rest is not a move. A page puts one beside the area; it takes no room and draws nothing.
Item {
    id: root

    // Where the pointer may rest.
    property Item area: null
    // The pointer is over the area.
    readonly property bool resting: hover.hovered
    // Where it rests, in scene coordinates (while resting).
    readonly property point at: hover._at

    // The pointer moved, or left the area: what waited for it may move now.
    signal released()

    width: 0
    height: 0

    HoverHandler {
        id: hover

        property point _at: Qt.point(-1, -1)

        parent: root.area
        onPointChanged: {
            const p = hover.point.scenePosition
            if (p.x === hover._at.x && p.y === hover._at.y)
                return
            hover._at = p
            root.released()
        }
        onHoveredChanged: {
            if (hover.hovered)
                return
            hover._at = Qt.point(-1, -1)
            root.released()
        }
    }
}

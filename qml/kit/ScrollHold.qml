// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick

// Keeps where a scroll area inside a page was scrolled through a passing change of its height.
// As a card arrives above, the page's layout may hand the area the card's room for one pass
// before it lays the card out; the area's clamp to that height would lose the agent's place, and
// the field under the pointer with it. The place is where the agent (or a change of the content)
// last put it; each change of the area's height puts it back as far as it fits, until the frames
// that lay the change out are drawn: where the area then rests is the place from there on.
Item {
    id: root

    // The scroll area whose place is kept.
    property Flickable area: null

    property real _y: 0
    property bool _placing: false
    // Frames drawn since the height last changed, while the place is held; -1 when not held.
    property int _frames: -1

    width: 0
    height: 0
    onAreaChanged: root._y = root.area ? root.area.contentY : 0

    Connections {
        target: root.area
        function onContentYChanged() {
            if (!root._placing)
                root._y = root.area.contentY
        }
        // Comes before the area clamps its position to the new height.
        function onHeightChanged() {
            const f = root.area
            if (f.moving)
                return
            root._frames = 0
            const top = f.originY
            const y = Math.max(top, Math.min(root._y, top + Math.max(0, f.contentHeight - f.height)))
            if (Math.abs(y - f.contentY) < 0.5)
                return
            root._placing = true
            f.contentY = y
            root._placing = false
        }
    }
    // The second frame: the one the change came before may have been on its way already.
    Connections {
        target: root.Window.window
        enabled: root._frames >= 0
        function onFrameSwapped() {
            if (++root._frames < 2)
                return
            root._frames = -1
            if (root.area)
                root._y = root.area.contentY
        }
    }
}

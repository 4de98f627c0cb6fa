// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import "ScrollAnchorLogic.js" as Anchor

// Keeps what the agent looks at where it is while the content of a scrolled page changes around
// it (a card arriving, growing or going above): the item under the pointer, else the control with
// the keyboard, else the page's lowest line in view, is looked for again after each layout, and
// the page moves by as much as it moved. The agent's own scrolling is never undone. A page puts
// one beside its scroll area, as it does a KeyboardReveal; while it is disabled it does nothing.
// A row that carries an `anchorKey` is followed by it when its page builds the rows anew.
Item {
    id: root

    // The page's Flickable.
    property Flickable area: null
    // What the page lays out inside the area (its column); items inside it are followed.
    property Item content: null
    // Follows the content; false while another rule places the page (it still keeps looking, so
    // it takes over from where that rule left the page).
    property bool active: true
    // With neither the pointer nor the keyboard on the page, keeps its lowest line in view where
    // it is; false leaves such a page as its layout puts it, so what arrives above shows.
    property bool keepsLowestLine: true

    // The item looked at, its key when it has one, its place in the content, and how far below
    // the view's top it was.
    property Item _anchor: null
    property string _key: ""
    property real _anchorTop: 0
    property real _viewTop: 0

    width: 0
    height: 0
    onEnabledChanged: {
        root._anchor = null
        root._key = ""
    }

    function _lookAt() {
        const f = root.area
        root._anchor = null
        root._key = ""
        if (!f || !root.content || !f.visible)
            return
        const focused = root.Window.activeFocusItem
        const inside = focused && focused.visible && Anchor.layoutTop(focused, root.content) !== null
        const fTop = inside ? focused.mapToItem(f, 0, 0).y : null
        const pointer = hover.hovered ? f.mapFromItem(null, hover.point.scenePosition) : null
        if (!pointer && !root.keepsLowestLine && !Anchor.inView(fTop, inside ? focused.height : 0, f.height))
            return
        const y = Anchor.lookY(pointer ? pointer.y : null, fTop, inside ? focused.height : 0, f.height)
        const x = pointer ? pointer.x : inside ? focused.mapToItem(f, focused.width / 2, 0).x : f.width / 2
        const at = root.content.mapFromItem(f, x, y)
        const found = Anchor.itemAt(root.content, at.x, at.y)
        const keyed = found ? Anchor.keyed(found, root.content) : null
        const item = keyed || found
        const top = item ? Anchor.layoutTop(item, f.contentItem) : null
        if (top === null)
            return
        root._anchor = item
        root._key = keyed ? keyed.anchorKey : ""
        root._anchorTop = top
        root._viewTop = top - f.contentY
    }

    // Once a frame, after the layouts have placed everything and before it is drawn.
    function _frame() {
        const f = root.area
        let a = root._anchor
        // A row built anew in its place (its list given again) is found by its key.
        if (root._key !== "" && f && (!a || Anchor.layoutTop(a, f.contentItem) === null))
            a = Anchor.findKeyed(root.content, root._key)
        if (root.active && f && a && a.visible && !f.moving) {
            const top = Anchor.layoutTop(a, f.contentItem)
            if (top !== null && Math.abs(top - root._anchorTop) > 0.5)
                f.contentY = Anchor.followY(top, root._viewTop, f.contentHeight, f.height, f.originY)
        }
        root._lookAt()
    }

    HoverHandler {
        id: hover

        // Where the pointer last was: a hover sent again because the items moved under a pointer
        // at rest is not a look elsewhere, and comes after the layout that the frame makes up for.
        property point _at: Qt.point(-1, -1)

        // Follows the pointer even while the anchor is off, so it knows where the pointer rests
        // the moment it is turned on.
        parent: root.area
        onPointChanged: {
            const at = hover.point.scenePosition
            if (at.x === hover._at.x && at.y === hover._at.y)
                return
            hover._at = at
            if (root.enabled)
                root._lookAt()
        }
        // Back on the page at the very point it left (a popup over it closed), the point does not
        // change: the look must not wait for the next frame, which may be the change itself.
        onHoveredChanged: {
            hover._at = hover.point.scenePosition
            if (root.enabled)
                root._lookAt()
        }
    }

    Connections {
        target: root.Window.window
        enabled: root.enabled
        function onAfterAnimating() {
            // Frames also come while the page is torn down, after this item's ids are gone.
            if (root)
                root._frame()
        }
    }
}

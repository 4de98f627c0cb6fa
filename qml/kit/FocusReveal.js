// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Scrolls the nearest scroll area around a control that took the keyboard so that the control
// and its ring are in view: a Tab stop scrolled out of sight shows the agent nothing.
.pragma library

// Where a scrolled view must be for an item (its top and height in the content) to be in view,
// `margin` pixels clear of the edges where there is room; the content position unchanged when
// it already is. An item taller than the view shows from its top.
function revealY(contentY, viewHeight, top, height, contentHeight, margin) {
    let y = contentY
    if (top - margin < y || height + 2 * margin > viewHeight)
        y = top - margin
    else if (top + height + margin > y + viewHeight)
        y = top + height + margin - viewHeight
    return Math.max(0, Math.min(y, Math.max(0, contentHeight - viewHeight)))
}

// The nearest ancestor that scrolls its content (a Flickable, told by its members).
function _flickableOf(item) {
    for (let p = item ? item.parent : null; p; p = p.parent) {
        if (p.contentItem !== undefined && p.contentY !== undefined && p.flickableDirection !== undefined)
            return p
    }
    return null
}

// Brings `item` into its scroll area's view, `margin` pixels (6 unless given) clear of the edges;
// leaves the area alone when the item is already wholly in view or nothing scrolls.
function reveal(item, margin) {
    const f = _flickableOf(item)
    if (!f || f.contentHeight <= f.height)
        return
    const top = item.mapToItem(f.contentItem, 0, 0).y
    f.contentY = revealY(f.contentY, f.height, top, item.height, f.contentHeight, margin === undefined ? 6 : margin)
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Scrolls the nearest scroll area around a control that took the keyboard so that the control
// and its ring are in view: a Tab stop scrolled out of sight shows the agent nothing.
.pragma library

// The nearest ancestor that scrolls its content (a Flickable, told by its members).
function _flickableOf(item) {
    for (let p = item ? item.parent : null; p; p = p.parent) {
        if (p.contentItem !== undefined && p.contentY !== undefined && p.flickableDirection !== undefined)
            return p
    }
    return null
}

// Brings `item` into its scroll area's view, `margin` pixels clear of the edges where there is
// room; leaves the area alone when the item is already wholly in view.
function reveal(item, margin) {
    const f = _flickableOf(item)
    if (!f || f.contentHeight <= f.height)
        return
    const m = margin === undefined ? 6 : margin
    const top = item.mapToItem(f.contentItem, 0, 0).y
    let y = f.contentY
    if (top - m < y)
        y = top - m
    else if (top + item.height + m > y + f.height)
        y = Math.min(top - m, top + item.height + m - f.height)
    f.contentY = Math.max(0, Math.min(y, f.contentHeight - f.height))
}

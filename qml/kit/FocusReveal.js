// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Scrolls the scroll areas around a control that took the keyboard so that the control and its
// ring are in view: a Tab stop scrolled out of sight shows the agent nothing.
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

// The scroll areas around `item`, innermost first.
function areasOf(item) {
    const out = []
    for (let f = _flickableOf(item); f; f = _flickableOf(f))
        out.push(f)
    return out
}

// Whether `item` lies wholly inside the view of every scroll area around it (from its top where
// it is taller than the view).
function inView(item) {
    for (const f of areasOf(item)) {
        const r = item.mapToItem(f, 0, 0, item.width, item.height)
        const tall = r.height > f.height
        if (r.y < -0.5 || (tall ? r.y > f.height / 2 : r.y + r.height > f.height + 0.5))
            return false
    }
    return true
}

// Brings `item` into view, `margin` pixels (6 unless given) clear of the edges: in its own scroll
// area and then in each one around that, so a row of a list inside a scrolling page shows too.
// An area the item already lies wholly inside, or that does not scroll, is left alone.
function reveal(item, margin) {
    const m = margin === undefined ? 6 : margin
    for (let f = _flickableOf(item); f; f = _flickableOf(f)) {
        if (f.contentHeight <= f.height)
            continue
        // A list's content may start above 0 (originY): the rule works from the content's top.
        const origin = f.originY || 0
        const top = item.mapToItem(f.contentItem, 0, 0).y - origin
        f.contentY = origin + revealY(f.contentY - origin, f.height, top, item.height, f.contentHeight, m)
    }
}

// Where `item` lies in the content of the scroll area `area` (a scroll moves no content).
function contentTop(item, area) {
    return item.mapToItem(area.contentItem, 0, 0).y
}

// Whether the keyboard put `item` where it is. A control tells how it got the focus: Tab, Shift+Tab
// or a shortcut count, a click or the code does not, so a click never scrolls a page under the
// pointer. A bare item takes the focus only from Tab or from the code handing it on.
function byKeyboard(item) {
    if (item.focusReason === undefined)
        return true
    return item.focusReason === Qt.TabFocusReason || item.focusReason === Qt.BacktabFocusReason
        || item.focusReason === Qt.ShortcutFocusReason
}

// Whether `item` is `area` or lies inside it.
function isInside(item, area) {
    for (let p = item; p; p = p.parent) {
        if (p === area)
            return true
    }
    return false
}

// Called when the window's focus moves to `item`: brings it into view, `margin` pixels clear (as
// reveal() takes it), when the keyboard put it inside `area`.
function follow(area, item, margin) {
    if (!item || !area || !item.visible || !isInside(item, area) || !byKeyboard(item))
        return
    reveal(item, margin)
}

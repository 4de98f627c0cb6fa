// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// What a scrolled page keeps in place while its content changes: the item the agent looks at, and
// the scroll position that puts it back where it was.
.pragma library

// Where in the view (its own coordinates) the agent is looking: at the pointer while it is over
// the view, else at the middle of the control with the keyboard while any of it is in view, else
// at the view's lowest line, so what changes above grows the page upward.
function lookY(pointerY, focusTop, focusHeight, viewHeight) {
    if (pointerY !== null && pointerY !== undefined)
        return pointerY
    if (inView(focusTop, focusHeight, viewHeight))
        return Math.max(0, Math.min(viewHeight - 1, focusTop + focusHeight / 2))
    return Math.max(0, viewHeight - 1)
}

// Whether any of a control `focusTop` down the view (null: none) shows in it.
function inView(focusTop, focusHeight, viewHeight) {
    return focusTop !== null && focusTop !== undefined && focusTop < viewHeight && focusTop + focusHeight > 0
}

// The scroll position that draws an item now `top` down the content where it was drawn before,
// `viewTop` below the view's top edge, within the content's bounds (from `originY`, which a list
// moves as rows come and go above).
function followY(top, viewTop, contentHeight, viewHeight, originY) {
    const origin = originY || 0
    return Math.max(origin, Math.min(top - viewTop, origin + Math.max(0, contentHeight - viewHeight)))
}

// An item's place in `container` as the layouts put it: the items' own offsets, without the
// scale of a pressed control, which is not a move of the page.
function layoutTop(item, container) {
    let y = 0
    for (let p = item; p; p = p.parent) {
        if (p === container)
            return y
        y += p.y
    }
    return null
}

function _scrolls(item) {
    return item.contentItem !== undefined && item.contentY !== undefined && item.flickableDirection !== undefined
}

// Takes the pointer or the keyboard: a control, a mouse area.
function _control(item) {
    return item.activeFocusOnTab === true || item.pressed !== undefined
}

// Whether a child of `item` is where its layout put it. A list builds the rows it keeps beyond
// its edge over a few frames; a row being built already sits among its rows, not drawn and not
// yet placed (over another row), and is no row of the list's until it is complete.
function _placed(item, c) {
    const view = item.parent
    if (!view || view.contentItem !== item || typeof view.itemAtIndex !== "function" || typeof c.index !== "number")
        return true
    return view.itemAtIndex(c.index) === c
}

// The child of `item` drawn on top at (x, y) of `item`: the highest z, then the last. (A list
// keeps an empty item, its highlight, last among its rows but drawn beneath them.)
function _childAt(item, x, y) {
    let best = null
    for (let i = 0; i < item.children.length; ++i) {
        const c = item.children[i]
        if (!c.visible || x < c.x || y < c.y || x >= c.x + c.width || y >= c.y + c.height || !_placed(item, c))
            continue
        if (!best || c.z >= best.z)
            best = c
    }
    return best
}

// The innermost item the layouts place at (x, y) of `content`, or the child of `content` whose
// height spans y where nothing is drawn there. A control, or a scrolling area, is taken whole:
// a word or a glyph may shift inside it by itself (a label turning bold), and what scrolls in it
// moves by the agent's hand, not the page's.
function itemAt(content, x, y) {
    let item = content
    let p = { "x": x, "y": y }
    for (;;) {
        const c = _childAt(item, p.x, p.y)
        if (!c || (item !== content && c.children.length === 0 && !_control(c)))
            break
        p = c.mapFromItem(item, p.x, p.y)
        item = c
        if (_scrolls(item) || _control(item))
            break
    }
    if (item !== content)
        return item
    for (let i = 0; i < content.children.length; ++i) {
        const c = content.children[i]
        if (c.visible && y >= c.y && y < c.y + c.height && _placed(content, c))
            return c
    }
    return null
}

// The item from `item` up to `content` that names itself by a key (`anchorKey`), as the rows a
// page builds anew do: the row built again under the same key is the same row.
function keyed(item, content) {
    for (let p = item; p && p !== content; p = p.parent) {
        if (typeof p.anchorKey === "string" && p.anchorKey !== "")
            return p
    }
    return null
}

// The shown items under `item` that name themselves by a key, in the order they are laid out;
// what lies inside a keyed item is not looked at.
function keyedItems(item, out) {
    out = out || []
    for (let i = 0; i < item.children.length; ++i) {
        const c = item.children[i]
        if (!c.visible || !_placed(item, c))
            continue
        if (typeof c.anchorKey === "string" && c.anchorKey !== "")
            out.push(c)
        else
            keyedItems(c, out)
    }
    return out
}

// The shown item under `item` whose key is `key`, or null.
function findKeyed(item, key) {
    return keyedItems(item).find(c => c.anchorKey === key) || null
}

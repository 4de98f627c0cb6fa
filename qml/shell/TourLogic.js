// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
.pragma library

// Geometry and decisions of the first-run tour, free of items so tables can test them.

// Room left around the highlighted element.
var spotGrow = 8
// Between the spot and the step card, and the card's distance from the window's edges.
var popoverGap = 16
var popoverMargin = 12
var popoverWidth = 380
// The narrowest the step card gets to stand beside a spot rather than over or under it.
var popoverMinWidth = 280

// The card's width in an overlay W wide: its own, or the window less the margins when narrower.
function cardWidth(natural, W) {
    return Math.max(0, Math.min(natural, W - 2 * popoverMargin))
}

// True when the item and every ancestor are shown.
function isShown(item) {
    for (let p = item; p; p = p.parent) {
        if (!p.visible)
            return false
    }
    return true
}

// The spot for an element at (px, py) of size w × h in an overlay of W × H: the element grown on
// every side, or null when the element has no size or lies wholly outside the overlay.
function spotFor(px, py, w, h, W, H) {
    if (!(w > 0) || !(h > 0))
        return null
    const s = { "x": px - spotGrow, "y": py - spotGrow, "w": w + 2 * spotGrow, "h": h + 2 * spotGrow }
    if (s.x + s.w < 0 || s.y + s.h < 0 || s.x > W || s.y > H)
        return null
    return s
}

// The scroll position of a view (viewH tall over contentH of content, now at contentY) that shows
// an element at top..top+h with `margin` around it, moving as little as it can; the element's top
// wins when it is taller than the view.
function scrollToShow(contentY, viewH, contentH, top, h, margin) {
    let y = contentY
    if (top + h + margin > y + viewH)
        y = top + h + margin - viewH
    if (top - margin < y)
        y = top - margin
    return Math.max(0, Math.min(y, contentH - viewH))
}

// The nearest ancestor of the item that scrolls vertically, or null.
function scrollerOf(item) {
    for (let p = item ? item.parent : null; p; p = p.parent) {
        if (p.contentY !== undefined && p.contentHeight !== undefined && p.contentItem !== undefined
                && p.contentHeight > p.height)
            return p
    }
    return null
}

// The four dimming panels around a spot; none has a negative size.
function panels(sx, sy, sw, sh, W, H) {
    return [
        { "x": 0, "y": 0, "w": W, "h": Math.max(0, sy) },
        { "x": 0, "y": sy + sh, "w": W, "h": Math.max(0, H - (sy + sh)) },
        { "x": 0, "y": sy, "w": Math.max(0, sx), "h": sh },
        { "x": sx + sw, "y": sy, "w": Math.max(0, W - (sx + sw)), "h": sh }
    ]
}

// The step card's width in an overlay W wide: its own (narrowed to a narrow window), or the room
// beside the spot when its own width fits on neither side but popoverMinWidth does, so the card
// need not cover the element it explains.
function popoverWidthFor(hasSpot, sx, sw, W, natural) {
    const own = cardWidth(natural, W)
    if (!hasSpot)
        return own
    const right = W - popoverMargin - (sx + sw + popoverGap)
    const left = sx - popoverGap - popoverMargin
    if (right >= own || left >= own)
        return own
    const room = Math.floor(Math.max(right, left))
    return room >= popoverMinWidth ? room : own
}

// Where the step card (pw × h) goes: beside the spot (right first, then left), else below or
// above it, aligned with its left edge; over it only where none of these has room (a spot as
// big as the page). Kept within the margins; centred when there is no spot.
function popoverPos(hasSpot, sx, sy, sw, sh, W, H, pw, h) {
    if (!hasSpot)
        return { "x": (W - pw) / 2, "y": (H - h) / 2 }
    const centred = Math.max(popoverMargin, Math.min(H - h - popoverMargin, sy + sh / 2 - h / 2))
    const right = sx + sw + popoverGap
    const left = sx - popoverGap - pw
    if (right + pw <= W - popoverMargin)
        return { "x": right, "y": centred }
    if (left >= popoverMargin)
        return { "x": left, "y": centred }
    const x = Math.max(popoverMargin, Math.min(W - pw - popoverMargin, sx))
    const below = sy + sh + popoverGap
    const above = sy - popoverGap - h
    if (below + h <= H - popoverMargin)
        return { "x": x, "y": below }
    if (above >= popoverMargin)
        return { "x": x, "y": above }
    return { "x": x, "y": centred }
}

// What the kickoff does when its wait ends: "start", "wait" (the agent is typing; try again
// once they pause) or "none".
function kickoff(s) {
    if ((s.callState !== "idle" && s.callState !== "") || s.ringing)
        return "none"
    if (!s.previewTour && (!s.loggedIn || s.completed))
        return "none"
    return s.typing ? "wait" : "start"
}

// The tour must give way: a call rings or is up.
function mustGiveWay(callState, ringing) {
    return ringing || (callState !== "idle" && callState !== "")
}

// The search the window's tour resolver uses: depth first, pre-order, over visual children.
function findByName(root, name) {
    if (!root)
        return null
    if (root.objectName === name)
        return root
    const kids = root.children || []
    for (let i = 0; i < kids.length; ++i) {
        const hit = findByName(kids[i], name)
        if (hit)
            return hit
    }
    return null
}

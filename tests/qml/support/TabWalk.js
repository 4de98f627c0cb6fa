// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
.pragma library

// Tab through a page as an agent without a mouse does, and where each stop is seen. The
// accessibility tree reports a clipped control as showing, so "in view" is worked out here: the
// control lies inside every clipping ancestor, the page's own frame and the window.

function _fits(item, around) {
    const r = item.mapToItem(around, 0, 0, item.width, item.height)
    return r.x >= -0.5 && r.y >= -0.5 && r.x + r.width <= around.width + 0.5
        && r.y + r.height <= around.height + 0.5
}

// What cuts `item` from view: the first clipping ancestor, `frame` (the area the page is given)
// or the window (the topmost item) it does not lie wholly inside, as "name (x, y w×h)"; "" when
// it shows whole.
function cutBy(item, frame) {
    for (let a = item.parent; a; a = a.parent) {
        if ((a.clip || a === frame || !a.parent) && !_fits(item, a)) {
            const r = item.mapToItem(a, 0, 0, item.width, item.height)
            return (a.objectName || String(a)) + " (" + Math.round(r.x) + ", " + Math.round(r.y) + " "
                + Math.round(r.width) + "×" + Math.round(r.height) + " in "
                + Math.round(a.width) + "×" + Math.round(a.height) + ")"
        }
    }
    return ""
}

function _inside(item, area) {
    for (let p = item; p; p = p.parent) {
        if (p === area)
            return true
    }
    return false
}

// Tabs from `area`'s start once round the controls inside it (or until the keyboard leaves it):
// `tc` is the TestCase that presses the keys, `win` the window (for its focused item), `nameOf`
// names a stop. Each stop as { item, name, cut }, cut as cutBy gives it, measured the moment the
// stop has the keyboard.
function walk(tc, win, area, frame, nameOf) {
    area.forceActiveFocus(Qt.OtherFocusReason)
    const stops = []
    for (let i = 0; i < 80; ++i) {
        tc.keyClick(Qt.Key_Tab)
        const f = win.activeFocusItem
        if (!f || !_inside(f, area) || stops.some(s => s.item === f))
            break
        stops.push({ "item": f, "name": nameOf(f), "cut": cutBy(f, frame || area) })
    }
    return stops
}

// The stops of a walk that did not show whole, as "name: where it is cut" lines.
function unseen(stops) {
    return stops.filter(s => s.cut !== "").map(s => s.name + ": cut by " + s.cut)
}

// The kit's focus ring drawn inside `item`, its background included, or null.
function ringOf(item) {
    const stack = [item]
    while (stack.length) {
        const it = stack.pop()
        if (it !== item && it.innerRadius !== undefined && it.shown !== undefined)
            return it
        for (let i = 0; i < it.children.length; ++i)
            stack.push(it.children[i])
        if (it.background)
            stack.push(it.background)
    }
    return null
}

// The shown item of that name under `item`, where a page builds a part twice and hides one.
function shownChild(item, name) {
    const stack = [item]
    while (stack.length) {
        const it = stack.pop()
        if (it.objectName === name && it.visible)
            return it
        for (let i = 0; i < it.children.length; ++i)
            stack.push(it.children[i])
    }
    return null
}

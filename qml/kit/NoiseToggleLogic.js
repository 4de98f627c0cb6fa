// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
.pragma library

// The noise-cancellation pill's three states and their colours: Theme token names, or fixed
// colours as [r, g, b, a] (the locked reds do not follow the theme).

function state(allowed, on) {
    if (!allowed)
        return "locked"
    return on ? "on" : "off"
}

function lockedRed(alpha) {
    return [0.9, 0.28, 0.30, alpha]
}

function colours(st, hovered) {
    switch (st) {
    case "locked":
        return { "fill": lockedRed(0.10), "border": lockedRed(0.55), "glyph": "red", "label": "red",
                 "track": lockedRed(0.18), "trackBorder": lockedRed(0.45), "knob": "red" }
    case "on":
        return { "fill": "brandSoft", "border": "brand", "glyph": "brandLight", "label": "text",
                 "track": "brand", "trackBorder": "brand", "knob": "white" }
    default:
        return { "fill": hovered ? "surfaceHover" : "surfaceSubtle", "border": "buttonBorder",
                 "glyph": "textDim", "label": "textDim", "track": "cardAlt",
                 "trackBorder": "buttonBorder", "knob": "textFaint" }
    }
}

function clickable(st) {
    return st !== "locked"
}

function labelBold(st, compact) {
    return st === "on" && !compact
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
.pragma library

// Colours of the action button by state, as Theme token names or fixed colours ({"rgba": [...]},
// {"lighter": f}, {"darker": f} of the brand). Disabled is tested before pressed, pressed before
// hovered.

function state(enabled, pressed, hovered) {
    if (!enabled)
        return "disabled"
    if (pressed)
        return "pressed"
    if (hovered)
        return "hovered"
    return "idle"
}

function fill(st, primary) {
    if (primary) {
        switch (st) {
        case "hovered": return { "lighter": 1.08 }
        case "pressed": return { "darker": 1.15 }
        case "disabled": return { "rgba": [0.486, 0.227, 0.929, 0.25] }
        default: return "brand"
        }
    }
    switch (st) {
    case "hovered": return "card"
    case "pressed": return "surfaceHover"
    default: return "transparent"
    }
}

// Outlined only; a primary button has no border.
function border(st, hovered) {
    if (st === "hovered" || (st === "pressed" && hovered))
        return "borderHover"
    return "borderHard"
}

function iconInk(st, primary) {
    if (primary)
        return "white"
    return st === "disabled" ? "textFaint" : "textDim"
}

function labelInk(st, primary) {
    if (primary)
        return "white"
    return st === "disabled" ? "textFaint" : "text"
}

function tooltip(hint, disabledReason) {
    return disabledReason !== "" ? disabledReason : hint
}

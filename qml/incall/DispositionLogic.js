// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
.pragma library

// How the disposition chips look and what a tap on one stores.

// The sub-dispositions of the chosen disposition: the first catalogue entry with that key.
function subOptions(options, key) {
    if (!options || key === undefined || key === null || String(key) === "")
        return []
    for (let i = 0; i < options.length; ++i) {
        const e = options[i]
        if (e && e.key === key)
            return Array.isArray(e.children) ? e.children : []
    }
    return []
}

// What the kept sub-disposition row says while it has no chips: `pick` while no outcome is
// chosen, `none` when the chosen one has no sub-dispositions, else "".
function subHint(key, options, pick, none) {
    if (key === undefined || key === null || String(key) === "")
        return pick
    return subOptions(options, key).length > 0 ? "" : none
}

// The entry's own colour, or the fallback when it has none.
function accent(entryColor, fallback) {
    return (typeof entryColor === "string" && entryColor !== "") ? entryColor : fallback
}

function channel(v) {
    return v <= 0.04045 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4)
}

// Relative luminance of a colour (r, g, b in 0..1), as contrast is measured.
function lum(c) {
    return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b)
}

// Text and glyph colour on a solid accent: whichever of near-black and white stands out more.
function onAccent(luminance) {
    var dark = 0.0103 // "#1A1A1A"
    var onWhite = 1.05 / (luminance + 0.05)
    var onDark = (luminance + 0.05) / (dark + 0.05)
    return onDark > onWhite ? "#1A1A1A" : "#FFFFFF"
}

function fill(c, selected, hovered) {
    return selected ? c : Qt.rgba(c.r, c.g, c.b, hovered ? 0.48 : 0.34)
}

function border(c, selected) {
    return selected ? c : Qt.rgba(c.r, c.g, c.b, 0.6)
}

// Call assist's suggestion shows only while the agent has not chosen.
function suggested(disposition, suggestion, key) {
    return !disposition && !!suggestion && suggestion === key
}

// A tap on the chosen chip clears it; on any other chip chooses it.
function tapValue(current, key) {
    return current === key ? "" : key
}

// What a key does on a focused chip: "press" (Return, Enter, Space), "type" (a printable
// character without a command modifier: the agent is writing, so it belongs in the note), or "".
function chipKey(key, text, modifiers) {
    if (key === Qt.Key_Return || key === Qt.Key_Enter || key === Qt.Key_Space)
        return "press"
    if (modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier))
        return ""
    return typeof text === "string" && text.length > 0 && text.charCodeAt(0) > 0x20 && text !== "\u007f"
        ? "type" : ""
}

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

// The entry's own colour, or the fallback when it has none.
function accent(entryColor, fallback) {
    return (typeof entryColor === "string" && entryColor !== "") ? entryColor : fallback
}

// Perceived brightness of a colour (r, g, b in 0..1), the BT.601 weights.
function lum(c) {
    return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b
}

// Text and glyph colour on a solid accent: dark on pale accents, white on deep ones.
function onAccent(brightness) {
    return brightness > 0.6 ? "#1A1A1A" : "#FFFFFF"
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

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
.pragma library

// Small SVG documents as data URLs for `Image`: both scene graphs draw an image the same, and
// equal documents at equal sizes share one decoded pixmap.

// "#rrggbb" of a colour; its alpha goes into a separate opacity attribute.
function hex(c) {
    const byte = v => Math.round(Math.max(0, Math.min(1, v)) * 255).toString(16).padStart(2, "0")
    return "#" + byte(c.r) + byte(c.g) + byte(c.b)
}

// An opacity attribute value, rounded so that near-equal tints share a document.
function alpha(a) {
    return String(Math.round(Math.max(0, Math.min(1, a)) * 1000) / 1000)
}

function url(svg) {
    return "data:image/svg+xml;utf8," + encodeURIComponent(svg)
}

// One glyph path `d` in a 24 × 24 box: stroked with round caps and joins, or filled (non-zero).
function glyph(d, color, strokeWidth, filled) {
    const paint = filled
        ? 'fill="' + hex(color) + '" fill-opacity="' + alpha(color.a) + '" fill-rule="nonzero" stroke="none"'
        : 'fill="none" stroke="' + hex(color) + '" stroke-opacity="' + alpha(color.a)
            + '" stroke-width="' + strokeWidth + '" stroke-linecap="round" stroke-linejoin="round"'
    return url('<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">'
        + '<path d="' + d + '" ' + paint + '/></svg>')
}

// A round glow filling its square: `stops` are [offset, opacity] pairs of `color`.
function glow(color, stops) {
    let body = ""
    for (const s of stops)
        body += '<stop offset="' + s[0] + '" stop-color="' + hex(color) + '" stop-opacity="' + alpha(s[1]) + '"/>'
    return url('<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100" viewBox="0 0 100 100">'
        + '<defs><radialGradient id="g" gradientUnits="userSpaceOnUse" cx="50" cy="50" r="50" fx="50" fy="50">'
        + body + '</radialGradient></defs><rect width="100" height="100" fill="url(#g)"/></svg>')
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
.pragma library

// Contrast of a colour against what it is drawn on: the layers beneath are blended bottom to
// top the way the scene graph blends them (alpha over, in sRGB), then the two results are
// compared by relative luminance.

function channel(c) {
    return c <= 0.04045 ? c / 12.92 : Math.pow((c + 0.055) / 1.055, 2.4)
}

// Relative luminance of an opaque colour {r, g, b} with channels in 0..1.
function luminance(c) {
    return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b)
}

// The ratio of two opaque colours, lighter over darker: 1 to 21.
function ratio(a, b) {
    const la = luminance(a)
    const lb = luminance(b)
    return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05)
}

// Premultiplied {r, g, b, a} of a colour whose alpha is scaled by `k`.
function premul(c, k) {
    const a = c.a * k
    return { r: c.r * a, g: c.g * a, b: c.b * a, a: a }
}

// `top` drawn over `under`, both premultiplied.
function over(top, under) {
    const k = 1 - top.a
    return { r: top.r + under.r * k, g: top.g + under.g * k, b: top.b + under.b * k, a: top.a + under.a * k }
}

function scaled(p, k) {
    return { r: p.r * k, g: p.g * k, b: p.b * k, a: p.a * k }
}

// The contrast of `fg` drawn on `layers` (bottom to top, the first one opaque). With `fade`
// below 1 the top layer and `fg` are one item at that opacity, which fades both together.
function of(fg, layers, fade) {
    const k = fade === undefined ? 1 : fade
    const grouped = layers.length > 1
    let base = premul(layers[0], 1)
    for (let i = 1; i < layers.length - 1; ++i)
        base = over(premul(layers[i], 1), base)
    const top = grouped ? premul(layers[layers.length - 1], 1) : { r: 0, g: 0, b: 0, a: 0 }
    const behind = over(scaled(top, k), base)
    const front = over(scaled(over(premul(fg, 1), top), k), base)
    return ratio(front, behind)
}

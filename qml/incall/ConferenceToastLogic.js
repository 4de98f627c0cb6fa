// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
.pragma library

// The backend's reply body rides on a failed request's text as " [HTTP 500: …]"; it is not for
// the agent.
const httpTail = / \[HTTP (\d+): [\s\S]*\]$/

// Qt's words for a refused request name the service's address: "Error transferring <url> -
// server replied: <reason>".
const transferError = /^Error transferring\b[\s\S]*?- server replied:\s*([\s\S]*)$/

// The text the toast shows for a failure message: the reply body cut off, on one line, and a
// refused request said as a sentence without the service's address.
function shownText(message) {
    const s = message === undefined || message === null ? "" : String(message)
    const m = httpTail.exec(s)
    let shown = m ? s.slice(0, m.index) : s
    shown = shown.replace(/\s+/g, " ").trim()
    const t = transferError.exec(shown)
    if (t || (shown === "" && m)) {
        const reason = t && t[1].trim() !== "" ? t[1].trim() : (m ? "HTTP " + m[1] : "")
        return reason === "" ? qsTr("The call service couldn't add them. Try again.")
                             : qsTr("The call service couldn't add them (%1). Try again.").arg(reason)
    }
    return shown
}

// --- placement ---------------------------------------------------------------------------

function _overlap(a, b) {
    const ix = Math.min(a.x + a.w, b.x + b.w) - Math.max(a.x, b.x)
    const iy = Math.min(a.y + a.h, b.y + b.h) - Math.max(a.y, b.y)
    return ix > 0 && iy > 0 ? ix * iy : 0
}

// How much worse covering a part of the call the agent reads (who is on the line, the call's
// controls) counts than covering another control, when no spot is free.
const keepClearWeight = 1000

// Whether the rectangle {x, y, w, h} lies over any of `blocked`.
function covers(r, blocked) {
    for (let i = 0; i < blocked.length; ++i) {
        if (_overlap(r, blocked[i]) > 0)
            return true
    }
    return false
}

function _unique(values) {
    const seen = {}
    const out = []
    for (const v of values) {
        const k = Math.round(v)
        if (!seen[k]) {
            seen[k] = true
            out.push(k)
        }
    }
    return out
}

// Where a w × h toast goes inside `area`: the highest spot, and of those the nearest the middle,
// that keeps `gap` pixels clear of every rectangle of `blocked` (the controls and fields on
// screen). Tried are the area's top and middle and the spots just past each blocked edge. When
// every spot covers something, the one that covers least, a rectangle's `weight` (1 without)
// counting its area that many times. Returns {x, y}.
function spot(area, w, h, blocked, gap) {
    const g = gap || 0
    const grown = (blocked || []).map(b => ({ "x": b.x - g, "y": b.y - g, "w": b.w + 2 * g, "h": b.h + 2 * g,
                                              "weight": b.weight || 1 }))
    const maxX = area.x + Math.max(0, area.w - w)
    const maxY = area.y + Math.max(0, area.h - h)
    const mid = area.x + (area.w - w) / 2
    const xs = [mid, area.x, maxX]
    const ys = [area.y]
    for (const b of grown) {
        xs.push(b.x + b.w, b.x - w)
        ys.push(b.y + b.h, b.y - h)
    }
    const clampX = v => Math.min(maxX, Math.max(area.x, v))
    const clampY = v => Math.min(maxY, Math.max(area.y, v))
    const xsSorted = _unique(xs.map(clampX)).sort((a, b) => Math.abs(a - mid) - Math.abs(b - mid) || a - b)
    const ysSorted = _unique(ys.map(clampY)).sort((a, b) => a - b)
    let best = null
    let bestCover = Infinity
    for (const y of ysSorted) {
        for (const x of xsSorted) {
            const r = { "x": x, "y": y, "w": w, "h": h }
            let cover = 0
            for (let i = 0; i < grown.length && cover < bestCover; ++i)
                cover += _overlap(r, grown[i]) * grown[i].weight
            if (cover === 0)
                return { "x": x, "y": y }
            if (cover < bestCover) {
                best = { "x": x, "y": y }
                bestCover = cover
            }
        }
    }
    return best || { "x": clampX(mid), "y": area.y }
}

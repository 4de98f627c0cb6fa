// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
.pragma library

// The window the analytics service holds, as the page's sub-title.
function rangeTitle(range) {
    return range === "month" ? qsTr("Last 12 weeks") : qsTr("Last 7 days")
}

// A count as plain digits; a load cut at the service's cap is only a lower bound ("2000+").
function countText(n, truncated) {
    const s = String(Math.max(0, Math.floor(Number(n) || 0)))
    return truncated ? s + "+" : s
}

// Tile columns from the grid's own width: `narrow` below 620 px, three from there on.
function columns(width, narrow) {
    return width < 620 ? narrow : 3
}

// Zeros after a failed load say nothing: the figures show only when they are real.
function showFigures(error, total) {
    return !error || total > 0
}

// The empty state: no load running, no failure, and nothing counted.
function showEmpty(loading, error, count) {
    return !loading && !error && count === 0
}

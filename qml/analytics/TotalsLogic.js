// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
.pragma library

// The window the analytics service holds, as the page's sub-title.
function rangeTitle(range) {
    return range === "month" ? qsTr("Last 12 weeks") : qsTr("Last 7 days")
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

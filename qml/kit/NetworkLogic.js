// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
.pragma library

// The signal meter: colour by level (a Theme token name), which bars fill, and when the
// meter strikes through or pulses.

const barCount = 4

function tint(level) {
    switch (level) {
    case "good": return "green"
    case "fair": return "amber"
    case "poor":
    case "offline": return "red"
    default: return "textFaint"
    }
}

function filled(index, bars) {
    return index < bars
}

// Heights 5, 8, 11 and 14 px, left to right.
function barHeight(index) {
    return 5 + 3 * index
}

function struck(level) {
    return level === "offline"
}

function pulses(level) {
    return level === "poor" || level === "offline"
}

function tooltip(present, label, detail, fallback) {
    return present ? label + "\n" + detail : fallback
}

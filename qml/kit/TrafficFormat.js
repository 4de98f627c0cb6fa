// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
.pragma library

// Figures of the traffic read-out. Rounding is decimal, halves up (1.45 reads 1.5), which
// binary toFixed does not guarantee.

function round(v, digits) {
    const x = Number(v)
    if (!isFinite(x) || Math.abs(x) < 1e-9)
        return 0
    return Number(Math.round(Number(x + "e" + digits)) + "e-" + digits)
}

function fixed(v, digits) {
    return round(v, digits).toFixed(digits)
}

// One decimal below 10, none from 10 on.
function kbps(v) {
    const x = Number(v) || 0
    return (x < 10 ? fixed(x, 1) : fixed(x, 0)) + " kbps"
}

function split(up, down) {
    return "↑" + fixed(up, 0) + " ↓" + fixed(down, 0)
}

function onCall(callTotalKbps) {
    return Number(callTotalKbps) > 0
}

function showSavings(savedPercent) {
    return Number(savedPercent) > 0
}

function savingsLabel(savedPercent) {
    return savedPercent + "% less"
}

// The three first lines and the common last line are translated by the caller and passed in
// with their %n placeholders.
function tooltip(texts, m) {
    let first
    if (!onCall(m.callTotalKbps))
        first = texts.idle
    else if (showSavings(m.savedPercent))
        first = texts.saving.arg(m.wireFormat).arg(fixed(m.upKbps, 1)).arg(fixed(m.legacyKbps, 1))
    else
        first = texts.media.arg(m.wireFormat).arg(fixed(m.upKbps, 1)).arg(fixed(m.downKbps, 1))
    return first + texts.session.arg(fixed(m.sessionMB, 1))
}

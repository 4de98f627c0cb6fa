// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
.pragma library
.import "../dialer/DialerFormat.js" as DialerFormat

// Seconds as "2h 5m" or "59m": seconds are dropped, never rounded.
function fmtDuration(sec) {
    const s = Number(sec)
    if (!(s > 0))
        return "0m"
    const h = Math.floor(s / 3600)
    const m = Math.floor((s % 3600) / 60)
    return h > 0 ? h + "h " + m + "m" : m + "m"
}

// The whole-percent share, an exact half rounding up; 0 for an empty whole.
function pct(part, whole) {
    return DialerFormat.percent(part, whole)
}

// Whole-percent shares of parts of one whole shown side by side, adding up as the parts do.
function pcts(parts, whole) {
    return DialerFormat.percentShares(parts, whole)
}

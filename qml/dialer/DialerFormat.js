// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
.pragma library

// Figures of the dialer page: shares, whole numbers and durations. Every share on the page
// comes from percent(), so the same counts always print the same figure.

// Whole number nearest to x, halves up (2.5 → 3, −2.5 → −2).
function roundHalfUp(x) {
    return Math.floor(Number(x) + 0.5)
}

// Whole-number share of part in whole, halves up; 0 when there is no whole. Integer counts are
// rounded in integers, so 29 of 200 is 15 and not the 14 that 14.499… would give.
function percent(part, whole) {
    const p = Number(part)
    const w = Number(whole)
    if (!(w > 0) || !isFinite(p))
        return 0
    if (Number.isInteger(p) && Number.isInteger(w))
        return Math.floor((200 * p + w) / (2 * w))
    return roundHalfUp(p * 100 / w)
}

// A count-up figure as text: whole numbers only.
function figure(x) {
    return String(roundHalfUp(x))
}

// Talk time: whole minutes, "1h 0m" from the hour on. Accepts fractional seconds.
function fmtDur(sec) {
    const m = roundHalfUp(Math.max(0, Number(sec) || 0) / 60)
    if (m >= 60)
        return Math.floor(m / 60) + "h " + (m % 60) + "m"
    return m + "m"
}

// The average call: "m:ss" below the hour, "2h 0m" from it. Accepts fractional seconds.
function fmtShort(sec) {
    const s = roundHalfUp(Math.max(0, Number(sec) || 0))
    if (s >= 3600) {
        let h = Math.floor(s / 3600)
        let m = roundHalfUp((s - h * 3600) / 60)
        if (m >= 60) {
            h += 1
            m = 0
        }
        return h + "h " + m + "m"
    }
    const rest = s % 60
    return Math.floor(s / 60) + ":" + (rest < 10 ? "0" : "") + rest
}

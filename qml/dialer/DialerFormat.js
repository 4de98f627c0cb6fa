// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
.pragma library

// Figures of the dialer page: shares, whole numbers and durations. Every share on the page
// comes from percent() (or, for parts of one whole shown together, percentShares()), so the same
// counts always print the same figure.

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

// Whole-number shares of parts of one whole, shown side by side: each part's share rounded down,
// then a point more to the parts with the largest remainders (the earlier one on a tie) until
// they add up to the share of the parts together, so parts that make up the whole add up to 100
// rather than 99 or 101. All 0 when there is no whole.
function percentShares(parts, whole) {
    const w = Number(whole)
    const ps = (parts || []).map(p => Math.max(0, Number(p) || 0))
    if (!(w > 0))
        return ps.map(() => 0)
    const shares = ps.map(p => Math.floor(p * 100 / w))
    // What is left of each part's exact share, kept in the parts' own units.
    const rest = ps.map((p, i) => p * 100 - shares[i] * w)
    let left = percent(ps.reduce((a, b) => a + b, 0), w) - shares.reduce((a, b) => a + b, 0)
    const order = ps.map((_, i) => i).sort((a, b) => rest[b] - rest[a] || a - b)
    for (let k = 0; k < order.length && left > 0; ++k, --left)
        ++shares[order[k]]
    return shares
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

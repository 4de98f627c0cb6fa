// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
.pragma library

.import "DialerFormat.js" as DialerFormat

// What the weekly statistics card derives from the analytics figures.

// The busiest bucket: the first with the strictly highest total; null for no buckets, and
// when no bucket holds a call (a day of no calls is nobody's busiest).
function busiest(series) {
    if (!series || series.length === 0)
        return null
    let best = series[0]
    for (let i = 1; i < series.length; ++i) {
        if ((Number(series[i].total) || 0) > (Number(best.total) || 0))
            best = series[i]
    }
    return (Number(best.total) || 0) > 0 ? best : null
}

// Every outcome logged in the window.
function outcomesLogged(dispositions) {
    let sum = 0
    for (const d of dispositions || [])
        sum += Number(d.count) || 0
    return sum
}

// The three most frequent outcomes, as plain rows the repeater can compare, each with its share
// of every outcome logged: the shares of all of them add up to 100.
function topOutcomes(dispositions) {
    const all = dispositions || []
    const counts = all.map(d => Number(d.count) || 0)
    const shares = DialerFormat.percentShares(counts, counts.reduce((a, b) => a + b, 0))
    return all.slice(0, 3).map((d, i) => ({ "key": String(d.key), "label": String(d.label),
                                            "count": counts[i], "share": shares[i] }))
}

// Share of a stage in the one before it; "0%" without a previous value. May exceed 100.
function stepText(value, prev) {
    return (prev > 0 ? DialerFormat.percent(value, prev) : 0) + "%"
}

// A stage's share of the one before, where both are figures of one load: a count held from an
// earlier load (the outcomes could not be read this time) set against this load's would mix the
// two, and a held zero is no count at all. Those read as a dash.
function stageStepText(value, prev, held, prevHeld) {
    if (held !== prevHeld || (held && !(value > 0 && prev > 0)))
        return "\u2014"
    return stepText(value, prev)
}

// A stage's count: a held zero (outcomes unread, nothing kept for this window) reads as a dash,
// a held count as it was.
function stageValueText(value, held) {
    return held && !(value > 0) ? "\u2014" : String(value)
}

// Width share of a funnel bar against the first stage, capped at the full track.
function stageFrac(value, first) {
    return Math.min(1, value / Math.max(1, first))
}

// An outcome's count, with its share of all logged outcomes when there are any.
function outcomeText(count, logged, share) {
    if (logged > 0)
        return count + "  ·  " + share + "%"
    return String(count)
}

// Connected share of all calls, 0 without calls.
function connectFrac(connected, total) {
    return total > 0 ? connected / total : 0
}

// Same content, so a repeater showing `a` need not rebuild for `b`.
function sameRows(a, b) {
    return JSON.stringify(a) === JSON.stringify(b)
}

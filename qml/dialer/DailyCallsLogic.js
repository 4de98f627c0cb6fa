// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
.pragma library

// Geometry of the daily calls chart and the calendar behind the statistics window, with "now"
// passed in so the day boundaries can be tested.

const dayNames = ["Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"]
const monthNames = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]

// The value scale's top: never below 1, so nothing divides by 0.
function peakOf(seriesPeak) {
    return Math.max(1, Number(seriesPeak) || 0)
}

// How far apart the buckets stand on a canvas `width` wide holding n of them; the whole width
// for a lone one.
function pitch(n, width) {
    return n > 1 ? (width - 8) / (n - 1) : width
}

// x of bucket i on a canvas `width` wide holding n buckets.
function px(i, n, width) {
    if (n > 1)
        return 4 + i * pitch(n, width)
    return width / 2
}

// y of value v: the peak at 8, zero 6 above the bottom.
function py(v, peak, height) {
    return 8 + (1 - v / peak) * (height - 14)
}

// The bucket nearest to pointer x, clamped to the ends; −1 while there is nothing to hover.
function hoverIndex(x, width, n) {
    if (n < 2 || width <= 8)
        return -1
    const i = Math.floor((x - 4) / (width - 8) * (n - 1) + 0.5)
    return Math.max(0, Math.min(n - 1, i))
}

// The smoothed curve along one field: a start point and quadratic segments {cx, cy, x, y}
// through the midpoints of neighbouring buckets, ending on the last bucket.
function curve(series, key, width, height, peak) {
    const n = series.length
    const pt = i => ({ "x": px(i, n, width), "y": py(Number(series[i][key]) || 0, peak, height) })
    if (n === 0)
        return { "start": null, "segments": [] }
    const segments = []
    for (let i = 1; i < n; ++i) {
        const a = pt(i - 1)
        const b = pt(i)
        segments.push({ "cx": a.x, "cy": a.y, "x": (a.x + b.x) / 2, "y": (a.y + b.y) / 2 })
    }
    const last = pt(n - 1)
    segments.push({ "cx": last.x, "cy": last.y, "x": last.x, "y": last.y })
    return { "start": pt(0), "segments": segments }
}

// Milliseconds from now to the next local midnight, at least 1.
function msToMidnight(now) {
    const next = new Date(now.getTime())
    next.setHours(24, 0, 0, 0)
    return Math.max(1, next.getTime() - now.getTime())
}

// The labels the statistics window has on the day of `now`, oldest first: the 7 days up to
// today ("week"), or 12 weeks whose last begins today ("month").
function bucketLabels(range, now) {
    const labels = []
    const day = k => new Date(now.getFullYear(), now.getMonth(), now.getDate() - k)
    if (range === "month") {
        for (let b = 0; b < 12; ++b) {
            const d = day(77 - 7 * b)
            labels.push(d.getDate() + " " + monthNames[d.getMonth()])
        }
    } else {
        for (let k = 6; k >= 0; --k)
            labels.push(dayNames[day(k).getDay()])
    }
    return labels
}

// The series was binned on another day than `now`'s: its latest bucket is not today.
function isStale(series, range, now) {
    if (!series || series.length === 0)
        return false
    const labels = bucketLabels(range, now)
    return series[series.length - 1].label !== labels[labels.length - 1]
}

// Every how many buckets a label shows under a chart `width` wide, so labels `widest` px wide
// keep `gap` px between them: 1 labels every bucket.
function labelStep(count, width, widest, gap) {
    if (count < 2 || width <= 8)
        return 1
    return Math.max(1, Math.ceil((widest + gap) / pitch(count, width)))
}

// Whether bucket `index` of `count` is labelled: counted back from the last, today's, which
// always is.
function labelShown(index, count, step) {
    return (count - 1 - index) % Math.max(1, step) === 0
}

// Tooltip figures of one bucket, the translated pieces passed in (`call` after a single call).
function tipText(bucket, pieces) {
    return bucket.label + ": " + bucket.total + (Number(bucket.total) === 1 ? pieces.call : pieces.calls)
        + bucket.connected + pieces.connected
        + bucket.inbound + pieces.inbound + bucket.outbound + pieces.outbound
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
.pragma library
.import "PageFormat.js" as PageFormat
.import "../kit/ServiceRows.js" as ServiceRows

// The analytics page's figures and the disposition catalogue export, free of any screen.

const csvHeader = "key,label,parent_key,type,is_default,colour,icon,times_used,share_of_tagged"

// Tiles sit four to a row from this grid width on, two below it.
function tileColumns(width) {
    return width >= 620 ? 4 : 2
}

function chartTitle(range) {
    return range === "month" ? qsTr("Call volume by week") : qsTr("Call volume by day")
}

// A count as shown on a tile: "2000+" when the load stopped at the cap, so a cut total never
// reads as the whole window.
function countText(n, truncated) {
    const v = Math.max(0, Math.floor(Number(n) || 0))
    return truncated ? v + "+" : String(v)
}

// The transferred count comes from the dispositions: when they could not be read, a held zero
// is no measurement and shows as a dash, a held count as it was.
function transferredText(n, truncated, outcomesFailed) {
    return outcomesFailed && !(Number(n) > 0) ? "\u2014" : countText(n, truncated)
}

// Why the catalogue export is not offered; empty when it is.
function exportBlocked(hasCatalogue, outcomesFailed) {
    if (!hasCatalogue)
        return qsTr("No outcome list configured for this account yet")
    return outcomesFailed ? qsTr("Outcomes could not be loaded: try again before exporting their usage") : ""
}

function connectSub(connected, total) {
    return Number(total) > 0 ? PageFormat.pct(connected, total) + qsTr("% connect rate") : ""
}

// The chart's scale: never below 1, so an all-empty series gives zero-height bars.
// Every how many bars a label shows when bars stand `pitch` px apart and the widest label is
// `widest` px, keeping `gap` px between labels: 1 labels every bar.
function labelStep(count, pitch, widest, gap) {
    if (count < 2 || pitch <= 0)
        return 1
    return Math.max(1, Math.ceil((widest + gap) / pitch))
}

// Whether bar `index` of `count` is labelled: counted back from the last, which always is.
function labelShown(index, count, step) {
    return (count - 1 - index) % Math.max(1, step) === 0
}

function chartPeak(seriesPeak) {
    return Math.max(1, Math.floor(Number(seriesPeak) || 0))
}

// The share of the slot a bucket's stack fills, 0..1.
function barFrac(total, peak) {
    const t = Math.max(0, Number(total) || 0)
    return Math.min(1, t / chartPeak(peak))
}

// Breakdown rows: the list's own order with each bar's share of the first (largest) count,
// in whole percent through the shared helper.
function outcomeRows(list) {
    const entries = ServiceRows.rows(list)
    if (entries.length === 0)
        return []
    const peak = Math.max(1, Number(entries[0].count) || 0)
    return entries.map(e => {
        const count = Math.max(0, Number(e.count) || 0)
        return {
            "key": e.key === undefined || e.key === null ? "" : String(e.key),
            "label": e.label === undefined || e.label === null ? "" : String(e.label),
            "count": count,
            "frac": Math.min(100, PageFormat.pct(count, peak)) / 100
        }
    })
}

// The place of the first entry whose key equals key exactly, or -1 when none has it.
function entryIndex(list, key) {
    const entries = ServiceRows.rows(list)
    const k = String(key)
    return entries.findIndex(e => e && String(e.key) === k)
}

// The count of the first entry whose key equals key exactly, or -1 when none has it.
function usage(list, key) {
    const i = entryIndex(list, key)
    return i < 0 ? -1 : Number(list[i].count) || 0
}

function total(list) {
    const entries = ServiceRows.rows(list)
    return entries.reduce((sum, e) => sum + (Number(e && e.count) || 0), 0)
}

// Each entry's share of all tagged calls to a tenth of a percent, shortest form: "37.5%", "50%";
// empty for an entry with no count to report. Shares of one whole round by largest remainder, so
// the column adds up to 100 % rather than 99.9 or 100.1.
function shares(list) {
    const entries = ServiceRows.rows(list)
    const counts = entries.map(e => Math.max(0, Number(e && e.count) || 0))
    const whole = counts.reduce((a, b) => a + b, 0)
    const tenths = PageFormat.pcts(counts.map(c => c * 10), whole)
    return counts.map((c, i) => c >= 1 ? String(tenths[i] / 10) + "%" : "")
}

// A cell a spreadsheet would run as a formula gets an apostrophe in front.
function neutralise(field) {
    const s = field === undefined || field === null ? "" : String(field)
    return /^[=+\-@\t\r]/.test(s) ? "'" + s : s
}

function text(v) {
    return v === undefined || v === null ? "" : String(v)
}

// One catalogue row without its line end; escape quotes a field for CSV. A sub-outcome row is
// one with a parent key, or one marked as such when its parent has no key. `cells`, the whole
// file's shares when the caller has them, spares working them out again for each row.
function exportRow(d, parentKey, counts, escape, isSub, cells) {
    d = d || {}
    const cell = v => escape(neutralise(text(v)))
    const key = text(d.key)
    const sub = isSub === undefined ? text(parentKey) !== "" : isSub === true
    const at = entryIndex(counts, key)
    const used = usage(counts, key)
    return [
        cell(key),
        cell(d.label),
        sub ? cell(parentKey) : "",
        sub ? "sub-outcome" : "outcome",
        !sub && d.isDefault === true ? "yes" : "no",
        cell(d.color),
        cell(d.icon),
        used < 0 ? "" : String(used),
        at < 0 ? "" : (cells || shares(counts))[at]
    ].join(",")
}

// The whole file's text (the writer adds the byte-order mark) and what it holds.
function exportFile(catalogue, counts, escape) {
    const lines = [csvHeader]
    const cells = shares(counts)
    let outcomes = 0
    let subs = 0
    for (const d of ServiceRows.rows(catalogue)) {
        lines.push(exportRow(d, "", counts, escape, false, cells))
        ++outcomes
        const k = text(d.key)
        for (const c of (Array.isArray(d.children) ? d.children : [])) {
            lines.push(exportRow(c, k, counts, escape, true, cells))
            ++subs
        }
    }
    return { "text": lines.join("\n") + "\n", "outcomes": outcomes, "subOutcomes": subs }
}

// The usage window goes into the name; "catalog" when no usage is at hand.
function exportName(range, counts) {
    const hasCounts = ServiceRows.rows(counts).length > 0
    return "orvix-dispositions-" + (hasCounts ? text(range) : "catalog") + ".csv"
}

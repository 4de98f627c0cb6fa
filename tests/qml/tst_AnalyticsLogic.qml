// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer
import "../../qml/analytics/AnalyticsLogic.js" as Logic

TestCase {
    name: "AnalyticsLogic"

    // The writer's quoting: a comma, a double quote or a line break quotes the field.
    function esc(s) {
        return /[",\n\r]/.test(s) ? "\"" + s.replace(/"/g, "\"\"") + "\"" : s
    }

    function test_tileColumns_data() {
        return [
            { tag: "619", width: 619, columns: 2 },
            { tag: "620", width: 620, columns: 4 },
            { tag: "300", width: 300, columns: 2 }
        ]
    }
    function test_tileColumns(data) {
        compare(Logic.tileColumns(data.width), data.columns)
    }

    function test_countText_data() {
        return [
            { tag: "whole window", n: 2000, truncated: false, text: "2000" },
            { tag: "cut at the cap", n: 2000, truncated: true, text: "2000+" },
            { tag: "zero", n: 0, truncated: false, text: "0" }
        ]
    }
    function test_countText(data) {
        compare(Logic.countText(data.n, data.truncated), data.text)
    }

    // A count from dispositions that failed to load: a held zero is no measurement.
    function test_transferredText_data() {
        return [
            { tag: "loaded zero", n: 0, truncated: false, failed: false, text: "0" },
            { tag: "failed, nothing held", n: 0, truncated: false, failed: true, text: "\u2014" },
            { tag: "failed, a count held", n: 3, truncated: false, failed: true, text: "3" },
            { tag: "failed, held count cut at the cap", n: 3, truncated: true, failed: true, text: "3+" }
        ]
    }
    function test_transferredText(data) {
        compare(Logic.transferredText(data.n, data.truncated, data.failed), data.text)
    }

    function test_exportBlocked_data() {
        return [
            { tag: "offered", catalogue: true, failed: false, text: "" },
            { tag: "no catalogue", catalogue: false, failed: false,
              text: "No outcome list configured for this account yet" },
            { tag: "no catalogue wins", catalogue: false, failed: true,
              text: "No outcome list configured for this account yet" },
            { tag: "outcomes failed", catalogue: true, failed: true,
              text: "Outcomes could not be loaded: try again before exporting their usage" }
        ]
    }
    function test_exportBlocked(data) {
        compare(Logic.exportBlocked(data.catalogue, data.failed), data.text)
    }

    function test_connectSub_data() {
        return [
            { tag: "1 of 8", connected: 1, total: 8, text: "13% connect rate" },
            { tag: "2 of 3", connected: 2, total: 3, text: "67% connect rate" },
            { tag: "1 of 3", connected: 1, total: 3, text: "33% connect rate" },
            { tag: "29 of 200 rounds the exact half up", connected: 29, total: 200, text: "15% connect rate" },
            { tag: "no calls", connected: 0, total: 0, text: "" }
        ]
    }
    function test_connectSub(data) {
        compare(Logic.connectSub(data.connected, data.total), data.text)
    }

    function test_barFrac_data() {
        return [
            { tag: "busiest fills", total: 12, peak: 12, frac: 1 },
            { tag: "half", total: 6, peak: 12, frac: 0.5 },
            { tag: "peak 0 empty bucket", total: 0, peak: 0, frac: 0 },
            { tag: "never above the slot", total: 5, peak: 3, frac: 1 }
        ]
    }
    function test_barFrac(data) {
        compare(Logic.barFrac(data.total, data.peak), data.frac)
        verify(Logic.chartPeak(data.peak) >= 1)
    }

    function test_chartTitle_data() {
        return [
            { tag: "week", range: "week", title: "Call volume by day" },
            { tag: "month", range: "month", title: "Call volume by week" },
            { tag: "other", range: "year", title: "Call volume by day" }
        ]
    }
    function test_chartTitle(data) {
        compare(Logic.chartTitle(data.range), data.title)
    }

    // Bars are a share of the first (largest) count in whole percent.
    function test_outcomeRows_data() {
        return [
            { tag: "largest fills", list: [{ key: "a", label: "A", count: 8 }, { key: "b", label: "B", count: 1 }],
              fracs: [1, 0.13] },
            { tag: "two thirds", list: [{ key: "a", label: "A", count: 3 }, { key: "b", label: "B", count: 2 }],
              fracs: [1, 0.67] },
            { tag: "halves", list: [{ key: "a", label: "A", count: 16 }, { key: "b", label: "B", count: 8 },
                                    { key: "c", label: "C", count: 1 }],
              fracs: [1, 0.5, 0.06] },
            { tag: "empty", list: [], fracs: [] }
        ]
    }
    function test_outcomeRows(data) {
        const rows = Logic.outcomeRows(data.list)
        compare(rows.map(r => r.frac), data.fracs)
        compare(rows.map(r => r.key), data.list.map(e => e.key))
    }

    // Each outcome's share of all tagged calls, to a tenth of a percent: the shares of one whole
    // round by largest remainder (the earlier on a tie), so the column adds up to 100 %.
    function test_exportShares_data() {
        const n = (key, count) => ({ key: key, count: count })
        return [
            { tag: "halves", counts: [n("a", 1), n("b", 1)], shares: ["50%", "50%"] },
            { tag: "3 and 5 of 8", counts: [n("a", 3), n("b", 5)], shares: ["37.5%", "62.5%"] },
            { tag: "thirds", counts: [n("a", 1), n("b", 1), n("c", 1)], shares: ["33.4%", "33.3%", "33.3%"] },
            { tag: "sixths", counts: ["a", "b", "c", "d", "e", "f"].map(k => n(k, 1)),
              shares: ["16.7%", "16.7%", "16.7%", "16.7%", "16.6%", "16.6%"] },
            { tag: "1 and 15 of 16", counts: [n("a", 1), n("b", 15)], shares: ["6.3%", "93.7%"] },
            { tag: "2 and 1 of 3", counts: [n("a", 2), n("b", 1)], shares: ["66.7%", "33.3%"] },
            { tag: "all", counts: [n("a", 4)], shares: ["100%"] },
            { tag: "none used", counts: [n("a", 0), n("b", 4)], shares: ["", "100%"] },
            { tag: "not in the breakdown", counts: [n("a", 2)], extra: "x", shares: ["100%", ""] },
            { tag: "no total", counts: [n("a", 0)], shares: [""] }
        ]
    }
    function test_exportShares(data) {
        const keys = data.counts.map(c => c.key).concat(data.extra ? [data.extra] : [])
        const file = Logic.exportFile(keys.map(k => ({ key: k, label: k })), data.counts, esc)
        const lines = file.text.split("\n").slice(1, -1)
        compare(lines.map(l => l.split(",")[8]), data.shares)
    }

    function test_neutralise_data() {
        return [
            { tag: "equals", s: "=HYPERLINK(\"x\")", out: "'=HYPERLINK(\"x\")" },
            { tag: "plus", s: "+91 call", out: "'+91 call" },
            { tag: "minus", s: "-1+2", out: "'-1+2" },
            { tag: "at", s: "@SUM(A1)", out: "'@SUM(A1)" },
            { tag: "tab", s: "\t=1", out: "'\t=1" },
            { tag: "carriage return", s: "\r=1", out: "'\r=1" },
            { tag: "inner sign", s: "not = sure", out: "not = sure" },
            { tag: "leading blank", s: "  Callback", out: "  Callback" },
            { tag: "colour", s: "#22c55e", out: "#22c55e" },
            { tag: "empty", s: "", out: "" }
        ]
    }
    function test_neutralise(data) {
        compare(Logic.neutralise(data.s), data.out)
    }

    readonly property var counts: [
        { key: "interested", label: "Interested", count: 3 },
        { key: "callback", label: "Callback", count: 1 },
        { key: "Interested", label: "Interested", count: 4 }
    ]

    function test_exportRow_data() {
        return [
            { tag: "default outcome with usage", d: { key: "interested", label: "Interested", color: "#22c55e",
              icon: "check", isDefault: true }, parent: "",
              row: "interested,Interested,,outcome,yes,#22c55e,check,3,37.5%" },
            { tag: "key match is case-sensitive", d: { key: "INTERESTED", label: "Loud", color: "", icon: "" },
              parent: "", row: "INTERESTED,Loud,,outcome,no,,,," },
            { tag: "default flag must be the boolean", d: { key: "x", label: "X", isDefault: "true" }, parent: "",
              row: "x,X,,outcome,no,,,," },
            { tag: "sub-outcome", d: { key: "callback", label: "Call me later", color: "#f59e0b", icon: "clock",
              isDefault: true }, parent: "interested",
              row: "callback,Call me later,interested,sub-outcome,no,#f59e0b,clock,1,12.5%" },
            { tag: "quoted label", d: { key: "k", label: "Busy, \"call\"\nlater" }, parent: "",
              row: "k,\"Busy, \"\"call\"\"\nlater\",,outcome,no,,,," },
            { tag: "blanks and semicolons stay", d: { key: "k", label: "  a; b\tc" }, parent: "",
              row: "k,  a; b\tc,,outcome,no,,,," },
            { tag: "formula label", d: { key: "k", label: "=1+1", icon: "@x" }, parent: "",
              row: "k,'=1+1,,outcome,no,,'@x,," },
            { tag: "missing fields", d: {}, parent: "", row: ",,,outcome,no,,,," }
        ]
    }
    function test_exportRow(data) {
        compare(Logic.exportRow(data.d, data.parent, counts, esc), data.row)
    }

    function test_exportFile_data() {
        const catalogue = [
            { key: "a", label: "A", children: [{ key: "a1", label: "A1" }, { key: "a2", label: "A2" },
                                               { key: "a3", label: "A3", children: [{ key: "deep", label: "Deep" }] }] },
            { key: "b", label: "B" }
        ]
        return [
            { tag: "two outcomes, three sub-outcomes", catalogue: catalogue, outcomes: 2, subs: 3,
              keys: ["a", "a1", "a2", "a3", "b"],
              types: ["outcome", "sub-outcome", "sub-outcome", "sub-outcome", "outcome"] },
            { tag: "an outcome without a key keeps its sub-outcomes apart",
              catalogue: [{ label: "No key", children: [{ key: "c1", label: "C1" }] }], outcomes: 1, subs: 1,
              keys: ["", "c1"], types: ["outcome", "sub-outcome"] },
            { tag: "empty catalogue", catalogue: [], outcomes: 0, subs: 0, keys: [], types: [] }
        ]
    }
    function test_exportFile(data) {
        const file = Logic.exportFile(data.catalogue, [], esc)
        compare(file.outcomes, data.outcomes)
        compare(file.subOutcomes, data.subs)
        verify(file.text.endsWith("\n"))
        verify(file.text.indexOf("\r") < 0)
        const lines = file.text.split("\n")
        compare(lines.pop(), "")
        compare(lines.shift(), "key,label,parent_key,type,is_default,colour,icon,times_used,share_of_tagged")
        compare(lines.map(l => l.split(",")[0]), data.keys)
        compare(lines.map(l => l.split(",")[3]), data.types)
    }

    function test_exportName_data() {
        return [
            { tag: "week with usage", range: "week", counts: [{ key: "a", count: 1 }],
              name: "orvix-dispositions-week.csv" },
            { tag: "month with usage", range: "month", counts: [{ key: "a", count: 1 }],
              name: "orvix-dispositions-month.csv" },
            { tag: "no breakdown", range: "month", counts: [], name: "orvix-dispositions-catalog.csv" }
        ]
    }
    function test_exportName(data) {
        compare(Logic.exportName(data.range, data.counts), data.name)
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import "../../qml/dialer/DialerFormat.js" as DialerFormat

TestCase {
    name: "DialerFormat"

    function test_percent_data() {
        return [
            { tag: "29 of 200", part: 29, whole: 200, want: 15 },
            { tag: "1 of 3", part: 1, whole: 3, want: 33 },
            { tag: "2 of 3", part: 2, whole: 3, want: 67 },
            { tag: "1 of 8 halves up", part: 1, whole: 8, want: 13 },
            { tag: "1 of 200 halves up", part: 1, whole: 200, want: 1 },
            { tag: "0 of 0", part: 0, whole: 0, want: 0 },
            { tag: "5 of 0", part: 5, whole: 0, want: 0 },
            { tag: "200 of 200", part: 200, whole: 200, want: 100 },
            { tag: "over the whole", part: 7, whole: 5, want: 140 },
            { tag: "fraction halves up", part: 0.125, whole: 1, want: 13 },
            { tag: "fraction", part: 0.994, whole: 1, want: 99 },
        ]
    }
    function test_percent(data) {
        compare(DialerFormat.percent(data.part, data.whole), data.want)
    }

    // Whole-percent shares of parts of one whole: the floors, then a point each to the parts
    // with the largest remainders (the earlier on a tie) until they add up to the share of the
    // parts together, 100 when they make up the whole.
    function test_percentShares_data() {
        return [
            { tag: "171 and 29 of 200", parts: [171, 29], whole: 200, want: [86, 14] },
            { tag: "1 and 7 of 8", parts: [1, 7], whole: 8, want: [13, 87] },
            { tag: "thirds", parts: [1, 1, 1], whole: 3, want: [34, 33, 33] },
            { tag: "2 and 1 of 3", parts: [2, 1], whole: 3, want: [67, 33] },
            { tag: "largest remainder, not the first", parts: [1, 5, 3], whole: 9, want: [11, 56, 33] },
            { tag: "already whole", parts: [10, 6, 3, 1], whole: 20, want: [50, 30, 15, 5] },
            { tag: "part of the whole", parts: [1, 1], whole: 3, want: [34, 33] },
            { tag: "one part", parts: [29], whole: 200, want: [15] },
            { tag: "empty whole", parts: [0, 0], whole: 0, want: [0, 0] },
            { tag: "no parts", parts: [], whole: 5, want: [] },
            { tag: "a zero part", parts: [0, 8], whole: 8, want: [0, 100] },
        ]
    }
    function test_percentShares(data) {
        const got = DialerFormat.percentShares(data.parts, data.whole)
        compare(got, data.want)
    }

    function test_figure_data() {
        return [
            { tag: "zero", x: 0, want: "0" },
            { tag: "half up", x: 2.5, want: "3" },
            { tag: "below half", x: 11.49, want: "11" },
            { tag: "whole", x: 12, want: "12" },
        ]
    }
    function test_figure(data) {
        compare(DialerFormat.figure(data.x), data.want)
    }

    function test_fmtDur_data() {
        return [
            { tag: "0 s", sec: 0, want: "0m" },
            { tag: "89 s", sec: 89, want: "1m" },
            { tag: "90 s", sec: 90, want: "2m" },
            { tag: "59 min 30 s", sec: 3570, want: "1h 0m" },
            { tag: "2 h 3 min", sec: 7380, want: "2h 3m" },
            { tag: "fractional", sec: 149.9, want: "2m" },
        ]
    }
    function test_fmtDur(data) {
        compare(DialerFormat.fmtDur(data.sec), data.want)
    }

    function test_fmtShort_data() {
        return [
            { tag: "0 s", sec: 0, want: "0:00" },
            { tag: "65 s", sec: 65, want: "1:05" },
            { tag: "59.7 s", sec: 59.7, want: "1:00" },
            { tag: "3599 s", sec: 3599, want: "59:59" },
            { tag: "3600 s", sec: 3600, want: "1h 0m" },
            { tag: "1 h 59 min 40 s", sec: 7180, want: "2h 0m" },
            { tag: "1 h 29 min 30 s", sec: 5370, want: "1h 30m" },
        ]
    }
    function test_fmtShort(data) {
        compare(DialerFormat.fmtShort(data.sec), data.want)
    }
}

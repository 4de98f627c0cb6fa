// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer
import "../../qml/dialer/DailyCallsLogic.js" as Logic

Item {
    id: host
    width: 320
    height: 200

    Component {
        id: chartComponent
        DailyCallsChart { width: 300 }
    }

    function week(totals) {
        const names = ["Tue", "Wed", "Thu", "Fri", "Sat", "Sun", "Mon"]
        return totals.map((t, i) => ({ "label": names[i], "total": t, "inbound": 1, "outbound": t - 1,
                                        "connected": Math.floor(t / 2) }))
    }

    TestCase {
        name: "DailyCallsChart"
        when: windowShown

        function init() {
            analytics.series = []
            analytics.seriesPeak = 0
            analytics.loading = false
            analytics.calls = []
        }

        // Labels of the window on the day of "now": the last bucket is always today.
        function test_bucketLabels_data() {
            return [
                { tag: "week, a minute before midnight", range: "week", now: new Date(2024, 3, 1, 23, 59, 30),
                  first: "Tue", last: "Mon", count: 7 },
                { tag: "week, just after midnight", range: "week", now: new Date(2024, 3, 2, 0, 0, 30),
                  first: "Wed", last: "Tue", count: 7 },
                { tag: "week across a month end", range: "week", now: new Date(2024, 2, 31, 23, 59),
                  first: "Mon", last: "Sun", count: 7 },
                { tag: "month", range: "month", now: new Date(2024, 3, 1, 12, 0),
                  first: "15 Jan", last: "1 Apr", count: 12 },
                { tag: "month, next day", range: "month", now: new Date(2024, 3, 2, 0, 0, 1),
                  first: "16 Jan", last: "2 Apr", count: 12 },
            ]
        }
        function test_bucketLabels(data) {
            const labels = Logic.bucketLabels(data.range, data.now)
            compare(labels.length, data.count)
            compare(labels[0], data.first)
            compare(labels[labels.length - 1], data.last)
        }

        // A series binned yesterday is stale after midnight; today's is not.
        function test_isStale_data() {
            const monday = [{ "label": "Sun" }, { "label": "Mon" }]
            return [
                { tag: "same day", series: monday, now: new Date(2024, 3, 1, 23, 59, 59), want: false },
                { tag: "after midnight", series: monday, now: new Date(2024, 3, 2, 0, 0, 1), want: true },
                { tag: "nothing fetched", series: [], now: new Date(2024, 3, 2, 0, 0, 1), want: false },
            ]
        }
        function test_isStale(data) {
            compare(Logic.isStale(data.series, "week", data.now), data.want)
        }

        function test_msToMidnight_data() {
            return [
                { tag: "30 s before", now: new Date(2024, 3, 1, 23, 59, 30), want: 30000 },
                { tag: "at midnight", now: new Date(2024, 3, 2, 0, 0, 0), want: 24 * 3600 * 1000 },
                { tag: "noon", now: new Date(2024, 3, 2, 12, 0, 0), want: 12 * 3600 * 1000 },
            ]
        }
        function test_msToMidnight(data) {
            compare(Logic.msToMidnight(data.now), data.want)
        }

        // The nearest bucket, clamped: 5 buckets on 108 px are 25 px apart from x 4.
        function test_hoverIndex_data() {
            return [
                { tag: "left of the first", x: -10, n: 5, want: 0 },
                { tag: "on the first", x: 4, n: 5, want: 0 },
                { tag: "just below half way", x: 16.4, n: 5, want: 0 },
                { tag: "half way halves up", x: 16.5, n: 5, want: 1 },
                { tag: "right of the last", x: 500, n: 5, want: 4 },
                { tag: "one bucket", x: 50, n: 1, want: -1 },
            ]
        }
        function test_hoverIndex(data) {
            compare(Logic.hoverIndex(data.x, 108, data.n), data.want)
        }

        function test_geometry_data() {
            return [
                { tag: "first x", got: Logic.px(0, 7, 108), want: 4 },
                { tag: "last x", got: Logic.px(6, 7, 108), want: 104 },
                { tag: "single bucket centred", got: Logic.px(0, 1, 108), want: 54 },
                { tag: "peak at 8", got: Logic.py(5, 5, 84), want: 8 },
                { tag: "zero 6 above the bottom", got: Logic.py(0, 5, 84), want: 78 },
                { tag: "peak never below 1", got: Logic.peakOf(0), want: 1 },
            ]
        }
        function test_geometry(data) {
            compare(data.got, data.want)
        }

        // The curve starts on the first bucket, bends through midpoints and ends on the last.
        function test_curve() {
            const s = [{ "total": 0 }, { "total": 2 }, { "total": 1 }]
            const c = Logic.curve(s, "total", 108, 84, 2)
            compare(c.start.x, 4)
            compare(c.start.y, 78)
            compare(c.segments.length, 3)
            compare(c.segments[0].x, 29)
            compare(c.segments[0].y, 43)
            compare(c.segments[2].x, 104)
            compare(c.segments[2].cx, 104)
        }

        function test_emptyText_data() {
            return [
                { tag: "loading", loading: true, series: [], want: "Loading…", shown: true },
                { tag: "nothing", loading: false, series: [], want: "No calls yet", shown: true },
                { tag: "one bucket", loading: false, series: [{ "label": "Mon", "total": 1 }], want: "No calls yet", shown: true },
                { tag: "a week", loading: false, series: host.week([1, 2, 3, 4, 5, 6, 7]), want: "No calls yet", shown: false },
            ]
        }
        function test_emptyText(data) {
            analytics.loading = data.loading
            analytics.series = data.series
            const c = createTemporaryObject(chartComponent, host)
            const t = findChild(c, "emptyText")
            compare(t.visible, data.shown)
            compare(t.text, data.want)
        }

        // Hovering picks the nearest bucket and shows its figures; new data clears the mark.
        function test_hover() {
            analytics.series = host.week([1, 2, 3, 4, 5, 6, 5])
            analytics.seriesPeak = 6
            const c = createTemporaryObject(chartComponent, host)
            const chart = c.chart
            waitForRendering(c)
            mouseMove(chart, 1, chart.height / 2)
            tryCompare(chart, "hoverIdx", 0)
            mouseMove(chart, chart.width - 1, chart.height / 2)
            tryCompare(chart, "hoverIdx", 6)
            compare(findChild(chart, "tip").text, "Mon: 5 calls · 2 connected · 1 in / 4 out")
            analytics.series = host.week([1, 1, 1, 1, 1, 1, 1])
            compare(chart.hoverIdx, -1)
        }

        // The tip says "call" for a bucket of one call and "calls" otherwise.
        function test_tipCountWord_data() {
            return [
                { tag: "one call", total: 1, want: "Mon: 1 call · 0 connected · 0 in / 1 out" },
                { tag: "no call", total: 0, want: "Mon: 0 calls · 0 connected · 0 in / 0 out" },
                { tag: "two calls", total: 2, want: "Mon: 2 calls · 0 connected · 0 in / 2 out" }
            ]
        }
        function test_tipCountWord(data) {
            analytics.series = host.week([3, 3, 3, 3, 3, 3]).concat([{ "label": "Mon", "total": data.total, "inbound": 0,
                                                                       "outbound": data.total, "connected": 0 }])
            analytics.seriesPeak = 3
            const c = createTemporaryObject(chartComponent, host)
            waitForRendering(c)
            mouseMove(c.chart, c.chart.width - 1, c.chart.height / 2)
            tryCompare(c.chart, "hoverIdx", 6)
            compare(findChild(c.chart, "tip").text, data.want)
        }

        // Every bucket is labelled; the same labels again rebuild nothing, new ones do.
        function test_labels() {
            analytics.series = host.week([1, 2, 3, 4, 5, 6, 7])
            const c = createTemporaryObject(chartComponent, host)
            const labels = () => findChildren(c, "dayLabel")
            compare(labels().length, 7)
            const first = labels()[0]
            analytics.series = host.week([7, 6, 5, 4, 3, 2, 1])
            verify(labels()[0] === first)
            analytics.series = [{ "label": "Wed", "total": 1 }, { "label": "Thu", "total": 2 }]
            compare(labels().length, 2)
            verify(labels()[0] !== first)
            compare(labels()[1].font.bold, true)
            compare(labels()[0].font.bold, false)
        }

        // Twelve weekly labels in a narrow card thin out from today backwards until none overlaps;
        // the title names the range.
        function test_labelsFit_data() {
            const months = ["15 Jan", "22 Jan", "29 Jan", "5 Feb", "12 Feb", "19 Feb", "26 Feb", "4 Mar",
                            "11 Mar", "18 Mar", "25 Mar", "1 Apr"]
            return [
                { tag: "12 weeks, narrow", range: "month", labels: months, width: 240, title: "Weekly calls", all: false },
                { tag: "12 weeks, wide", range: "month", labels: months, width: 900, title: "Weekly calls", all: true },
                { tag: "7 days", range: "week", labels: ["Tue", "Wed", "Thu", "Fri", "Sat", "Sun", "Mon"], width: 240,
                  title: "Daily calls", all: true }
            ]
        }
        function test_labelsFit(d) {
            analytics.range = d.range
            analytics.series = d.labels.map(l => ({ "label": l, "total": 1, "inbound": 0, "outbound": 1, "connected": 1 }))
            const c = createTemporaryObject(chartComponent, host, { "width": d.width })
            waitForRendering(c)
            compare(findChildren(c, "chartTitle")[0].text, d.title)
            const shown = findChildren(c, "dayLabel").filter(t => t.visible)
            compare(shown.length === d.labels.length, d.all)
            compare(shown[shown.length - 1].text, d.labels[d.labels.length - 1])
            for (let i = 1; i < shown.length; ++i)
                verify(shown[i - 1].x + shown[i - 1].width <= shown[i].x, shown[i - 1].text + " overlaps " + shown[i].text)
            analytics.range = "week"
        }

        function findChildren(item, name) {
            let out = []
            if (item.objectName === name)
                out.push(item)
            for (let i = 0; i < item.children.length; ++i)
                out = out.concat(findChildren(item.children[i], name))
            return out
        }
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer
import "../../qml/analytics/TotalsLogic.js" as TotalsLogic

// The call summary and call transfers pages, and their shared logic.
Item {
    id: host
    width: 1000
    height: 2400

    Component {
        id: summaryComponent
        SummaryScreen { height: host.height }
    }
    Component {
        id: transfersComponent
        TransfersScreen { height: host.height }
    }

    TestCase {
        id: tc
        name: "Totals"
        when: windowShown

        function init() {
            analytics.calls = []
            analytics.range = "week"
            analytics.loading = false
            analytics.error = ""
            analytics.truncated = false
            analytics.outcomesFailed = false
            analytics.callsFailed = false
            analytics.callsUnread = 0
            analytics.totalCalls = 0
            analytics.inboundCalls = 0
            analytics.outboundCalls = 0
            analytics.connectedCalls = 0
            analytics.missedCalls = 0
            analytics.transferredCalls = 0
            analytics.totalDurationSec = 0
            analytics.avgDurationSec = 0
        }

        function set(figures) {
            for (const k in figures)
                analytics[k] = figures[k]
        }
        function make(page, width) {
            const s = createTemporaryObject(page === "summary" ? summaryComponent : transfersComponent,
                                            host, { "width": width || 1000 })
            verify(s)
            waitForRendering(s)
            return s
        }
        function all(item, name, out) {
            if (item.objectName === name && item.visible)
                out.push(item)
            for (let i = 0; i < item.children.length; ++i)
                all(item.children[i], name, out)
            return out
        }
        function one(item, name) {
            const found = all(item, name, [])
            compare(found.length, 1, name)
            return found[0]
        }
        function shown(item, name) { return all(item, name, []).length > 0 }
        function tiles(s) {
            const grid = one(s, "tileGrid")
            const out = []
            for (let i = 0; i < grid.children.length; ++i) {
                const t = grid.children[i]
                if (t.label !== undefined && t.visible)
                    out.push(t)
            }
            return out.sort((a, b) => a.y - b.y || a.x - b.x)
        }
        function texts(item, out) {
            if (typeof item.text === "string" && item.visible)
                out.push(item.text)
            for (let i = 0; i < item.children.length; ++i)
                texts(item.children[i], out)
            return out
        }

        function test_refresh_data() {
            return [
                { tag: "summary", page: "summary", button: "sumRefresh" },
                { tag: "transfers", page: "transfers", button: "trRefresh" }
            ]
        }
        // Once on creation, then once per click of the refresh button and of the error's retry.
        function test_refresh(data) {
            const s = make(data.page)
            compare(analytics.calls.filter(c => c.name === "refresh").length, 1)
            mouseClick(one(s, data.button))
            compare(analytics.calls.filter(c => c.name === "refresh").length, 2)
            analytics.error = "Request failed. Please try again."
            mouseClick(one(s, "retryButton"))
            compare(analytics.calls.filter(c => c.name === "refresh").length, 3)
        }

        // The dispositions' retry: reached with Tab, ringed, named, and Space loads again.
        function test_outcomesRetry_data() {
            return [ { tag: "summary", page: "summary" }, { tag: "transfers", page: "transfers" } ]
        }
        function test_outcomesRetry(data) {
            analytics.outcomesFailed = true
            const s = make(data.page)
            const retry = one(one(s, "outcomesStrip"), "retryButton")
            compare(retry.Accessible.name, "Try again")
            s.forceActiveFocus()
            for (let i = 0; i < 10 && s.Window.activeFocusItem !== retry; ++i)
                keyClick(Qt.Key_Tab)
            compare(s.Window.activeFocusItem, retry)
            tryCompare(findChild(retry, "focusRing"), "opacity", 1)
            keyClick(Qt.Key_Space)
            compare(analytics.calls.filter(c => c.name === "refresh").length, 2)
        }

        function test_range_data() {
            return [
                { tag: "summary month", page: "summary", range: "month", text: "Last 12 weeks" },
                { tag: "summary week", page: "summary", range: "week", text: "Last 7 days" },
                { tag: "transfers other", page: "transfers", range: "year", text: "Last 7 days" },
                { tag: "transfers month", page: "transfers", range: "month", text: "Last 12 weeks" }
            ]
        }
        function test_range(data) {
            const s = make(data.page)
            analytics.range = data.range
            compare(one(s, "rangeTitle").text, data.text)
        }

        // The page's states: the figures, the empty state and the failure, never zeros as news.
        function test_states_data() {
            const some = { "totalCalls": 8, "outboundCalls": 1, "inboundCalls": 7, "transferredCalls": 2 }
            const fail = "Request failed. Please try again."
            return [
                { tag: "summary empty", page: "summary", f: {}, seen: "hero,tileGrid,emptyState" },
                { tag: "summary loading", page: "summary", f: { "loading": true }, seen: "hero,tileGrid" },
                { tag: "summary filled", page: "summary", f: some, seen: "hero,tileGrid" },
                { tag: "summary failed, nothing held", page: "summary", f: { "error": fail }, seen: "errorStrip" },
                { tag: "summary failed over figures", page: "summary", f: Object.assign({ "error": fail }, some),
                  seen: "errorStrip,hero,tileGrid" },
                { tag: "transfers empty", page: "transfers", f: {}, seen: "hero,tileGrid,emptyState" },
                { tag: "transfers none transferred", page: "transfers", f: { "totalCalls": 5 },
                  seen: "hero,tileGrid,emptyState" },
                { tag: "transfers loading", page: "transfers", f: { "loading": true }, seen: "hero,tileGrid" },
                { tag: "transfers filled", page: "transfers", f: some, seen: "hero,tileGrid" },
                { tag: "transfers failed, nothing held", page: "transfers", f: { "error": fail }, seen: "errorStrip" },
                // No calls read and nothing held: loading again clears the failure, not the zeros' meaning.
                { tag: "summary calls failed", page: "summary", f: { "callsFailed": true, "error": fail },
                  seen: "errorStrip" },
                { tag: "summary calls failed, loading again", page: "summary",
                  f: { "callsFailed": true, "error": "", "loading": true }, seen: "" },
                { tag: "transfers calls failed", page: "transfers", f: { "callsFailed": true, "error": fail },
                  seen: "errorStrip" },
                { tag: "transfers calls failed, loading again", page: "transfers",
                  f: { "callsFailed": true, "error": "", "loading": true }, seen: "" },
                // Dispositions that failed to load: no "no transfers", and a held count stays.
                { tag: "summary outcomes failed", page: "summary", f: Object.assign({ "outcomesFailed": true }, some),
                  seen: "outcomesStrip,hero,tileGrid" },
                { tag: "transfers outcomes failed, nothing held", page: "transfers",
                  f: { "totalCalls": 5, "outcomesFailed": true }, seen: "outcomesStrip" },
                { tag: "transfers outcomes failed over a held count", page: "transfers",
                  f: Object.assign({ "outcomesFailed": true }, some), seen: "outcomesStrip,hero,tileGrid" },
                // Calls without their id are in no figure, and said beside the figures.
                { tag: "summary with calls unread", page: "summary", f: Object.assign({ "callsUnread": 2 }, some),
                  seen: "callsUnread,hero,tileGrid", unread: "2 calls could not be read and are not counted." },
                { tag: "transfers with a call unread", page: "transfers", f: Object.assign({ "callsUnread": 1 }, some),
                  seen: "callsUnread,hero,tileGrid", unread: "1 call could not be read and is not counted." }
            ]
        }
        function test_states(data) {
            set(data.f)
            const s = make(data.page)
            const names = ["errorStrip", "outcomesStrip", "callsUnread", "hero", "tileGrid", "emptyState"]
            compare(names.filter(n => shown(s, n)).join(","), data.seen)
            if (data.unread)
                compare(one(s, "callsUnread").text, data.unread)
            if (data.f.error)
                compare(one(s, "errorText").text, data.f.error)
            if (data.f.outcomesFailed)
                compare(one(one(s, "outcomesStrip"), "errorText").text, "Transfers could not be loaded.")
            compare(one(s, "loadingBar").running, !!data.f.loading)
        }

        // Shares come from the shared helper, which rounds an exact half of integer counts up:
        // 29 of 200 is 14.5 %, so 15. The parts of one whole (outbound and inbound, connected and
        // not) add up to 100 %: the one left short by rounding takes the point, the first on a tie.
        function test_summaryFigures_data() {
            return [
                { tag: "one out, seven in",
                  f: { "totalCalls": 8, "outboundCalls": 1, "inboundCalls": 7, "connectedCalls": 6, "missedCalls": 2,
                       "totalDurationSec": 7500, "avgDurationSec": 1250 },
                  hero: "8", talk: "2h 5m of talk time", legend: "Outbound 13%|Inbound 87%", outShare: 1 / 8,
                  tiles: "1/13% of all calls|7/87% of all calls|0/0% of all calls|6/75% connect rate|2/25% of all calls|20m/across connected calls" },
                { tag: "171 out, 29 in",
                  f: { "totalCalls": 200, "outboundCalls": 171, "inboundCalls": 29, "transferredCalls": 3,
                       "connectedCalls": 171, "missedCalls": 29 },
                  hero: "200", talk: "0m of talk time", legend: "Outbound 86%|Inbound 14%", outShare: 171 / 200,
                  tiles: "171/86% of all calls|29/14% of all calls|3/2% of all calls|171/86% connect rate|29/14% of all calls|0m/across connected calls" },
                { tag: "thirds",
                  f: { "totalCalls": 3, "outboundCalls": 2, "inboundCalls": 1, "connectedCalls": 1, "missedCalls": 2 },
                  hero: "3", talk: "0m of talk time", legend: "Outbound 67%|Inbound 33%", outShare: 2 / 3,
                  tiles: "2/67% of all calls|1/33% of all calls|0/0% of all calls|1/33% connect rate|2/67% of all calls|0m/across connected calls" },
                { tag: "29 transferred of 200",
                  f: { "totalCalls": 200, "outboundCalls": 200, "transferredCalls": 29, "connectedCalls": 200 },
                  hero: "200", talk: "0m of talk time", legend: "Outbound 100%|Inbound 0%", outShare: 1,
                  tiles: "200/100% of all calls|0/0% of all calls|29/15% of all calls|200/100% connect rate|0/0% of all calls|0m/across connected calls" },
                { tag: "cut at the cap",
                  f: { "truncated": true, "totalCalls": 2000, "outboundCalls": 500, "inboundCalls": 1500,
                       "connectedCalls": 2000, "totalDurationSec": 3600, "avgDurationSec": 1 },
                  hero: "2000+", talk: "1h 0m of talk time", legend: "Outbound 25%|Inbound 75%", outShare: 0.25,
                  tiles: "500+/25% of all calls|1500+/75% of all calls|0+/0% of all calls|2000+/100% connect rate|0+/0% of all calls|0m/across connected calls" },
                { tag: "no calls",
                  f: {}, hero: "0", talk: "0m of talk time", legend: "", outShare: -1,
                  tiles: "0/0% of all calls|0/0% of all calls|0/0% of all calls|0/0% connect rate|0/0% of all calls|0m/across connected calls" },
                { tag: "no digit grouping",
                  f: { "totalCalls": 12345, "inboundCalls": 12345 },
                  hero: "12345", talk: "0m of talk time", legend: "Outbound 0%|Inbound 100%", outShare: 0,
                  tiles: "0/0% of all calls|12345/100% of all calls|0/0% of all calls|0/0% connect rate|0/0% of all calls|0m/across connected calls" },
                { tag: "outcomes failed over a held count",
                  f: { "totalCalls": 8, "outboundCalls": 8, "transferredCalls": 2, "outcomesFailed": true },
                  hero: "8", talk: "0m of talk time", legend: "Outbound 100%|Inbound 0%", outShare: 1,
                  tiles: "8/100% of all calls|0/0% of all calls|2/Outcomes not loaded|0/0% connect rate|0/0% of all calls|0m/across connected calls" },
                { tag: "outcomes failed, none held",
                  f: { "totalCalls": 8, "outboundCalls": 8, "outcomesFailed": true },
                  hero: "8", talk: "0m of talk time", legend: "Outbound 100%|Inbound 0%", outShare: 1,
                  tiles: "8/100% of all calls|0/0% of all calls|\u2014/Outcomes not loaded|0/0% connect rate|0/0% of all calls|0m/across connected calls" }
            ]
        }
        function test_summaryFigures(data) {
            set(data.f)
            const s = make("summary")
            compare(one(s, "heroValue").text, data.hero)
            compare(one(s, "talkTime").text, data.talk)
            compare(tiles(s).map(t => t.value + "/" + t.sub).join("|"), data.tiles)
            if (data.outShare < 0) {
                verify(!shown(s, "splitBar"))
                verify(!shown(s, "legend"))
                return
            }
            compare(texts(one(s, "legend"), []).join("|"), data.legend)
            const bar = one(s, "splitBar")
            fuzzyCompare(all(s, "outboundSegment", [])[0].width, bar.width * data.outShare, 0.01)
        }

        function test_transfersFigures_data() {
            return [
                { tag: "29 of 200", f: { "totalCalls": 200, "transferredCalls": 29 },
                  hero: "29", share: "15% of 200 total calls", tiles: "29|171|15%" },
                { tag: "no calls", f: {}, hero: "0", share: "0% of 0 total calls", tiles: "0|0|0%" },
                { tag: "more transferred than counted", f: { "totalCalls": 3, "transferredCalls": 5 },
                  hero: "5", share: "167% of 3 total calls", tiles: "5|0|167%" },
                { tag: "cut at the cap", f: { "truncated": true, "totalCalls": 2000, "transferredCalls": 100 },
                  hero: "100+", share: "5% of 2000+ total calls", tiles: "100+|1900+|5%" },
                { tag: "no digit grouping", f: { "totalCalls": 20000, "transferredCalls": 12345 },
                  hero: "12345", share: "62% of 20000 total calls", tiles: "12345|7655|62%" },
                // A count held from an earlier load is set against no total of this one.
                { tag: "outcomes failed over a held count", f: { "totalCalls": 10, "transferredCalls": 4, "outcomesFailed": true },
                  hero: "4", share: "\u2014 of 10 total calls", tiles: "4|\u2014|\u2014" },
                { tag: "outcomes failed over a count above this total",
                  f: { "totalCalls": 10, "transferredCalls": 40, "outcomesFailed": true },
                  hero: "40", share: "\u2014 of 10 total calls", tiles: "40|\u2014|\u2014" }
            ]
        }
        function test_transfersFigures(data) {
            set(data.f)
            const s = make("transfers")
            compare(one(s, "heroValue").text, data.hero)
            compare(one(s, "shareLine").text, data.share)
            compare(tiles(s).map(t => t.value).join("|"), data.tiles)
        }

        // The grid reads its own width: the page less its side padding (28 px each side).
        function test_columns_data() {
            return [
                { tag: "summary at 620", page: "summary", grid: 620, cols: 3 },
                { tag: "summary below 620", page: "summary", grid: 619, cols: 2 },
                { tag: "summary narrow", page: "summary", grid: 244, cols: 2 },
                { tag: "transfers at 620", page: "transfers", grid: 620, cols: 3 },
                { tag: "transfers below 620", page: "transfers", grid: 619, cols: 1 }
            ]
        }
        function test_columns(data) {
            const s = make(data.page, data.grid + 2 * Theme.pagePadH)
            const grid = one(s, "tileGrid")
            waitForItemPolished(grid)
            compare(grid.width, data.grid)
            compare(grid.columns, data.cols)
            const t = tiles(s)
            compare(t[1].y === t[0].y, data.cols > 1)
            verify(t.every(x => x.x + x.width <= grid.width + 0.5))
        }
    }
}

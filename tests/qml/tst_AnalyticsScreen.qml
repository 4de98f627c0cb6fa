// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer
import "support/Waits.js" as Waits

Item {
    id: host
    width: 1000
    height: 2000

    Component {
        id: screenComponent
        AnalyticsScreen {
            height: host.height
        }
    }

    function bucket(label, outbound, inbound) {
        return { "label": label, "total": outbound + inbound, "outbound": outbound, "inbound": inbound,
                 "connected": 0 }
    }

    readonly property var weekSeries: [
        bucket("Mon", 6, 6), bucket("Tue", 3, 3), bucket("Wed", 0, 4), bucket("Thu", 5, 0),
        bucket("Fri", 0, 0), bucket("Sat", 1, 0), bucket("Sun", 0, 0)
    ]

    readonly property var catalogue: [
        { "key": "interested", "label": "Interested", "color": "#22c55e", "icon": "check", "isDefault": true,
          "children": [
              { "key": "callback_later", "label": "Call back later", "color": "#f59e0b", "icon": "clock",
                "isDefault": false, "children": [] },
              { "key": "demo", "label": "=HYPERLINK(\"http://x\")", "color": "#3b82f6", "icon": "calendar",
                "isDefault": false, "children": [] },
              { "key": "price", "label": "Price, too \"high\"", "isDefault": false }
          ] },
        { "key": "not_interested", "label": "Not interested", "color": "#ef4444", "icon": "x", "isDefault": false,
          "children": [] },
        { "key": "@bad", "label": "-1 refund", "color": "", "icon": "" },
        { "key": "voicemail", "label": "  Voicemail; left", "color": "#64748b", "icon": "phone-off",
          "isDefault": false, "children": [] }
    ]
    // "transferred" is tagged but not in the catalogue: it still counts in the total of 8.
    readonly property var tagged: [
        { "key": "transferred", "label": "Transferred", "count": 4 },
        { "key": "interested", "label": "Interested", "count": 3 },
        { "key": "not_interested", "label": "Not Interested", "count": 1 }
    ]

    TestCase {
        id: tc
        name: "AnalyticsScreen"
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
            analytics.outcomesUnread = 0
            analytics.totalCalls = 0
            analytics.connectedCalls = 0
            analytics.transferredCalls = 0
            analytics.totalDurationSec = 0
            analytics.avgDurationSec = 0
            analytics.series = []
            analytics.seriesPeak = 0
            analytics.dispositions = []
            analytics.outcomes = []
            dialer.dispositions = []
            fileIo.calls = []
            fileIo._savedPath = ""
            fileIo._error = ""
            fileIo._cancelled = false
        }

        function make(width) {
            const s = createTemporaryObject(screenComponent, host, { "width": width === undefined ? 1000 : width })
            verify(s)
            return s
        }

        function refreshes() {
            return analytics.calls.filter(c => c.name === "refresh").length
        }

        function visibleChildren(item, name) {
            const out = []
            const walk = it => {
                if (it.objectName === name && it.visible)
                    out.push(it)
                for (let i = 0; i < it.children.length; ++i)
                    walk(it.children[i])
            }
            walk(item)
            return out
        }

        function saves() {
            return fileIo.calls.filter(c => c.name === "saveTextFile").map(c => c.args)
        }

        // tests/qml/data/disposition_export.csv: the file as the writer saves it, with the
        // byte-order mark it adds.
        function golden() {
            const xhr = new XMLHttpRequest()
            let text = null
            xhr.onreadystatechange = () => {
                if (xhr.readyState === XMLHttpRequest.DONE)
                    text = xhr.responseText
            }
            xhr.open("GET", Qt.resolvedUrl("data/disposition_export.csv"))
            xhr.send()
            tryVerify(() => text !== null)
            verify(text.length > 0)
            return text.charCodeAt(0) === 0xFEFF ? text.slice(1) : text
        }

        function test_refreshOnceOnCreation() {
            const s = make()
            compare(refreshes(), 1)
            s.visible = false
            s.visible = true
            compare(refreshes(), 1)
        }

        function test_rangeSwitch_data() {
            return [
                { tag: "week to month", from: "week", click: "month", range: "month", title: "Call volume by week" },
                { tag: "month to week", from: "month", click: "week", range: "week", title: "Call volume by day" },
                { tag: "active segment", from: "week", click: "week", range: "week", title: "Call volume by day" }
            ]
        }
        function test_rangeSwitch(data) {
            analytics.range = data.from
            const s = make()
            let writes = 0
            const count = () => ++writes
            analytics.rangeChanged.connect(count)
            mouseClick(findChild(s, "rangeSegment_" + data.click))
            analytics.rangeChanged.disconnect(count)
            compare(analytics.range, data.range)
            compare(writes, data.from === data.click ? 0 : 1)
            compare(findChild(s, "chartTitle").text, data.title)
            verify(findChild(s, "rangeSegment_" + data.range).active)
        }

        // The switch and the refresh are reached with Tab in reading order, show a ring, and
        // take Return, Enter and Space.
        function test_rangeBarByKeyboard_data() {
            return [
                { tag: "By week by Space", key: Qt.Key_Space, stop: 2, range: "month", refreshes: 1 },
                { tag: "This week by Return", key: Qt.Key_Return, stop: 1, from: "month", range: "week", refreshes: 1 },
                { tag: "Refresh by Return", key: Qt.Key_Return, stop: 3, range: "week", refreshes: 2 },
                { tag: "Refresh by Space", key: Qt.Key_Space, stop: 3, range: "week", refreshes: 2 },
            ]
        }
        function test_rangeBarByKeyboard(d) {
            analytics.range = d.from || "week"
            const s = make()
            const order = [findChild(s, "rangeSegment_week"), findChild(s, "rangeSegment_month"),
                           findChild(s, "refreshButton")]
            s.forceActiveFocus()
            let it = null
            for (let i = 0; i < d.stop; ++i) {
                keyClick(Qt.Key_Tab)
                it = s.Window.activeFocusItem
                compare(it, order[i], "Tab " + (i + 1) + " went to " + (it ? it.objectName : "nothing"))
            }
            let ring = null
            for (let i = 0; i < it.children.length; ++i) {
                const c = it.children[i]
                if (c.innerRadius !== undefined && c.shown !== undefined)
                    ring = c
            }
            verify(ring && ring.visible, "no ring on " + it.objectName)
            keyClick(d.key)
            compare(analytics.range, d.range)
            compare(refreshes(), d.refreshes)
        }

        // The button stays live while a load runs: a press starts a newer one.
        function test_refreshButton_data() {
            return [ { tag: "idle", loading: false }, { tag: "while loading", loading: true } ]
        }
        function test_refreshButton(data) {
            analytics.loading = data.loading
            const s = make()
            compare(findChild(s, "loadingLabel").visible, data.loading)
            mouseClick(findChild(s, "refreshButton"))
            compare(refreshes(), 2)
        }

        function test_states_data() {
            return [
                { tag: "loading before any figures", loading: true, error: "", truncated: false, total: 0,
                  connected: 0, talk: 0, avg: 0, transferred: 0, series: [], peak: 0,
                  values: ["0", "0", "0m", "0"], subs: ["", "", "avg 0m", ""], columns: 0 },
                { tag: "error keeps the last figures", loading: false, error: "Request failed. Please try again.",
                  truncated: false, total: 8, connected: 1, talk: 3600, avg: 59, transferred: 2,
                  series: host.weekSeries, peak: 12,
                  values: ["8", "1", "1h 0m", "2"], subs: ["", "13% connect rate", "avg 0m", ""], columns: 7 },
                { tag: "empty window", loading: false, error: "", truncated: false, total: 0, connected: 0, talk: 0,
                  avg: 0, transferred: 0, series: host.weekSeries.map(b => host.bucket(b.label, 0, 0)), peak: 0,
                  values: ["0", "0", "0m", "0"], subs: ["", "", "avg 0m", ""], columns: 7 },
                { tag: "filled", loading: false, error: "", truncated: false, total: 3, connected: 2, talk: 7500,
                  avg: 3750, transferred: 1, series: host.weekSeries, peak: 12,
                  values: ["3", "2", "2h 5m", "1"], subs: ["", "67% connect rate", "avg 1h 2m", ""], columns: 7 },
                { tag: "cut at the cap", loading: false, error: "", truncated: true, total: 2000, connected: 1000,
                  talk: 60, avg: 0, transferred: 5, series: host.weekSeries, peak: 12,
                  values: ["2000+", "1000+", "1m+", "5+"],
                  subs: ["Latest calls only, older ones not counted", "50% connect rate", "avg 0m", ""], columns: 7 },
                { tag: "outcomes failed over a held count", loading: false, error: "", truncated: false, total: 3,
                  connected: 2, talk: 7500, avg: 3750, transferred: 1, outcomesFailed: true, series: host.weekSeries,
                  peak: 12, values: ["3", "2", "2h 5m", "1"],
                  subs: ["", "67% connect rate", "avg 1h 2m", "Outcomes not loaded"], columns: 7 },
                { tag: "outcomes failed, none held", loading: false, error: "", truncated: false, total: 3,
                  connected: 2, talk: 7500, avg: 3750, transferred: 0, outcomesFailed: true, series: host.weekSeries,
                  peak: 12, values: ["3", "2", "2h 5m", "\u2014"],
                  subs: ["", "67% connect rate", "avg 1h 2m", "Outcomes not loaded"], columns: 7 }
            ]
        }
        function test_states(data) {
            analytics.loading = data.loading
            analytics.error = data.error
            analytics.truncated = data.truncated
            analytics.totalCalls = data.total
            analytics.connectedCalls = data.connected
            analytics.totalDurationSec = data.talk
            analytics.avgDurationSec = data.avg
            analytics.transferredCalls = data.transferred
            analytics.outcomesFailed = !!data.outcomesFailed
            analytics.series = data.series
            analytics.seriesPeak = data.peak
            const s = make()
            compare(findChild(s, "loadingLabel").visible, data.loading)
            const strip = findChild(s, "errorStrip")
            compare(strip.visible, data.error !== "")
            if (strip.visible) {
                compare(strip.height, 40)
                compare(findChild(s, "errorText").text, data.error)
            }
            const tiles = ["tileTotal", "tileConnected", "tileTalk", "tileTransferred"].map(n => findChild(s, n))
            compare(tiles.map(t => t.value), data.values)
            compare(tiles.map(t => t.sub), data.subs)
            const cols = visibleChildren(s, "barCol")
            compare(cols.length, data.columns)
            compare(findChild(s, "barsRow").height, 168)
        }

        // Calls that could not be read, with nothing held: beside the error no tile and no "none
        // recorded" speaks for the window. Figures held from the same window stay with it.
        function test_callsFailed_data() {
            const failure = "Request failed. Please try again."
            return [
                { tag: "nothing read", error: failure, failed: true, total: 0, series: [], tiles: false, empty: false,
                  note: "Calls could not be loaded" },
                { tag: "nothing read, loading again", error: "", failed: true, loading: true, total: 0, series: [],
                  tiles: false, empty: false, note: "Loading…" },
                { tag: "held figures", error: failure, failed: false, total: 8, series: host.weekSeries, tiles: true,
                  empty: true, note: "" },
                { tag: "a window without calls", error: "", failed: false, total: 0,
                  series: host.weekSeries.map(b => host.bucket(b.label, 0, 0)), tiles: true, empty: true, note: "" }
            ]
        }
        // The chart and the outcomes card left without figures say so inside their own boxes,
        // also to a screen reader, rather than stand empty.
        function boxNotes(card) {
            return visibleChildren(card, "unreadNote").map(t => t.text + "/" + t.Accessible.name)
        }
        function test_callsFailed(data) {
            analytics.error = data.error
            analytics.callsFailed = data.failed
            analytics.loading = !!data.loading
            analytics.totalCalls = data.total
            analytics.series = data.series
            const s = make()
            compare(findChild(s, "errorStrip").visible, data.error !== "")
            compare(findChild(s, "tiles").visible, data.tiles)
            compare(findChild(s, "dispoEmpty").visible, data.empty)
            compare(findChild(s, "outcomesError").visible, false)
            compare(findChild(s, "reportLinks").visible, true)
            const notes = data.note === "" ? [] : [data.note + "/" + data.note]
            compare(boxNotes(findChild(s, "volumeChart")), notes)
            compare(boxNotes(findChild(s, "dispositionsCard")), notes)
        }

        // Calls the backend gave without their id, or outcomes without their call, are in no
        // figure: the page says how many.
        function test_callsUnread_data() {
            return [
                { tag: "none", note: "callsUnread", unread: 0, text: "" },
                { tag: "one", note: "callsUnread", unread: 1, text: "1 call could not be read and is not counted." },
                { tag: "some", note: "callsUnread", unread: 4, text: "4 calls could not be read and are not counted." },
                { tag: "no outcome", note: "outcomesUnread", unread: 0, text: "" },
                { tag: "one outcome", note: "outcomesUnread", unread: 1,
                  text: "1 outcome could not be read and is not counted." },
                { tag: "some outcomes", note: "outcomesUnread", unread: 3,
                  text: "3 outcomes could not be read and are not counted." }
            ]
        }
        function test_callsUnread(data) {
            analytics.totalCalls = 8
            analytics.series = host.weekSeries
            analytics[data.note] = data.unread
            const s = make()
            const note = findChild(s, data.note)
            compare(note.visible, data.text !== "")
            if (data.text !== "")
                compare(note.text, data.text)
            verify(findChild(s, "tiles").visible)
        }

        // The error strip is announced: an alert carrying the failure's text.
        function test_errorStripIsAnAlert() {
            analytics.error = "Request failed. Please try again."
            const s = make()
            const strip = findChild(s, "errorStrip")
            compare(strip.Accessible.role, Accessible.AlertMessage)
            compare(strip.Accessible.name, "Request failed. Please try again.")
            verify(findChild(s, "errorText").Accessible.ignored, "the text is read once, through its strip")
        }

        function test_longErrorStaysOneLine() {
            analytics.error = "Request failed: " + "the server answered with something very long ".repeat(20)
            const s = make(420)
            const text = findChild(s, "errorText")
            compare(findChild(s, "errorStrip").height, 40)
            verify(text.truncated)
            verify(text.lineCount <= 1)
        }

        function test_tileGrid_data() {
            return [ { tag: "wide", width: 1000, columns: 4 }, { tag: "narrow", width: 420, columns: 2 } ]
        }
        function test_tileGrid(data) {
            const s = make(data.width)
            const grid = findChild(s, "tiles")
            compare(grid.columns, data.columns)
            verify(findChild(s, "tileTransferred").x + findChild(s, "tileTransferred").width <= grid.width + 0.5)
        }

        // The tiles' headings stand level along each row, whichever tiles carry a sub-line.
        function test_tileHeadingsLevel_data() {
            return [
                { tag: "wide, no calls", width: 1000, f: {} },
                { tag: "wide, calls", width: 1000, f: { "totalCalls": 8, "connectedCalls": 6 } },
                { tag: "wide, cut at the cap", width: 1000, f: { "totalCalls": 2000, "connectedCalls": 9, "truncated": true } },
                { tag: "narrow, outcomes failed", width: 420, f: { "totalCalls": 8, "outcomesFailed": true } }
            ]
        }
        function test_tileHeadingsLevel(d) {
            for (const k in d.f)
                analytics[k] = d.f[k]
            const s = make(d.width)
            waitForRendering(s)
            const caption = tile => {
                const stack = [tile]
                while (stack.length) {
                    const it = stack.pop()
                    if (it !== tile && it.text === tile.label)
                        return it
                    for (let i = 0; i < it.children.length; ++i)
                        stack.push(it.children[i])
                }
                return null
            }
            const rows = {}
            for (const name of ["tileTotal", "tileConnected", "tileTalk", "tileTransferred"]) {
                const tile = findChild(s, name)
                const c = caption(tile)
                verify(c, name)
                const top = Math.round(tile.mapToItem(s, 0, 0).y)
                rows[top] = (rows[top] || []).concat([name + " " + Math.round(c.mapToItem(s, 0, 0).y)])
            }
            for (const top in rows) {
                const ys = rows[top].map(r => r.split(" ")[1])
                compare(ys.filter(y => y !== ys[0]).length, 0, rows[top].join(", "))
            }
        }

        // Stacks scale to the busiest bucket; one direction only is one segment filling the stack.
        function test_bars_data() {
            return [
                { tag: "busiest fills its slot", index: 0, frac: 1, outFrac: 0.5, inFrac: 0.5 },
                { tag: "half the busiest is half as tall", index: 1, frac: 0.5, outFrac: 0.5, inFrac: 0.5 },
                { tag: "inbound only", index: 2, frac: 4 / 12, outFrac: 0, inFrac: 1 },
                { tag: "outbound only", index: 3, frac: 5 / 12, outFrac: 1, inFrac: 0 },
                { tag: "empty bucket shows a baseline", index: 4, frac: 0, outFrac: 0, inFrac: 0 }
            ]
        }
        function test_bars(data) {
            analytics.series = host.weekSeries
            analytics.seriesPeak = 12
            const s = make()
            const cols = visibleChildren(s, "barCol")
            const col = cols.find(c => c.modelData.label === host.weekSeries[data.index].label)
            // Columns share the row side by side, oldest first.
            tryVerify(() => !isPolishScheduled(findChild(s, "barsRow")))
            fuzzyCompare(col.x, data.index * (col.width + 8), 0.5)
            verify(col.width > 0)
            verify(col.slotHeight > 0)
            fuzzyCompare(col.stackHeight, col.slotHeight * data.frac, 0.5)
            const stack = findChild(col, "stack")
            compare(stack.visible, data.frac > 0)
            compare(findChild(col, "baseline").visible, data.frac === 0)
            const out = findChild(col, "outboundSegment")
            const inb = findChild(col, "inboundSegment")
            compare(out.visible, data.outFrac > 0)
            compare(inb.visible, data.inFrac > 0)
            if (data.frac > 0) {
                fuzzyCompare(out.height, col.stackHeight * data.outFrac, 0.5)
                fuzzyCompare(inb.height, col.stackHeight * data.inFrac, 0.5)
                // Outbound on top.
                if (out.visible && inb.visible) {
                    tryVerify(() => !isPolishScheduled(stack))
                    fuzzyCompare(inb.y, out.height, 0.5)
                }
            }
        }

        function test_peakZeroGivesBaselines() {
            analytics.series = host.weekSeries.map(b => host.bucket(b.label, 0, 0))
            analytics.seriesPeak = 0
            const s = make()
            const cols = visibleChildren(s, "barCol")
            compare(cols.map(c => c.peak), [1, 1, 1, 1, 1, 1, 1])
            compare(visibleChildren(s, "baseline").length, 7)
            compare(visibleChildren(s, "stack").length, 0)
        }

        // Each list on its own scale: the first row fills its track, the rest in whole percent of it.
        function test_outcomeFractions_data() {
            return [
                { tag: "dispositions", list: "dispositions", counts: [8, 4, 1], fracs: [1, 0.5, 0.13] },
                { tag: "call assist", list: "outcomes", counts: [3, 2, 1], fracs: [1, 0.67, 0.33] }
            ]
        }
        function test_outcomeFractions(data) {
            analytics[data.list] = data.counts.map((c, i) => ({ "key": "k" + i, "label": "K" + i, "count": c }))
            const s = make()
            const bars = findChild(s, data.list === "outcomes" ? "assistBars" : "dispositionBars")
            verify(bars.visible)
            const rows = visibleChildren(bars, "outcomeRow").sort((a, b) => a.y - b.y)
            compare(rows.map(r => r.frac), data.fracs)
            for (let i = 0; i < rows.length; ++i) {
                const fill = findChild(rows[i], "fill")
                fuzzyCompare(fill.width, fill.parent.width * data.fracs[i], 0.5)
            }
            compare(findChild(s, "assistBars").visible, data.list === "outcomes")
            compare(findChild(s, "assistSeparator").visible, data.list === "outcomes")
            compare(findChild(s, "assistHeader").visible, data.list === "outcomes")
        }

        function test_breakdownEmpty_data() {
            return [
                { tag: "nothing tagged, no assist", outcomes: [], hint: "Set one at the end of a call to see the breakdown here." },
                { tag: "nothing tagged, assist read some", outcomes: [{ "key": "RTP", "label": "RTP", "count": 2 }],
                  hint: "Tag a call in the picker to compare your own outcome against what Assist heard." }
            ]
        }
        function test_breakdownEmpty(data) {
            analytics.outcomes = data.outcomes
            const s = make()
            verify(findChild(s, "dispoEmpty").visible)
            compare(findChild(s, "dispoEmptyHint").text, data.hint)
            compare(findChild(s, "assistHeader").visible, data.outcomes.length > 0)
        }

        function test_buttonState_data() {
            return [
                { tag: "no catalogue", catalogue: [], counts: [], range: "week", enabled: true, refused: true,
                  tip: "No outcome list configured for this account yet" },
                { tag: "catalogue without usage", catalogue: host.catalogue, counts: [], range: "week", enabled: true,
                  tip: "Outcomes and sub-outcomes with their reporting keys" },
                { tag: "month usage", catalogue: host.catalogue, counts: host.tagged, range: "month", enabled: true,
                  tip: "Outcomes, sub-outcomes and how often each was used this month" },
                { tag: "outcomes failed", catalogue: host.catalogue, counts: host.tagged, range: "month", enabled: true, refused: true,
                  failed: true, tip: "Outcomes could not be loaded: try again before exporting their usage" }
            ]
        }
        function test_buttonState(data) {
            dialer.dispositions = data.catalogue
            analytics.dispositions = data.counts
            analytics.outcomesFailed = !!data.failed
            analytics.range = data.range
            const s = make()
            const btn = findChild(s, "downloadButton")
            compare(btn.enabled, data.enabled)
            compare(btn.tooltipText, data.tip)
            // A refused export saves nothing and says why where the export's note goes.
            mouseClick(btn)
            compare(saves().length, data.refused ? 0 : 1)
            if (data.refused) {
                compare(s.dispoNote, data.tip)
                verify(s.dispoFailed)
            }
        }

        // The file goes out as the golden file holds it, less the byte-order mark the writer adds.
        function test_exportGolden() {
            dialer.dispositions = host.catalogue
            analytics.dispositions = host.tagged
            analytics.range = "month"
            fileIo._savedPath = "/home/agent/Downloads/orvix-dispositions-month.csv"
            const s = make()
            mouseClick(findChild(s, "downloadButton"))
            const expected = golden()
            compare(saves().length, 1)
            const args = saves()[0]
            compare(args[0], "Save dispositions")
            compare(args[1], "orvix-dispositions-month.csv")
            compare(args[2], "CSV files (*.csv);;All files (*)")
            compare(args[3].charCodeAt(0) === 0xFEFF, false)
            compare(args[3].split("\n"), expected.split("\n"))
            compare(args[3], expected)
            compare(s.dispoNote, "Saved 4 outcomes and 3 sub-outcomes, with usage for the month, to "
                    + "/home/agent/Downloads/orvix-dispositions-month.csv")
            compare(s.dispoFailed, false)
            verify(findChild(s, "dispoNote").visible)
            verify(s.dispoNoteTimer.running)
        }

        function test_exportOutcome_data() {
            return [
                { tag: "saved without usage", counts: [], path: "/tmp/x.csv", error: "", cancelled: false,
                  name: "orvix-dispositions-catalog.csv",
                  note: "Saved 4 outcomes and 3 sub-outcomes to /tmp/x.csv. Open Calls first if you want usage counts included.",
                  failed: false, timer: true },
                { tag: "write failed", counts: host.tagged, path: "", error: "Could not write that file: Permission denied",
                  cancelled: false, name: "orvix-dispositions-week.csv",
                  note: "Could not write that file: Permission denied", failed: true, timer: true },
                { tag: "cancelled keeps the earlier note", counts: host.tagged, path: "", error: "", cancelled: true,
                  name: "orvix-dispositions-week.csv", note: "earlier", failed: false, timer: false }
            ]
        }
        function test_exportOutcome(data) {
            dialer.dispositions = host.catalogue
            analytics.dispositions = data.counts
            fileIo._savedPath = data.path
            fileIo._error = data.error
            fileIo._cancelled = data.cancelled
            const s = make()
            s.dispoNote = "earlier"
            mouseClick(findChild(s, "downloadButton"))
            compare(saves().length, 1)
            compare(saves()[0][1], data.name)
            compare(s.dispoNote, data.note)
            compare(s.dispoFailed, data.failed)
            compare(s.dispoNoteTimer.running, data.timer)
            if (data.counts.length === 0)
                verify(saves()[0][3].split("\n").slice(1, -1).every(l => /,,$/.test(l)))
        }

        // Beside the button when there is room, on a line of its own below it on a narrow page.
        function test_noteClears_data() {
            return [ { tag: "wide", width: 1000, shown: "dispoNote", hidden: "dispoNoteNarrow" },
                     { tag: "narrow", width: 420, shown: "dispoNoteNarrow", hidden: "dispoNote" } ]
        }
        function test_noteClears(data) {
            dialer.dispositions = host.catalogue
            fileIo._savedPath = "/tmp/x.csv"
            const s = make(data.width)
            mouseClick(findChild(s, "downloadButton"))
            verify(findChild(s, data.shown).visible)
            verify(!findChild(s, data.hidden).visible)
            s.dispoNoteTimer.triggered()
            compare(s.dispoNote, "")
            verify(!findChild(s, data.shown).visible)
        }

        // On a narrow page the note has a line of its own under Download: when it goes, the
        // outcome row the pointer rests on below it stays where it was drawn. (At the page's end
        // the page's bounds already keep it.)
        function test_noteGoesMovingNothing_data() {
            return [ { tag: "a little short of the end", width: 600, height: 540, up: 20 },
                     { tag: "narrower, further up", width: 420, height: 500, up: 50 } ]
        }
        function test_noteGoesMovingNothing(d) {
            dialer.dispositions = host.catalogue
            analytics.dispositions = host.tagged
            analytics.series = host.weekSeries
            analytics.seriesPeak = 12
            fileIo._savedPath = "/tmp/x.csv"
            const s = make(d.width)
            s.height = d.height
            const flick = s.flick
            const button = findChild(s, "downloadButton")
            flick.contentY = Math.min(button.mapToItem(flick.contentItem, 0, 0).y - 20, flick.contentHeight - flick.height)
            Waits.frames(tc, s.Window.window, 1)
            mouseClick(button)
            verify(findChild(s, "dispoNoteNarrow").visible, "no note on a line of its own")
            s.dispoNoteTimer.stop() // held: it goes when the test says
            Waits.frames(tc, s.Window.window, 1) // the note laid out
            flick.contentY = flick.contentHeight - flick.height - d.up
            const view = flick.mapToItem(s, 0, 0)
            const bars = visibleChildren(findChild(s, "dispositionBars"), "outcomeRow").filter(
                r => r.mapToItem(s, 0, r.height).y <= view.y + flick.height)
            verify(bars.length > 0, "no outcome row in view")
            const row = bars[bars.length - 1]
            const at = row.mapToItem(s, row.width / 2, row.height / 2)
            mouseMove(s, at.x, at.y)
            Waits.frames(tc, s.Window.window, 1)
            const before = row.mapToItem(s, 0, 0).y
            const inPage = row.mapToItem(flick.contentItem, 0, 0).y
            s.dispoNoteTimer.triggered()
            // The frame that lays the note's going out, and two more for what it set off.
            Waits.frames(tc, s.Window.window, 3)
            verify(!findChild(s, "dispoNoteNarrow").visible, "the note stayed")
            verify(row.mapToItem(flick.contentItem, 0, 0).y < inPage - 10, "the note's going moved nothing up the page")
            compare(row.mapToItem(s, 0, 0).y, before)
        }

        // Outcomes that failed to load say so in the card, with a retry reached by keyboard; held
        // bars stay, the empty state does not claim "none", and the export writes nothing.
        function test_outcomesFailed_data() {
            return [
                { tag: "nothing held", counts: [], assist: [], bars: false },
                { tag: "held lists stay", counts: host.tagged, assist: [{ "key": "RTP", "label": "RTP", "count": 2 }],
                  bars: true }
            ]
        }
        function test_outcomesFailed(data) {
            dialer.dispositions = host.catalogue
            analytics.dispositions = data.counts
            analytics.outcomes = data.assist
            fileIo._savedPath = "/tmp/x.csv"
            const s = make()
            const card = findChild(s, "dispositionsCard")
            const notice = findChild(card, "outcomesError")
            verify(!notice.visible)
            compare(findChild(card, "dispoEmpty").visible, !data.bars)

            analytics.outcomesFailed = true
            verify(notice.visible)
            compare(findChild(notice, "errorText").text, "Outcomes could not be loaded.")
            compare(notice.Accessible.name, "Outcomes could not be loaded.")
            verify(!findChild(card, "dispoEmpty").visible)
            compare(findChild(card, "dispositionBars").visible, data.bars)
            compare(findChild(card, "assistBars").visible, data.bars)

            s.downloadDispositions()
            compare(saves().length, 0)
            compare(s.dispoNote, "Outcomes could not be loaded: try again before exporting their usage")
            verify(s.dispoFailed)

            const retry = findChild(notice, "retryButton")
            compare(retry.Accessible.name, "Try again")
            s.forceActiveFocus()
            for (let i = 0; i < 20 && s.Window.activeFocusItem !== retry; ++i)
                keyClick(Qt.Key_Tab)
            compare(s.Window.activeFocusItem, retry)
            tryCompare(findChild(retry, "focusRing"), "opacity", 1)
            keyClick(Qt.Key_Return)
            compare(refreshes(), 2)

            // Loaded again: the export runs.
            analytics.outcomesFailed = false
            verify(!notice.visible)
            s.downloadDispositions()
            compare(saves().length, 1)
        }

        function test_disabledButtonExportsNothing() {
            const s = make()
            mouseClick(findChild(s, "downloadButton"))
            compare(saves().length, 0)
            // The same click with a catalogue does export.
            dialer.dispositions = host.catalogue
            mouseClick(findChild(s, "downloadButton"))
            compare(saves().length, 1)
        }

        // The 12-week chart shows its labels whole: they thin out from the last week back where
        // the page is narrow, and those shown never overlap.
        function test_volumeLabelsWhole_data() {
            return [
                { tag: "wide", width: 1000 },
                { tag: "narrow", width: 420, thinned: true }
            ]
        }
        function test_volumeLabelsWhole(d) {
            const weeks = ["9 Dec", "16 Dec", "23 Dec", "30 Dec", "6 Jan", "13 Jan", "20 Jan", "27 Jan",
                           "3 Feb", "10 Feb", "17 Feb", "24 Feb"]
            analytics.range = "month"
            analytics.series = weeks.map(w => host.bucket(w, 3, 1))
            analytics.seriesPeak = 4
            const s = make(d.width)
            waitForRendering(s)
            const labels = visibleChildren(s, "barLabel")
            compare(labels.length, weeks.length)
            const shown = labels.filter(l => l.opacity > 0)
            compare(shown[shown.length - 1].text, "24 Feb")
            if (d.thinned)
                verify(shown.length < weeks.length, "thinned")
            const spans = shown.map(l => {
                const c = l.mapToItem(s, l.width / 2, 0).x
                return [c - l.implicitWidth / 2, c + l.implicitWidth / 2, l.text]
            })
            for (let i = 1; i < spans.length; ++i)
                verify(spans[i - 1][1] <= spans[i][0], spans[i - 1][2] + " overlaps " + spans[i][2])
            for (const l of shown)
                verify(!l.truncated, l.text + " is cut")
        }
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer
import "support/Waits.js" as Waits

Item {
    id: host
    width: 400
    height: 800

    property var now: new Date(2024, 3, 1, 23, 59, 30)

    Component {
        id: cardComponent
        WeeklyStatsCard {
            width: 360
            clock: function () { return host.now }
        }
    }
    Component {
        id: figureComponent
        AnimatedFigure { label: "Calls" }
    }

    readonly property var weekSeries: [
        { "label": "Tue", "total": 3, "inbound": 1, "outbound": 2, "connected": 2 },
        { "label": "Wed", "total": 9, "inbound": 2, "outbound": 7, "connected": 5 },
        { "label": "Thu", "total": 9, "inbound": 0, "outbound": 9, "connected": 4 },
        { "label": "Fri", "total": 0, "inbound": 0, "outbound": 0, "connected": 0 },
        { "label": "Sat", "total": 1, "inbound": 1, "outbound": 0, "connected": 1 },
        { "label": "Sun", "total": 0, "inbound": 0, "outbound": 0, "connected": 0 },
        { "label": "Mon", "total": 7, "inbound": 3, "outbound": 4, "connected": 4 }
    ]

    TestCase {
        name: "WeeklyStats"
        when: windowShown

        function init() {
            host.now = new Date(2024, 3, 1, 23, 59, 30)
            analytics.range = "week"
            analytics.loading = false
            analytics.error = ""
            analytics.outcomesFailed = false
            analytics.callsFailed = false
            analytics.series = []
            analytics.seriesPeak = 0
            analytics.dispositions = []
            analytics.totalCalls = 0
            analytics.connectedCalls = 0
            analytics.transferredCalls = 0
            analytics.inboundCalls = 0
            analytics.outboundCalls = 0
            analytics.missedCalls = 0
            analytics.totalDurationSec = 0
            analytics.avgDurationSec = 0
            analytics.calls = []
            call.state = "idle"
        }

        function fill() {
            analytics.series = host.weekSeries
            analytics.seriesPeak = 9
            analytics.totalCalls = 200
            analytics.connectedCalls = 29
            analytics.transferredCalls = 3
            analytics.inboundCalls = 7
            analytics.outboundCalls = 193
            analytics.missedCalls = 171
            analytics.totalDurationSec = 3570
            analytics.avgDurationSec = 65
            analytics.dispositions = [
                { "key": "interested", "label": "Interested", "count": 10 },
                { "key": "call_back", "label": "Call Back", "count": 6 },
                { "key": "no_answer", "label": "No Answer", "count": 3 },
                { "key": "dnc", "label": "DNC", "count": 1 }
            ]
        }
        function make() {
            const c = createTemporaryObject(cardComponent, host)
            verify(c)
            return c
        }
        function texts(item, name) { return findAll(item, name).map(t => t.text) }
        function findAll(item, name) {
            let out = []
            if (item.objectName === name)
                out.push(item)
            for (let i = 0; i < item.children.length; ++i)
                out = out.concat(findAll(item.children[i], name))
            return out
        }
        function figureText(card, name) { return findChild(findChild(card, name), "figure").text }

        // Every figure of a filled window, shares through the one percentage rule.
        function test_filled() {
            fill()
            const c = make()
            compare(findChild(c, "title").text, "This week")
            compare(findChild(c, "subtitle").text, "Busiest: Wed · 9 calls")
            compare(figureText(c, "callsFigure"), "200")
            compare(figureText(c, "connectedFigure"), "29")
            compare(figureText(c, "talkFigure"), "1h 0m")
            compare(figureText(c, "avgFigure"), "1:05")
            compare(figureText(c, "missedFigure"), "171")
            compare(findChild(c, "ringTip").text, "Connect rate: 29 of 200 calls answered")
            tryCompare(findChild(c, "ringText"), "text", "15%")
            compare(texts(c, "value"), ["200", "29", "20", "3"])
            compare(texts(c, "step").slice(1), ["15%", "69%", "15%"])
            compare(texts(c, "outcomeLabel"), ["Interested", "Call Back", "No Answer"])
            compare(texts(c, "outcomeCount"), ["10  ·  50%", "6  ·  30%", "3  ·  15%"])
            compare(findChild(c, "outcomesEmpty").visible, false)
        }

        // The top outcomes are shares of every outcome logged: where all of them show, they add
        // up to 100 %.
        function test_outcomeShares_data() {
            const row = (key, count) => ({ "key": key, "label": key, "count": count })
            return [
                { tag: "three of three", list: [row("a", 1), row("b", 1), row("c", 1)],
                  counts: ["1  ·  34%", "1  ·  33%", "1  ·  33%"] },
                { tag: "two, halves", list: [row("a", 7), row("b", 1)], counts: ["7  ·  88%", "1  ·  12%"] },
                { tag: "three of six shown", list: [row("a", 3), row("b", 1), row("c", 1), row("d", 1), row("e", 1), row("f", 1)],
                  counts: ["3  ·  38%", "1  ·  13%", "1  ·  13%"] }
            ]
        }
        function test_outcomeShares(data) {
            analytics.dispositions = data.list
            const c = make()
            compare(texts(c, "outcomeCount"), data.counts)
        }

        function test_states_data() {
            return [
                { tag: "empty", loading: false, fill: false, subtitle: "Your calling, at a glance", dash: false,
                  outcomes: "No outcomes logged yet — pick a disposition after a call." },
                { tag: "loading", loading: true, fill: false, subtitle: "Updating…", dash: true,
                  outcomes: "Loading…" },
                { tag: "month", loading: false, fill: true, range: "month", title: "Last 12 weeks",
                  subtitle: "Busiest: Wed · 9 calls", dash: false, outcomes: "" },
                { tag: "days without calls", loading: false, fill: false, idleDays: true,
                  subtitle: "Your calling, at a glance", dash: false,
                  outcomes: "No outcomes logged yet — pick a disposition after a call." },
            ]
        }
        function test_states(data) {
            if (data.fill)
                fill()
            if (data.idleDays)
                analytics.series = ["Mon", "Tue", "Wed"].map(l => ({ "label": l, "total": 0, "inbound": 0,
                                                                    "outbound": 0, "connected": 0 }))
            analytics.loading = data.loading
            analytics.range = data.range || "week"
            const c = make()
            compare(findChild(c, "title").text, data.title || "This week")
            compare(findChild(c, "subtitle").text, data.subtitle)
            compare(findChild(findChild(c, "callsFigure"), "dash").visible, data.dash)
            compare(findChild(findChild(c, "talkFigure"), "dash").visible, false)
            const empty = findChild(c, "outcomesEmpty")
            compare(empty.visible, data.outcomes !== "")
            if (data.outcomes !== "")
                compare(empty.text, data.outcomes)
        }

        // A count of one reads "call", any other count "calls", in the busiest day and the ring's tip.
        function test_countWords_data() {
            return [
                { tag: "one call", busiest: 1, total: 1, connected: 1, subtitle: "Busiest: Sat · 1 call",
                  tip: "Connect rate: 1 of 1 call answered" },
                { tag: "two calls", busiest: 2, total: 2, connected: 1, subtitle: "Busiest: Sat · 2 calls",
                  tip: "Connect rate: 1 of 2 calls answered" },
                { tag: "no connected call of one", busiest: 1, total: 1, connected: 0, subtitle: "Busiest: Sat · 1 call",
                  tip: "Connect rate: 0 of 1 call answered" }
            ]
        }
        function test_countWords(data) {
            analytics.series = ["Fri", "Sat", "Sun"].map(l => ({ "label": l, "total": l === "Sat" ? data.busiest : 0,
                                                              "inbound": 0, "outbound": 0, "connected": 0 }))
            analytics.totalCalls = data.total
            analytics.connectedCalls = data.connected
            const c = make()
            compare(findChild(c, "subtitle").text, data.subtitle)
            compare(findChild(c, "ringTip").text, data.tip)
        }

        // A failed refresh keeps the figures: the card goes on showing them, with no error.
        function test_error_keeps_figures() {
            fill()
            const c = make()
            analytics.loading = true
            analytics.error = "Request failed. Please try again."
            analytics.loading = false
            compare(findChild(c, "subtitle").text, "Busiest: Wed · 9 calls")
            compare(figureText(c, "callsFigure"), "200")
        }

        // Outcomes that could not be loaded: the call totals stand, a held outcome count shows as it
        // was and a held zero as a dash, a share or bar setting one against this load's calls as
        // nothing, and the header says so with a retry.
        function test_outcomesFailed_data() {
            const outcomes = ["Interested", "Call Back", "No Answer"]
            const counts = ["10  ·  50%", "6  ·  30%", "3  ·  15%"]
            return [
                { tag: "loaded", failed: false, values: ["200", "29", "20", "3"], steps: ["15%", "69%", "15%"],
                  bars: [true, true, true, true], outcomes: outcomes, counts: counts, empty: "" },
                { tag: "held counts", failed: true, values: ["200", "29", "20", "3"], steps: ["15%", "\u2014", "15%"],
                  bars: [true, true, false, false], outcomes: outcomes, counts: counts, empty: "" },
                { tag: "nothing held", failed: true, none: true, values: ["200", "29", "\u2014", "\u2014"],
                  steps: ["15%", "\u2014", "\u2014"], bars: [true, true, false, false], outcomes: [], counts: [],
                  empty: "\u2014" },
                { tag: "nothing held, loading again", failed: true, none: true, loading: true,
                  values: ["200", "29", "\u2014", "\u2014"], steps: ["15%", "\u2014", "\u2014"],
                  bars: [true, true, false, false], outcomes: [], counts: [], empty: "Loading…" },
                { tag: "nothing logged", failed: false, none: true, values: ["200", "29", "0", "0"],
                  steps: ["15%", "0%", "0%"], bars: [true, true, true, true], outcomes: [], counts: [],
                  empty: "No outcomes logged yet — pick a disposition after a call." }
            ]
        }
        function test_outcomesFailed(data) {
            fill()
            if (data.none) {
                analytics.dispositions = []
                analytics.transferredCalls = 0
            }
            analytics.outcomesFailed = data.failed
            analytics.loading = !!data.loading
            const c = make()
            compare(texts(c, "value"), data.values)
            compare(texts(c, "step").slice(1), data.steps)
            compare(findAll(c, "bar").map(b => b.visible), data.bars)
            compare(texts(c, "outcomeLabel"), data.outcomes)
            compare(texts(c, "outcomeCount"), data.counts)
            const empty = findChild(c, "outcomesEmpty")
            compare(empty.visible, data.empty !== "")
            if (data.empty !== "")
                compare(empty.text, data.empty)
            compare(findChild(c, "outcomesFailedNote").visible, data.failed)
            compare(findChild(c, "outcomesFailedNote").text, "Outcomes not loaded")
            compare(findChild(c, "outcomesRetry").visible, data.failed)
        }

        // The note and retry take room the card has anyway: it does not grow, nothing in it moves.
        function test_outcomesFailed_layout_data() {
            return [
                { tag: "held counts", none: false },
                { tag: "nothing held", none: true }
            ]
        }
        function test_outcomesFailed_layout(data) {
            fill()
            if (data.none) {
                analytics.dispositions = []
                analytics.transferredCalls = 0
            }
            const c = make()
            const watched = findAll(c, "stage").concat(findAll(c, "outcome"), [findChild(c, "analyticsLink")])
            const place = () => watched.map(i => { const p = i.mapToItem(c, 0, 0); return [p.x, p.y, i.width, i.height] })
            waitForRendering(c)
            const height = c.implicitHeight
            const before = place()
            analytics.outcomesFailed = true
            waitForRendering(c)
            verify(findChild(c, "outcomesRetry").visible)
            verify(c.implicitHeight <= height, "the card does not grow")
            compare(place(), before)
            const retry = findChild(c, "outcomesRetry")
            const note = findChild(c, "outcomesFailedNote")
            verify(note.width > 0 && note.x + note.width <= retry.x, "the note stands clear of the retry")
        }

        // The retry loads again once, by pointer or keyboard, with the kit's ring; none while a
        // load runs. Once the outcomes load it goes, and the keyboard moves on to the link.
        function test_outcomesRetry() {
            fill()
            analytics.outcomesFailed = true
            const c = make()
            const retry = findChild(c, "outcomesRetry")
            waitForRendering(c)
            const built = refreshes() // the card built over figures asks for fresh ones
            mouseClick(retry)
            compare(refreshes(), built + 1)
            analytics.loading = true
            mouseClick(retry)
            compare(refreshes(), built + 1)
            analytics.loading = false

            failOnWarning(/ReferenceError|TypeError/)
            c.forceActiveFocus()
            keyClick(Qt.Key_Tab)
            verify(retry.activeFocus)
            verify(findChild(retry, "focusRing").visible)
            keyClick(Qt.Key_Return)
            compare(refreshes(), built + 2)
            compare(retry.Accessible.name, "Try again")
            analytics.outcomesFailed = false
            verify(!retry.visible)
            const link = findChild(c, "analyticsLink")
            tryVerify(() => link.activeFocus, Waits.ceiling, "the keyboard on the link")
        }

        // Calls that could not be read, with nothing kept for the window: no figure reads as a
        // count, and the chart's room says so with a retry, also through the retry's own load,
        // where its note gives way to "Loading…".
        function test_callsFailed_data() {
            const dash = "\u2014"
            return [
                { tag: "nothing read", failed: true, loading: false, subtitle: "Your calling, at a glance",
                  figures: [true, true, true, true, true, true, true], ring: dash,
                  values: [dash, dash, dash, dash], steps: [dash, dash, dash], empty: dash,
                  note: "Figures could not be loaded" },
                { tag: "nothing read, loading again", failed: true, loading: true, subtitle: "Updating…",
                  figures: [true, true, true, true, true, true, true], ring: dash,
                  values: [dash, dash, dash, dash], steps: [dash, dash, dash], empty: "Loading…", note: "Loading…" },
                { tag: "a window without calls", failed: false, loading: false, subtitle: "Your calling, at a glance",
                  figures: [false, false, false, false, false, false, false], ring: "0%",
                  values: ["0", "0", "0", "0"], steps: ["0%", "0%", "0%"],
                  empty: "No outcomes logged yet — pick a disposition after a call.", chart: "No calls yet", note: "" },
                { tag: "loading the first time", failed: false, loading: true, subtitle: "Updating…",
                  figures: [true, true, false, false, false, false, false], ring: "0%",
                  values: ["0", "0", "0", "0"], steps: ["0%", "0%", "0%"], empty: "Loading…", chart: "Loading…",
                  note: "" }
            ]
        }
        // The text the chart's room shows in place of the chart, if any.
        function chartNote(c) {
            return ["callsFailedNote", "callsLoadingNote"].map(n => findChild(c, n))
                .filter(t => t && t.visible).map(t => t.text).join("|")
        }
        function test_callsFailed(data) {
            analytics.error = data.failed ? "Request failed. Please try again." : ""
            analytics.callsFailed = data.failed
            analytics.loading = data.loading
            const c = make()
            compare(findChild(c, "subtitle").text, data.subtitle)
            const figures = ["callsFigure", "connectedFigure", "talkFigure", "inboundFigure", "outboundFigure",
                             "missedFigure", "avgFigure"]
            compare(figures.map(n => findChild(findChild(c, n), "dash").visible), data.figures)
            compare(figures.map(n => findChild(findChild(c, n), "figure").visible), data.figures.map(d => !d))
            tryCompare(findChild(c, "ringText"), "text", data.ring)
            compare(texts(c, "value"), data.values)
            compare(texts(c, "step").slice(1), data.steps)
            compare(findAll(c, "bar").map(b => b.visible), data.values.map(() => !data.failed))
            compare(findChild(c, "outcomesEmpty").text, data.empty)
            compare(findChild(c, "emptyText").visible, !data.failed)
            if (!data.failed)
                compare(findChild(c, "emptyText").text, data.chart)
            compare(chartNote(c), data.note)
            compare(findChild(c, "callsRetry").visible, data.failed)
            // The outcomes' own note is for outcomes that failed beside calls that were read.
            compare(findChild(c, "outcomesFailedNote").visible, false)
        }

        // The note and its retry sit in the chart's empty room: the card keeps its size and
        // nothing in it moves, from the load a failure ends as from a card not yet fetched.
        function test_callsFailed_layout_data() {
            return [
                { tag: "never fetched", loading: false, width: 360 },
                { tag: "loading", loading: true, width: 360 },
                { tag: "loading, narrow", loading: true, width: 300 }
            ]
        }
        function test_callsFailed_layout(data) {
            analytics.loading = data.loading
            const c = createTemporaryObject(cardComponent, host, { "width": data.width })
            verify(c)
            const watched = findAll(c, "stage").concat([findChild(c, "callsFigure"), findChild(c, "avgFigure"),
                                                        findChild(c, "chart"), findChild(c, "analyticsLink")])
            const place = () => watched.map(i => { const p = i.mapToItem(c, 0, 0); return [p.x, p.y, i.width, i.height] })
            waitForRendering(c)
            const height = c.implicitHeight
            const before = place()
            analytics.error = "Request failed. Please try again."
            analytics.callsFailed = true
            analytics.loading = false
            waitForRendering(c)
            verify(findChild(c, "callsRetry").visible)
            compare(c.implicitHeight, height)
            compare(place(), before)
            const chart = findChild(c, "chart")
            for (const name of ["callsFailedNote", "callsRetry"]) {
                const item = findChild(c, name)
                const p = item.mapToItem(chart, 0, 0)
                verify(p.x >= 0 && p.y >= 0 && p.x + item.width <= chart.width && p.y + item.height <= chart.height,
                       name + " stays inside the chart's room")
            }
        }

        // A retry that fails again is a new alert: the alert leaves while the retry loads, with
        // "Loading…" read in its place, and shows again when the load fails. The room keeps its
        // size, and the pill its place and the keyboard.
        function test_callsFailedAgain() {
            analytics.error = "Request failed. Please try again."
            analytics.callsFailed = true
            const c = make()
            waitForRendering(c)
            const note = findChild(c, "callsFailedNote")
            const loadingNote = findChild(c, "callsLoadingNote")
            const retry = findChild(c, "callsRetry")
            const place = i => { const p = i.mapToItem(c, 0, 0); return [p.x, p.y, i.width, i.height] }
            const pill = place(retry)
            const room = place(note.parent)
            verify(note.visible)
            compare(note.Accessible.role, Accessible.AlertMessage)
            compare(note.Accessible.name, "Figures could not be loaded")
            retry.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            compare(refreshes(), 1)

            // The service clears the error and loads; the calls stay unread meanwhile.
            analytics.error = ""
            analytics.loading = true
            waitForRendering(c)
            verify(!note.visible, "the alert leaves while the retry loads")
            verify(loadingNote.visible)
            compare(loadingNote.Accessible.role, Accessible.StaticText)
            compare(loadingNote.Accessible.name, "Loading…")
            compare(place(retry), pill)
            compare(place(note.parent), room)
            verify(retry.activeFocus, "the pill keeps the keyboard through the load")

            analytics.error = "Request failed. Please try again."
            analytics.loading = false
            waitForRendering(c)
            verify(note.visible, "the second failure shows the alert again")
            verify(!loadingNote.visible)
            compare(note.Accessible.role, Accessible.AlertMessage)
            compare(place(retry), pill)
            compare(place(note.parent), room)
            verify(retry.activeFocus)
        }

        // The retry loads again once, by pointer or keyboard, with the kit's ring; none while a
        // load runs. Once figures arrive it goes, and the keyboard moves on to the link.
        function test_callsRetry() {
            analytics.error = "Request failed. Please try again."
            analytics.callsFailed = true
            const c = make()
            const retry = findChild(c, "callsRetry")
            waitForRendering(c)
            compare(refreshes(), 0)
            mouseClick(retry)
            compare(refreshes(), 1)
            analytics.loading = true
            mouseClick(retry)
            compare(refreshes(), 1)
            analytics.loading = false

            failOnWarning(/ReferenceError|TypeError/)
            c.forceActiveFocus()
            keyClick(Qt.Key_Tab)
            verify(retry.activeFocus)
            verify(findChild(retry, "focusRing").visible)
            keyClick(Qt.Key_Return)
            compare(refreshes(), 2)
            compare(retry.Accessible.name, "Try again")
            compare(retry.Accessible.role, Accessible.Button)
            fill()
            analytics.error = ""
            analytics.callsFailed = false
            verify(!retry.visible)
            const link = findChild(c, "analyticsLink")
            tryVerify(() => link.activeFocus, Waits.ceiling, "the keyboard on the link")
        }

        // Every text the card shows is read: by itself, or through the block that reads it as one.
        function readBy(item, card) {
            for (let a = item; a && a !== card.parent; a = a.parent) {
                if (a.Accessible.ignored)
                    continue
                if (a.Accessible.role !== Accessible.NoRole && a.Accessible.name !== "")
                    return a
            }
            return null
        }
        function shownTexts(item) {
            let out = []
            if (!item.visible)
                return out
            if (item.textFormat !== undefined && item.lineCount !== undefined && item.text !== "")
                out.push(item)
            for (let i = 0; i < item.children.length; ++i)
                out = out.concat(shownTexts(item.children[i]))
            return out
        }
        function test_screenReader_data() {
            const dash = "\u2014"
            return [
                { tag: "filled", fill: true,
                  names: { "subtitle": "Busiest: Wed · 9 calls", "ring": "Connect rate: 15%", "callsFigure": "Calls: 200",
                           "talkFigure": "Talk time: 1h 0m", "avgFigure": "Avg call: 1:05",
                           "stages": ["Dialed: 200", "Connected: 29 (15%)", "Outcome set: 20 (69%)",
                                      "Transferred: 3 (15%)"],
                           "outcomes": ["Interested: 10  ·  50%", "Call Back: 6  ·  30%", "No Answer: 3  ·  15%"],
                           // Each day's figures, which the eye gets from the chart's tooltip.
                           "days": ["Tue: 3 calls · 2 connected · 1 in / 2 out", "Wed: 9 calls · 5 connected · 2 in / 7 out",
                                    "Thu: 9 calls · 4 connected · 0 in / 9 out", "Fri: 0 calls · 0 connected · 0 in / 0 out",
                                    "Sat: 1 call · 1 connected · 1 in / 0 out", "Sun: 0 calls · 0 connected · 0 in / 0 out",
                                    "Mon: 7 calls · 4 connected · 3 in / 4 out"] } },
                { tag: "loading", loading: true,
                  names: { "subtitle": "Updating…", "callsFigure": "Calls: " + dash, "talkFigure": "Talk time: 0m",
                           "outcomesEmpty": "Loading…", "emptyText": "Loading…" } },
                { tag: "outcomes not loaded", fill: true, outcomesFailed: true, alert: "outcomesFailedNote",
                  names: { "outcomesFailedNote": "Outcomes not loaded",
                           "stages": ["Dialed: 200", "Connected: 29 (15%)", "Outcome set: 20 (" + dash + ")",
                                      "Transferred: 3 (15%)"] } },
                { tag: "calls not loaded", callsFailed: true, alert: "callsFailedNote",
                  names: { "callsFailedNote": "Figures could not be loaded", "ring": "Connect rate: " + dash,
                           "callsFigure": "Calls: " + dash, "missedFigure": "Missed: " + dash,
                           "stages": ["Dialed: " + dash, "Connected: " + dash + " (" + dash + ")",
                                      "Outcome set: " + dash + " (" + dash + ")",
                                      "Transferred: " + dash + " (" + dash + ")"] } }
            ]
        }
        function test_screenReader(data) {
            if (data.fill)
                fill()
            analytics.loading = !!data.loading
            analytics.outcomesFailed = !!data.outcomesFailed
            analytics.callsFailed = !!data.callsFailed
            const c = make()
            const shown = shownTexts(c)
            verify(shown.length > 10)
            for (const t of shown) {
                const reader = readBy(t, c)
                verify(reader !== null, "\"" + t.text + "\" is not read")
                verify([Accessible.StaticText, Accessible.AlertMessage, Accessible.Button, Accessible.Link]
                       .indexOf(reader.Accessible.role) >= 0, "\"" + t.text + "\" is read as role " + reader.Accessible.role)
                if (reader === t)
                    compare(t.Accessible.name, t.text)
            }
            for (const name in data.names) {
                const want = data.names[name]
                if (name === "stages" || name === "outcomes" || name === "days") {
                    const part = { "stages": "stage", "outcomes": "outcome", "days": "dayFigures" }[name]
                    compare(findAll(c, part).map(s => s.Accessible.name), want, name)
                    continue
                }
                compare(findChild(c, name).Accessible.name, want, name)
            }
            if (data.alert)
                compare(findChild(c, data.alert).Accessible.role, Accessible.AlertMessage)
        }

        // Funnel bars grow to their share of the first stage; a 0 keeps the 6 px minimum.
        function test_funnel_bars() {
            fill()
            analytics.transferredCalls = 0
            const c = make()
            const bars = findAll(c, "bar")
            compare(bars.length, 4)
            tryVerify(() => Math.abs(bars[0].width - bars[0].parent.width) < 0.5)
            tryVerify(() => Math.abs(bars[1].width - bars[0].parent.width * 29 / 200) < 0.5)
            compare(bars[3].width, 6)
        }

        // A notification with the same outcomes keeps the rows; a changed count rebuilds them.
        function test_outcome_rows_rebuilt_only_on_change() {
            fill()
            const c = make()
            const first = findAll(c, "outcome")[0]
            analytics.dispositions = analytics.dispositions.slice()
            verify(findAll(c, "outcome")[0] === first)
            analytics.dispositions = [{ "key": "interested", "label": "Interested", "count": 11 }]
            compare(findAll(c, "outcome").length, 1)
            verify(findAll(c, "outcome")[0] !== first)
        }

        function refreshes() { return analytics.calls.filter(x => x.name === "refresh").length }

        // At midnight the figures are asked for again and the timer is armed for the next one.
        function test_midnight() {
            fill()
            analytics.loading = true
            const c = make()
            compare(c.midnight.interval, 30000)
            verify(c.midnight.running)
            compare(refreshes(), 0)
            analytics.loading = false
            host.now = new Date(2024, 3, 2, 0, 0, 0)
            c.midnight.triggered()
            compare(refreshes(), 1)
            compare(c.midnight.interval, 24 * 3600 * 1000)
            verify(c.midnight.running)
        }

        // Built with figures already there (the screen is rebuilt after every call): ask again.
        function test_rebuild_refreshes_data() {
            return [
                { tag: "figures there", fill: true, loading: false, want: 1 },
                { tag: "nothing fetched yet", fill: false, loading: false, want: 0 },
                { tag: "a fetch running", fill: true, loading: true, want: 0 },
            ]
        }
        function test_rebuild_refreshes(data) {
            if (data.fill)
                fill()
            analytics.loading = data.loading
            make()
            compare(refreshes(), data.want)
        }

        // A call filed while the card is up re-evaluates once, when the call is back to idle.
        function test_filed_call() {
            const c = make()
            compare(refreshes(), 0)
            for (const st of ["connecting", "ringing", "in-progress", "completed"]) {
                call.state = st
                compare(refreshes(), 0, st)
            }
            call.state = "idle"
            compare(refreshes(), 1)
            call.state = "error"
            call.state = "idle"
            compare(refreshes(), 2)
        }

        // A figure built with its value shows it at once; a later value counts to it.
        function test_figure_counts() {
            const f = createTemporaryObject(figureComponent, host, { "value": 12 })
            compare(f.figure.text, "12")
            f.value = 5
            tryVerify(() => f.figure.shown < 12 && f.figure.shown > 5)
            tryCompare(f.figure, "text", "5")
            f.pending = true
            compare(findChild(f, "dash").visible, true)
            compare(f.figure.visible, false)
        }
    }
}

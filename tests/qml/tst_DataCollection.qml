// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls.Basic
import QtTest
import OrvixDialer
import "../../qml/incall/DataFieldLogic.js" as Logic
import "support/Waits.js" as Waits

// The data board: field kinds, choices, scales, quick dates across daylight-saving changes,
// zones, the keyed tiles that keep typed text, commits on focus loss, the Save button's states
// against a service that confirms, refuses or stalls, masked values and wrap-up holds.
Item {
    id: host
    width: 480
    height: 1300

    Component {
        id: panelC
        DataCollectionPanel { width: 460; height: 1200 }
    }
    Component {
        id: barC
        WrapupBar {}
    }
    ListModel { id: syncModel }
    Repeater {
        id: syncView
        model: syncModel
        delegate: Item {
            required property string key
            required property string value
        }
    }

    function find(item, name) {
        if (item.objectName === name)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const f = find(item.children[i], name)
            if (f)
                return f
        }
        return null
    }

    TestCase {
        name: "DataFieldLogic"

        function test_uiKind_data() {
            return [
                { tag: "boolean beats out of", f: { type: "boolean", key: "ok", description: "out of 5" }, out: "bool" },
                { tag: "integer out of", f: { type: "integer", key: "score", description: "rate out of 5" }, out: "scale" },
                { tag: "out of without digits", f: { type: "integer", key: "score", description: "out of ten" }, out: "text" },
                { tag: "Number amount", f: { type: "Number", key: "loan_amount" }, out: "money" },
                { tag: "years has rs", f: { type: "integer", key: "years_employed" }, out: "money" },
                { tag: "years as string", f: { type: "string", key: "years_employed" }, out: "text" },
                { tag: "rupee sign in description", f: { type: "number", key: "x", description: "in ₹" }, out: "money" },
                { tag: "callback any type", f: { type: "string", key: "callback_at" }, out: "date" },
                { tag: "update has date", f: { type: "", key: "last_update" }, out: "date" },
                { tag: "missing type and date key", f: { key: "visit_when" }, out: "date" },
                { tag: "dd/mm with blanks", f: { type: "string", key: "dob", description: "as dd / mm / yyyy" }, out: "date" },
                { tag: "dd/mm tight", f: { type: "text", key: "x", description: "dd/mm" }, out: "date" },
                { tag: "string choices", f: { type: "string", key: "ok", description: "Agree? (yes/no)" }, out: "choice" },
                { tag: "text type never choice", f: { type: "text", key: "ok", description: "(yes/no)" }, out: "text" },
                { tag: "int type word not named", f: { type: "int", key: "price" }, out: "text" },
                { tag: "missing row", f: undefined, out: "text" },
            ]
        }
        function test_uiKind(data) {
            compare(Logic.uiKind(data.f), data.out)
        }

        function test_scaleMax_data() {
            return [
                { tag: "5", d: "Rate out of 5", out: 5 },
                { tag: "3", d: "OUT OF3", out: 3 },
                { tag: "2 too small", d: "out of 2", out: 10 },
                { tag: "12 too big", d: "out of 12", out: 10 },
                { tag: "first match", d: "out of 4, not out of 7", out: 4 },
                { tag: "none", d: "", out: 10 },
            ]
        }
        function test_scaleMax(data) {
            compare(Logic.scaleMax({ description: data.d }), data.out)
        }

        function test_choicesFor_data() {
            return [
                { tag: "three", d: "Where? (Home / Office / Resort)", out: ["Home", "Office", "Resort"] },
                { tag: "first bracket with a slash", d: "(note) then (yes/no)", out: ["yes", "no"] },
                { tag: "seven parts", d: "(a/b/c/d/e/f/g)", out: [] },
                { tag: "empty part", d: "(a//b)", out: [] },
                { tag: "19 characters", d: "(abcdefghijklmnopqrs/b)", out: [] },
                { tag: "18 characters", d: "(abcdefghijklmnopqr/b)", out: ["abcdefghijklmnopqr", "b"] },
                { tag: "three words", d: "(yes/no not really)", out: [] },
                { tag: "no bracket", d: "yes/no", out: [] },
            ]
        }
        function test_choicesFor(data) {
            compare(Logic.choicesFor({ description: data.d }), data.out)
        }

        function test_wideTile_data() {
            return [
                { tag: "bool", f: { type: "boolean", key: "a" }, out: false },
                { tag: "money", f: { type: "number", key: "amount" }, out: false },
                { tag: "3 choices", f: { type: "string", key: "a", description: "(a/b/c)" }, out: false },
                { tag: "4 choices", f: { type: "string", key: "a", description: "(a/b/c/d)" }, out: true },
                { tag: "text", f: { type: "string", key: "a" }, out: true },
            ]
        }
        function test_wideTile(data) {
            compare(Logic.wideTile(data.f), data.out)
        }

        // A focused entry is scrolled into view: the least move, its top first when it is taller
        // than the view, never past either end.
        function test_scrollToShow_data() {
            return [
                { tag: "in view", y: 100, top: 150, h: 40, out: 100 },
                { tag: "above", y: 300, top: 150, h: 40, out: 138 },
                { tag: "below", y: 0, top: 500, h: 40, out: 352 },
                { tag: "taller than the view", y: 0, top: 500, h: 400, out: 488 },
                { tag: "above the start", y: 50, top: 4, h: 40, out: 0 },
                { tag: "past the end", y: 0, top: 960, h: 40, out: 800 },
                { tag: "content shorter than the view", y: 0, top: 100, h: 40, cH: 150, out: 0 }
            ]
        }
        function test_scrollToShow(data) {
            compare(Logic.scrollToShow(data.y, 200, data.cH || 1000, data.top, data.h, 12), data.out)
        }

        // A value of false or missing is empty; blanks are captured.
        function test_zones_data() {
            return [
                { tag: "empty", row: { key: "a", value: "" }, zone: "open" },
                { tag: "false", row: { key: "a", value: false }, zone: "open" },
                { tag: "missing auto filled", row: { key: "a", auto: true }, zone: "open" },
                { tag: "auto", row: { key: "a", value: "x", auto: true }, zone: "confirm" },
                { tag: "agent", row: { key: "a", value: "x", auto: false }, zone: "done" },
                { tag: "blanks", row: { key: "a", value: "  " }, zone: "done" },
            ]
        }
        function test_zones(data) {
            const z = Logic.zones([data.row])
            for (const name of ["open", "confirm", "done"])
                compare(z[name].length, name === data.zone ? 1 : 0, name)
        }

        function test_text_data() {
            const big = "x".repeat(401)
            return [
                { tag: "line breaks", v: " a\n\tb  c ", one: "a b c", prev: "a\n\tb  c" },
                { tag: "missing", v: undefined, one: "", prev: "" },
                { tag: "long", v: big, one: big, prev: "x".repeat(400) + "…" },
            ]
        }
        function test_text(data) {
            compare(Logic.oneLine(data.v), data.one)
            compare(Logic.preview(data.v), data.prev)
        }

        // The chips resolve to the calendar date n days on. With TZ=America/New_York the first
        // two rows fall on the days of 23 and 25 hours, where adding 86,400,000 ms skips or
        // repeats a date; in any zone the dates must be exactly consecutive.
        function test_dateChips_data() {
            return [
                { tag: "spring forward", now: new Date(2026, 2, 7, 23, 30),
                  values: ["2026-03-07", "2026-03-08", "2026-03-09", "2026-03-10", "2026-03-11"],
                  labels: ["", "", "9 Mar", "10 Mar", "11 Mar"] },
                { tag: "fall back", now: new Date(2026, 10, 1, 0, 30),
                  values: ["2026-11-01", "2026-11-02", "2026-11-03", "2026-11-04", "2026-11-05"],
                  labels: ["", "", "3 Nov", "4 Nov", "5 Nov"] },
                { tag: "year end", now: new Date(2026, 11, 30, 12, 0),
                  values: ["2026-12-30", "2026-12-31", "2027-01-01", "2027-01-02", "2027-01-03"],
                  labels: ["", "", "1 Jan", "2 Jan", "3 Jan"] },
            ]
        }
        function test_dateChips(data) {
            const chips = Logic.dateChips(data.now)
            compare(chips.map(c => c.value), data.values)
            compare(chips.map(c => c.label), data.labels)
            compare(chips.map(c => c.offset), [0, 1, 2, 3, 4])
        }

        function test_saveLook_data() {
            return [
                { tag: "no fields", a: [false, false, false, false, false], label: "save", fill: "card" },
                { tag: "unsaved", a: [true, false, false, false, false], label: "save", fill: "brand" },
                { tag: "hovered", a: [true, false, false, false, true], label: "save", fill: "brandDark" },
                { tag: "saving", a: [true, true, false, false, false], label: "saving", fill: "brandDark" },
                { tag: "saving beats failed", a: [true, true, false, true, false], label: "saving", fill: "brandDark" },
                { tag: "saved", a: [true, false, true, false, false], label: "saved", fill: "green" },
                { tag: "failed", a: [true, false, false, true, false], label: "retry", fill: "red" },
            ]
        }
        function test_saveLook(data) {
            const l = Logic.saveLook.apply(null, data.a)
            compare(l.label, data.label)
            compare(l.fill, data.fill)
        }

        // Rows that stay keep their delegate; only what changed is written.
        // While the pointer rests on the board, which rows stay as they were drawn.
        function test_holdFills_data() {
            const empty = { key: "city", value: "", auto: false }
            const heard = { key: "city", value: "Pune", auto: true }
            const typed = { key: "city", value: "Pune", auto: false }
            const again = { key: "city", value: "Mumbai", auto: true }
            return [
                { tag: "heard anew", shown: empty, now: heard, held: null, out: empty, kept: true },
                { tag: "typed by the agent", shown: empty, now: typed, held: null, out: typed, kept: false },
                { tag: "heard value already shown", shown: heard, now: heard, held: null, out: heard, kept: false },
                { tag: "heard again, another value", shown: heard, now: again, held: null, out: heard, kept: true },
                { tag: "still held", shown: empty, now: again, held: { "city": empty }, out: empty, kept: true },
                { tag: "held, then the agent's value", shown: empty, now: typed, held: { "city": empty }, out: typed,
                  kept: false },
                { tag: "a field new to the board", shown: null, now: heard, held: null, out: heard, kept: false }
            ]
        }
        function test_holdFills(data) {
            const h = Logic.holdFills([data.now], data.shown ? { "city": data.shown } : {}, data.held)
            compare(h.rows, [data.out])
            compare(h.held.city !== undefined, data.kept)
        }

        // While the pointer rests on the board, which fields stay drawn where they were: those the
        // service adds or takes away wait, and are counted.
        function test_holdRows_data() {
            const a = { key: "a", value: "", auto: false }
            const b = { key: "b", value: "", auto: false }
            const x = { key: "x", value: "", auto: false }
            const bTyped = { key: "b", value: "Pune", auto: false }
            const bHeard = { key: "b", value: "Pune", auto: true }
            return [
                { tag: "one comes at the start", drawn: [a, b], now: [x, a, b], out: [a, b], waiting: 1 },
                { tag: "one comes at the end", drawn: [a, b], now: [a, b, x], out: [a, b], waiting: 1 },
                { tag: "the first goes", drawn: [a, b], now: [b], out: [a, b], waiting: 1 },
                { tag: "all go", drawn: [a, b], now: [], out: [a, b], waiting: 2 },
                { tag: "all come", drawn: [], now: [a, b], out: [], waiting: 2 },
                { tag: "the agent's value", drawn: [a, b], now: [a, bTyped], out: [a, bTyped], waiting: 0 },
                { tag: "a heard value", drawn: [a, b], now: [a, bHeard], out: [a, b], waiting: 0, held: "b" },
                { tag: "one goes, one heard", drawn: [a, b], now: [bHeard], out: [a, b], waiting: 1, held: "b" },
                { tag: "the order turned", drawn: [a, b], now: [b, a], out: [a, b], waiting: 0 }
            ]
        }
        function test_holdRows(data) {
            const h = Logic.holdRows(data.now, data.drawn, null)
            compare(h.rows, data.out)
            compare(h.waiting, data.waiting)
            compare(Object.keys(h.held), data.held ? [data.held] : [])
        }

        function test_syncByKey_data() {
            return [
                { tag: "insert", from: ["a", "c"], to: ["a", "b", "c"] },
                { tag: "remove", from: ["a", "b", "c"], to: ["a", "c"] },
                { tag: "move", from: ["a", "b", "c"], to: ["c", "a", "b"] },
                { tag: "replace all", from: ["a"], to: ["x", "y"] },
                { tag: "empty", from: ["a", "b"], to: [] },
            ]
        }
        function test_syncByKey(data) {
            syncModel.clear()
            let shadow = Logic.syncByKey(syncModel, [], data.from.map(k => ({ key: k, value: "" })))
            const before = {}
            for (let i = 0; i < syncView.count; ++i)
                before[syncView.itemAt(i).key] = syncView.itemAt(i)
            shadow = Logic.syncByKey(syncModel, shadow, data.to.map(k => ({ key: k, value: k + "!" })))
            compare(shadow.map(r => r.key), data.to)
            compare(syncView.count, data.to.length)
            for (let i = 0; i < syncView.count; ++i) {
                const item = syncView.itemAt(i)
                compare(item.key, data.to[i])
                compare(item.value, data.to[i] + "!")
                if (before[item.key])
                    verify(before[item.key] === item, item.key + " kept its delegate")
            }
        }
    }

    TestCase {
        id: tc
        name: "DataCollectionPanel"
        when: windowShown

        readonly property var rows: [
            { key: "interested", type: "boolean", description: "", value: "" },
            { key: "notes", type: "string", description: "What they said", value: "" },
            { key: "budget_amount", type: "number", description: "", value: "" },
            { key: "city", type: "string", description: "", value: "" },
            { key: "rating", type: "integer", description: "out of 5", value: "" },
        ]

        function init() {
            // Off the board: a pointer resting on it holds what call assist fills.
            mouseMove(host, host.width - 2, host.height - 2)
            call.calls = []
            call.assist.log = []
            dialerPerms.calls = []
            call.state = "in-progress"
            call.dataFields = rows
            call.dataSaved = false
            call.dataSaving = false
            call.hasProspect = false
            call.prospectPhone = ""
            call.wrapupHeld = false
            call.wrapupRemaining = 0
            call.prospectError = ""
            call.prospectRetrying = false
            call.dataFieldsError = ""
            call.dataFieldsReading = false
            dialerPerms.masked = false
        }

        function make() {
            const p = createTemporaryObject(panelC, host)
            verify(p)
            waitForRendering(p)
            return p
        }
        function setValue(key, value, auto) {
            call.dataFields = call.dataFields.map(r => r.key === key ? Object.assign({}, r, { value: value, auto: !!auto }) : r)
        }
        function named(name) {
            return call.calls.filter(c => c.name === name).map(c => c.args)
        }
        function typeInto(field, text) {
            field.forceActiveFocus()
            for (const ch of text)
                keyClick(ch)
        }

        function test_counts_data() {
            return [
                { tag: "none", fill: [], left: "5 left", color: Theme.amber, frac: 0, bar: Theme.brand },
                { tag: "one heard, one typed", fill: [["notes", "x", true], ["city", "Pune", false]],
                  left: "3 left", color: Theme.amber, frac: 2 / 5, bar: Theme.brand },
                { tag: "all, some unconfirmed", fill: [["interested", "true", true], ["notes", "x", false],
                  ["budget_amount", "5", true], ["city", "P", false], ["rating", "4", false]],
                  left: "all captured", color: Theme.green, frac: 1, bar: Theme.green },
            ]
        }
        function test_counts(data) {
            for (const f of data.fill)
                setValue(f[0], f[1], f[2])
            const p = make()
            const left = find(p, "leftCount")
            compare(left.text, data.left)
            compare(left.color, data.color)
            const fill = find(p, "progressFill")
            tryCompare(fill, "width", fill.parent.width * data.frac)
            compare(fill.color, data.bar)
        }

        function test_noFields() {
            call.dataFields = []
            const p = make()
            verify(!find(p, "leftCount").visible)
            verify(find(p, "emptyState").visible)
            verify(!find(p, "saveBtn").enabled)
            p.focusFirstEntry()
            verify(find(p, "newKey").activeFocus)
        }

        // A read that failed says so where it shows, with Try again: an agent's fields unread are
        // not the empty board, a record unread is not a customer without one.
        // Try again leaves the failure standing until the answer.
        function test_readFailed_data() {
            return [
                { tag: "the agent's fields", error: "dataFieldsError", retrying: "dataFieldsReading",
                  strip: "fieldsFailed", retry: "retryDataFields", empty: false },
                { tag: "the customer's record", error: "prospectError", retrying: "prospectRetrying",
                  strip: "recordFailed", retry: "retryProspect", empty: true },
            ]
        }
        function test_readFailed(data) {
            call.dataFields = []
            call[data.error] = "The server's reply has no \"x\"."
            const p = make()
            const strip = find(p, data.strip)
            verify(strip.visible)
            compare(strip.Accessible.role, Accessible.AlertMessage)
            compare(find(p, "emptyState").visible, data.empty)
            mouseClick(find(strip, "retryButton"))
            compare(named(data.retry).length, 1)
            verify(strip.visible)
            compare(find(p, "emptyState").visible, data.empty)
            call[data.error] = ""
            call[data.retrying] = false
            verify(!strip.visible)
            verify(find(p, "emptyState").visible)
        }

        function test_gridColumns_data() {
            return [{ tag: "1150", w: 1150, cols: 3 }, { tag: "1149", w: 1149, cols: 2 },
                    { tag: "600", w: 600, cols: 2 }, { tag: "599", w: 599, cols: 1 }]
        }
        function test_gridColumns(data) {
            const p = make()
            p.width = data.w
            compare(p.gridColumns, data.cols)
        }

        // Each zone shows exactly its rows, in list order, through any sequence of changes.
        function test_tilesFollowTheList() {
            const p = make()
            const steps = [
                [["city", "Pune", true], ["notes", "x", false]],
                [["city", "", false], ["interested", "true", false], ["rating", "4", true]],
                [["notes", "", false], ["rating", "4", false], ["budget_amount", "9", true]],
            ]
            for (const step of steps) {
                for (const f of step)
                    setValue(f[0], f[1], f[2])
                const zones = { "confirm:": p.confirmFields, "open:": p.openFields, "done:": p.doneFields }
                for (const prefix in zones) {
                    const want = zones[prefix].map(r => prefix + r.key)
                    const got = []
                    for (const r of call.dataFields) {
                        const t = find(p, prefix + r.key)
                        if (t && t.visible)
                            got.push(prefix + r.key)
                    }
                    compare(got, want)
                }
                const shown = p.confirmModel.count + p.openModel.count + p.doneModel.count
                compare(shown, call.dataFields.length)
            }
        }

        // Call assist hearing a field while the pointer rests on the board: the entry under the
        // pointer stays where it is drawn and no Confirm card comes above it (whose Change or
        // Right could then lie where the entry was) until the pointer moves or leaves. A value
        // the agent stores shows at once, and with the pointer away the card comes at once.
        function test_heardFieldWaitsForThePointer_data() {
            return [
                { tag: "pointer on an entry", at: "open:rating", key: "city", auto: true, waits: true },
                { tag: "pointer on the heard field's own entry", at: "open:city", key: "city", auto: true, waits: true },
                { tag: "pointer away", at: "", key: "city", auto: true, waits: false },
                { tag: "pointer on an entry, the agent's own value", at: "open:rating", key: "city", auto: false,
                  waits: false }
            ]
        }
        function test_heardFieldWaitsForThePointer(data) {
            const p = make()
            const watched = find(p, "open:rating")
            const top = () => watched.mapToItem(host, 0, 0).y
            const before = top()
            if (data.at !== "") {
                const tile = find(p, data.at)
                const c = tile.mapToItem(host, tile.width / 2, tile.height / 2)
                mouseMove(host, c.x, c.y)
            }
            Waits.frames(tc, host.Window.window, 1)
            setValue(data.key, "Pune", data.auto)
            if (data.auto)
                call.fieldAutoFilled(data.key)
            // The frame that lays the change out, and two more for what it set off.
            Waits.frames(tc, host.Window.window, 3)
            const zone = data.auto ? "confirm:" : "done:"
            const tile = () => find(p, zone + data.key)
            if (!data.waits) {
                verify(tile() && tile().visible, "the " + zone + " tile did not come")
                return
            }
            compare(top(), before, "the entry under the pointer moved")
            verify(!tile() || !tile().visible, "the Confirm card came under the resting pointer")
            compare(find(p, "open:" + data.key).visible, true)
            // The board's header says that a field waits, and is read so.
            const cue = find(p, "waitCue")
            verify(cue.shown, "no cue that a heard field waits")
            compare(find(cue, "waitCueText").text, "1 change")
            verify(cue.Accessible.name.startsWith("1 change"), cue.Accessible.name)
            // The pointer moves on: the card comes, and the cue goes.
            const c = find(p, data.at).mapToItem(host, 10, 10)
            mouseMove(host, c.x, c.y)
            tryVerify(() => tile() && tile().visible, Waits.ceiling, "the Confirm card never came")
            verify(!cue.shown, "the cue stays")
        }

        // The service adding or taking fields while the pointer rests on the board: nothing
        // moves under it, nor does Save turn off, until the pointer moves; the header says how
        // many wait. With the pointer away, or the agent's own field added or removed, the board
        // shows the fields as they are at once.
        function test_fieldsComeAndGoUnderTheRestingPointer_data() {
            const zip = { key: "zip", type: "string", description: "", value: "" }
            const mine = { key: "mine", type: "string", description: "", value: "", custom: true }
            return [
                { tag: "one comes at the start", at: "open:rating", to: r => [zip].concat(r), waits: 1,
                  shows: "open:zip", gone: "" },
                { tag: "the first goes", at: "open:rating", to: r => r.slice(1), waits: 1,
                  shows: "", gone: "open:interested" },
                { tag: "all go", at: "saveBtn", to: r => [], waits: 5, shows: "", gone: "open:interested" },
                { tag: "pointer away", at: "", to: r => [zip].concat(r), waits: 0, shows: "open:zip", gone: "" },
                { tag: "the agent adds one", at: "addBtn", own: "add", waits: 0, shows: "open:mine", gone: "" },
                { tag: "the agent removes one", at: "open:mine/removeBtn", own: "remove", start: [mine], waits: 0,
                  shows: "", gone: "open:mine" }
            ]
        }
        function test_fieldsComeAndGoUnderTheRestingPointer(data) {
            if (data.start)
                call.dataFields = call.dataFields.concat(data.start)
            const p = make()
            const tile = name => { const t = find(p, name); return t && t.visible ? t : null }
            // The service as the real one is: the agent's change is in the list before the call returns.
            const serve = (name, args) => {
                if (name === "addDataField")
                    call.dataFields = call.dataFields.concat([{ key: args[0], type: "string", description: "",
                                                                value: "", custom: true }])
                else if (name === "removeDataField")
                    call.dataFields = call.dataFields.filter(r => r.key !== args[0])
            }
            const logged = call.calls.length
            if (data.own === "add")
                find(p, "newKey").text = "mine"
            const watched = find(p, "open:rating")
            const top = () => watched.mapToItem(host, 0, 0).y
            const before = top()
            if (data.at !== "") {
                const path = data.at.split("/")
                const item = path.length > 1 ? find(find(p, path[0]), path[1]) : find(p, data.at)
                const c = item.mapToItem(host, item.width / 2, item.height / 2)
                mouseMove(host, c.x, c.y)
                Waits.frames(tc, host.Window.window, 1)
                if (data.own) {
                    let seen = logged
                    const watch = () => {
                        while (seen < call.calls.length) {
                            const next = call.calls[seen++]
                            serve(next.name, next.args)
                        }
                    }
                    call.callsChanged.connect(watch)
                    mouseClick(host, c.x, c.y)
                    call.callsChanged.disconnect(watch)
                }
            }
            if (!data.own)
                call.dataFields = data.to(call.dataFields)
            Waits.frames(tc, host.Window.window, 3)
            const cue = find(p, "waitCue")
            if (data.waits === 0) {
                if (data.shows !== "")
                    verify(tile(data.shows), data.shows + " did not come at once")
                if (data.gone !== "")
                    verify(!tile(data.gone), data.gone + " did not go at once")
                verify(!cue.shown, "a cue with nothing waiting")
                return
            }
            compare(top(), before, "the entry under the pointer moved")
            if (data.shows !== "")
                verify(!tile(data.shows), data.shows + " came under the resting pointer")
            if (data.gone !== "")
                verify(tile(data.gone), data.gone + " went under the resting pointer")
            verify(find(p, "saveBtn").enabled, "Save turned off under the resting pointer")
            verify(cue.shown, "no cue that fields wait")
            compare(cue.count, data.waits)
            // The pointer moves on: the board shows the fields as they are.
            mouseMove(host, host.width - 2, host.height - 2)
            tryVerify(() => (data.shows === "" || tile(data.shows)) && (data.gone === "" || !tile(data.gone)),
                      Waits.ceiling, "the fields never showed as they are")
            verify(!cue.shown, "the cue stays")
        }

        // A heard value waiting for the resting pointer is drawn nowhere yet, so the wrap-up's
        // countdown is held rather than file it unseen: heard in the wrap-up, or heard in the call
        // and still waiting when the call ends.
        function test_heardUnseenHoldsTheCountdown_data() {
            return [
                { tag: "heard in the wrap-up", at: "open:rating", endFirst: true, holds: true },
                { tag: "heard in the call, the call ends", at: "open:rating", endFirst: false, holds: true },
                { tag: "pointer away: the card shows", at: "", endFirst: true, holds: false }
            ]
        }
        function test_heardUnseenHoldsTheCountdown(data) {
            if (data.endFirst)
                call.state = "completed"
            const p = make()
            if (data.at !== "") {
                const tile = find(p, data.at)
                const c = tile.mapToItem(host, tile.width / 2, tile.height / 2)
                mouseMove(host, c.x, c.y)
            }
            Waits.frames(tc, host.Window.window, 1)
            setValue("city", "Pune", true)
            call.fieldAutoFilled("city")
            Waits.frames(tc, host.Window.window, 3)
            if (!data.endFirst)
                call.state = "completed"
            Waits.frames(tc, host.Window.window, 1)
            compare(named("holdWrapup").length, data.holds ? 1 : 0)
            compare(!!(find(p, "confirm:city") && find(p, "confirm:city").visible), !data.holds)
        }

        // Text typed but not yet committed stays in its tile (same tile, still focused) when the
        // list changes elsewhere.
        function test_typingSurvives_data() {
            return [
                { tag: "auto-fill of another field", change: "autofill" },
                { tag: "board rebuilt with the same keys", change: "rebuild" },
                { tag: "field added", change: "add" },
                { tag: "other field filled by the agent", change: "fill" },
            ]
        }
        function test_typingSurvives(data) {
            const p = make()
            const tile = find(p, "open:notes")
            const field = find(tile, "valueField")
            typeInto(field, "half")
            if (data.change === "autofill") {
                setValue("city", "Pune", true)
                call.fieldAutoFilled("city")
            } else if (data.change === "rebuild") {
                call.dataFields = rows.map(r => Object.assign({}, r))
            } else if (data.change === "add") {
                call.dataFields = call.dataFields.concat([{ key: "extra", type: "string", value: "", custom: true }])
            } else {
                setValue("interested", "true", false)
            }
            compare(find(p, "open:notes"), tile)
            compare(field.text, "half")
            verify(field.activeFocus)
            compare(named("setDataValue"), [])
        }

        // The wrap-up takes the focus out of the editor before filing: that commits the text.
        function test_countdownCommits() {
            call.state = "completed"
            const p = make()
            const bar = createTemporaryObject(barC, host, { y: 820 })
            const field = find(find(p, "open:notes"), "valueField")
            typeInto(field, "call back")
            compare(named("holdWrapup").length, 1)
            bar.commitPendingEdits()
            compare(named("setDataValue"), [["notes", "call back"]])
        }

        function test_leaveField_data() {
            return [
                { tag: "typed", text: "ok", sets: [["notes", "ok"]] },
                { tag: "untouched stays saved", text: "", sets: [] },
            ]
        }
        function test_leaveField(data) {
            const p = make()
            typeInto(find(find(p, "open:notes"), "valueField"), data.text)
            // Each key reached the controller as typing first.
            compare(named("typeDataValue").slice(-1), data.sets)
            find(p, "newKey").forceActiveFocus()
            compare(named("setDataValue"), data.sets)
            compare(named("saveCollectedData"), [])
        }

        function test_returnSaves_data() {
            return [{ tag: "typed", text: "ok", sets: [["notes", "ok"]] }, { tag: "empty", text: "", sets: [] }]
        }
        function test_returnSaves(data) {
            const p = make()
            const field = find(find(p, "open:notes"), "valueField")
            typeInto(field, data.text)
            keyClick(Qt.Key_Return)
            compare(named("setDataValue"), data.sets)
            compare(named("saveCollectedData").length, 1)
            verify(!field.activeFocus)
        }

        // "Saved" only once the service confirmed; a refusal offers a retry; a stall stays
        // "Saving…".
        function test_saveStates_data() {
            return [
                { tag: "confirms", saving: false, finished: true, saved: true, label: "Saved", fill: Theme.green },
                { tag: "refuses", saving: false, finished: false, saved: false, label: "Retry", fill: Theme.red },
                { tag: "stalls", saving: true, finished: null, saved: false, label: "Saving…", fill: Theme.brandDark },
            ]
        }
        function test_saveStates(data) {
            const p = make()
            const btn = find(p, "saveBtn")
            compare(btn.label, "Save")
            mouseClick(btn)
            compare(named("saveCollectedData").length, 1)
            call.dataSaving = true
            compare(btn.label, "Saving…")
            call.dataSaving = data.saving
            call.dataSaved = data.saved
            if (data.finished !== null)
                call.dataSaveFinished(data.finished)
            compare(btn.label, data.label)
            compare(btn.background.color, data.fill)
            if (data.label === "Retry") {
                // Why, also to the keyboard: its tip comes with it, not only with the pointer.
                // (The click before gave it the keyboard without its ring.)
                host.forceActiveFocus()
                btn.forceActiveFocus(Qt.TabFocusReason)
                tryVerify(() => findChild(btn, "retryTip").visible, Waits.ceiling, "the retry's tip waits for the pointer")
                mouseClick(btn)
                compare(named("saveCollectedData").length, 2)
                compare(btn.label, "Save")
            }
        }

        // A phone number a masked agent may not see shows masked; every tile, a masked one too,
        // goes back to the work list on a click or on Return or Space once focused, and the zone
        // says so under its tiles.
        function test_doneTile_data() {
            return [
                { tag: "word", masked: true, key: "city", value: "Pune", shown: "Pune" },
                { tag: "number shown", masked: false, key: "city", value: "9876543210", shown: "9876543210" },
                { tag: "number masked", masked: true, key: "city", value: "9876543210", shown: "(987) XXX-XXXX" },
                { tag: "number masked, Return", masked: true, key: "city", value: "9876543210", shown: "(987) XXX-XXXX",
                  press: Qt.Key_Return },
                { tag: "mangled phone masked", masked: true, key: "alt_phone", value: "9.1E+11",
                  shown: "+91 XXX-XXX-XXXX" },
                { tag: "true reads Yes", masked: false, key: "city", value: "true", shown: "Yes" },
                { tag: "True kept, Space", masked: false, key: "city", value: "True", shown: "True", press: Qt.Key_Space },
                { tag: "date not a phone", masked: true, key: "city", value: "2026-12-15", shown: "2026-12-15" },
            ]
        }
        function test_doneTile(data) {
            dialerPerms.masked = data.masked
            call.prospectPhone = "+91 98765 43210"
            call.dataFields = rows.concat([{ key: "alt_phone", type: "string", value: "" }])
            setValue(data.key, data.value, false)
            const p = make()
            const tile = find(p, "done:" + data.key)
            compare(find(tile, "doneValue").text, data.shown)
            compare(find(p, "doneHint").text, "Click a field to change it. Long values show in full on hover.")
            if (data.press) {
                tile.forceActiveFocus()
                keyClick(data.press)
            } else {
                mouseClick(tile)
            }
            compare(named("setDataValue"), [[data.key, ""]])
        }

        // A value cut short on its tile reads whole in its tip, with the keyboard on the tile too.
        function test_doneTileTipWithTheKeyboard() {
            call.dataFields = rows
            setValue("city", "Pimpri-Chinchwad, behind the old bus depot on the Pune-Mumbai highway", false)
            const p = make()
            const tile = find(p, "done:city")
            verify(find(tile, "doneValue").truncated, "the value is not cut short")
            tile.forceActiveFocus(Qt.TabFocusReason)
            tryVerify(() => findChild(tile, "valueTip").visible, Waits.ceiling, "the value's tip waits for the pointer")
        }

        // Controls hold the countdown first, and only once the call has ended.
        // Each control is picked with the mouse, or reached with Tab (showing its ring) and
        // pressed with Return or Space.
        function test_controls_data() {
            const tomorrow = Logic.dateChips(new Date())[1].value
            const controls = [
                { tag: "yes", key: "interested", obj: "chip:Yes", value: "true" },
                { tag: "scale 3", key: "rating", obj: "cell:3", value: "3" },
                { tag: "tomorrow stores the date", key: "when", obj: "date:1", value: tomorrow },
                { tag: "choice", key: "plan", obj: "chip:Annual", value: "Annual" },
            ]
            const out = []
            for (const how of [["mouse", 0], ["Return", Qt.Key_Return], ["Space", Qt.Key_Space]])
                for (const c of controls)
                    out.push(Object.assign({}, c, { tag: c.tag + ", " + how[0], press: how[1] }))
            return out
        }
        function ringOf(item) {
            for (let i = 0; i < item.children.length; ++i) {
                const c = item.children[i]
                if (c.innerRadius !== undefined && c.shown !== undefined)
                    return c
            }
            return null
        }
        function test_controls(data) {
            call.dataFields = rows.concat([{ key: "when", type: "string", value: "" },
                                           { key: "plan", type: "string", description: "(Monthly/Annual)", value: "" }])
            for (const st of ["in-progress", "completed"]) {
                call.calls = []
                call.state = st
                const p = make()
                const control = find(find(p, "open:" + data.key), data.obj)
                if (data.press === 0) {
                    mouseClick(control)
                } else {
                    verify(control.activeFocusOnTab, data.obj + " is not a Tab stop")
                    const ring = ringOf(control)
                    verify(ring && !ring.visible, data.obj + " has no focus ring")
                    control.forceActiveFocus(Qt.TabFocusReason)
                    verify(ring.visible, data.obj + "'s ring does not show")
                    keyClick(data.press)
                }
                const expect = [{ name: "setDataValue", args: [data.key, data.value] }]
                compare(call.calls, st === "completed" ? [{ name: "holdWrapup", args: [] }].concat(expect) : expect, st)
            }
        }

        function test_scaleCells() {
            const p = make()
            verify(find(find(p, "open:rating"), "cell:5"))
            verify(!find(find(p, "open:rating"), "cell:6"))
        }

        function test_confirm_data() {
            return [
                { tag: "right", btn: "rightBtn", calls: [{ name: "holdWrapup", args: [] }, { name: "setDataValue", args: ["alt_phone", "9.1E+11"] }],
                  settle: [{ name: "settleField", args: ["alt_phone", true, "9.1E+11"] }] },
                { tag: "change", btn: "changeBtn", calls: [{ name: "holdWrapup", args: [] }, { name: "clearAutoFill", args: ["alt_phone"] }],
                  settle: [] },
            ]
        }
        function test_confirm(data) {
            call.state = "completed"
            call.prospectPhone = "+91 98765 43210"
            call.dataFields = [{ key: "alt_phone", type: "string", value: "9.1E+11", auto: true }]
            const p = make()
            const tile = find(p, "confirm:alt_phone")
            compare(find(tile, "heard").text, "+91 98765 43210")
            mouseClick(find(tile, data.btn))
            compare(call.calls, data.calls)
            compare(call.assist.log, data.settle)
        }

        function test_focusFirstEntry_data() {
            return [
                { tag: "skips the boolean", fields: rows, focus: "open:notes" },
                { tag: "only chips", fields: [rows[0], rows[4]], focus: "newKey" },
            ]
        }
        function test_focusFirstEntry(data) {
            call.dataFields = data.fields
            const p = make()
            p.focusFirstEntry()
            const f = data.focus === "newKey" ? find(p, "newKey") : find(find(p, data.focus), "valueField")
            verify(f.activeFocus)
        }

        function test_addField_data() {
            return [
                { tag: "return", text: " budget ", how: "return", adds: [["budget"]] },
                { tag: "button", text: "x", how: "button", adds: [["x"]] },
                { tag: "blank", text: "  ", how: "return", adds: [] },
            ]
        }
        function test_addField(data) {
            const p = make()
            const k = find(p, "newKey")
            k.text = data.text
            compare(find(p, "addBtn").enabled, data.text.trim() !== "")
            if (data.how === "button") {
                mouseClick(find(p, "addBtn"))
            } else {
                k.forceActiveFocus()
                keyClick(Qt.Key_Return)
            }
            compare(named("addDataField"), data.adds)
        }

        // The add row is worked from the keyboard: Tab from the name to the button, a ring on
        // each, and Return on the button adds the field.
        function test_addRowByKeyboard() {
            const p = make()
            const k = find(p, "newKey")
            const b = find(p, "addBtn")
            k.forceActiveFocus(Qt.TabFocusReason)
            verify(ringOn(k), "no ring on the field name")
            keyClick("b")
            keyClick(Qt.Key_Tab)
            verify(b.activeFocus, "Tab from the field name went elsewhere")
            verify(ringOn(b), "no ring on Add field")
            keyClick(Qt.Key_Return)
            compare(named("addDataField"), [["b"]])
        }
        function ringOn(item) {
            for (let i = 0; i < item.children.length; ++i) {
                const c = item.children[i]
                if (c.innerRadius !== undefined && c.shown !== undefined)
                    return c.visible
            }
            return false
        }

        // The block sits on top until capture starts, then below; an undo does not move it
        // back; the call ringing or being answered with nothing captured does.
        function test_prospectPlacement() {
            call.hasProspect = true
            const p = make()
            const top = find(p, "prospectTop")
            const bottom = find(p, "prospectBottom")
            verify(top.visible && !bottom.visible && p.prospectOpen)
            setValue("city", "Pune", true)
            verify(!top.visible && bottom.visible && !p.prospectOpen)
            setValue("city", "", false)
            verify(!top.visible && bottom.visible)
            call.state = "ringing"
            verify(top.visible && !bottom.visible && p.prospectOpen)
            p.showProspect = false
            verify(!top.visible && !bottom.visible)
        }

        // The agent's fields arrive after the board is up, then a heard value whose Confirm zone
        // tips the board into scrolling: the zones stay stacked at the column's full width
        // instead of being drawn over each other.
        function test_zonesStackWhenTheBoardStartsScrolling() {
            call.dataFields = []
            const p = make()
            p.width = 608
            p.height = 500
            waitForRendering(p)
            call.dataFields = [
                { key: "tenure", type: "number", description: "Renewal tenure in months", value: "" },
                { key: "income", type: "number", description: "Current net monthly income in INR", value: "" },
                { key: "employment", type: "string", description: "Salaried, self-employed or business owner", value: "" },
                { key: "callback_time", type: "string", description: "When the customer wants a call", value: "" }]
            const flick = find(p, "bodyFlick")
            waitForRendering(p)
            verify(!flick.overflow, "the open fields alone fit")
            setValue("income", "120000", true)
            tryVerify(() => flick.overflow, Waits.ceiling, "the Confirm zone makes the board scroll")
            waitForRendering(p)
            const confirm = find(p, "confirmZone")
            const open = find(p, "openZone")
            verify(confirm.visible && open.visible)
            compare(confirm.width, open.width)
            verify(confirm.y + confirm.height <= open.y, "Confirm runs into Needs you")
        }

        function test_flash() {
            const p = make()
            call.fieldAutoFilled("city")
            call.fieldAutoFilled("notes")
            compare(p.flashKey, "notes")
        }
    }
}

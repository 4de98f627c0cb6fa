// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer
import "support/Waits.js" as Waits

Item {
    id: host
    width: 1100
    height: 640

    Component {
        id: screenComponent
        HistoryScreen {
            height: host.height
        }
    }

    readonly property var sample: [
        { "id": "c1", "number": "+919812345678", "prospectName": "Ravi 9812345678", "outbound": true,
          "status": "failed", "createdAt": "2024-05-02T10:00:00", "agentName": "Agent 9876543210",
          "duration": 75 },
        { "id": "c2", "number": "9800011122", "prospectName": "", "outbound": false, "status": "completed",
          "createdAt": "2024-05-02T09:00:00", "agentName": "", "duration": 30, "billDuration": 42.6 },
        { "id": "c3", "number": "", "prospectName": "", "outbound": false, "status": "missed",
          "createdAt": "2024-05-01T09:00:00", "agentName": "", "duration": 0 }
    ]

    TestCase {
        id: tc
        name: "HistoryScreen"
        when: windowShown

        function init() {
            history.calls = []
            history.loadingCalls = false
            history.loadingMore = false
            history.hasMore = false
            history.callsError = ""
            history.callsUnread = 0
            history.openCallId = ""
            history._callLog = []
            call.calls = []
            call.state = "idle"
            app.calls = []
            store._lastTokenId = ""
            dialerPerms.masked = false
            call.unsavedCalls = ({})
        }

        function make(width) {
            const s = createTemporaryObject(screenComponent, host, { "width": width })
            verify(s)
            return s
        }

        function rows(screen) {
            const list = findChild(screen, "callList")
            const out = []
            for (let i = 0; i < list.contentItem.children.length; ++i) {
                const it = list.contentItem.children[i]
                if (it.callId !== undefined && it.visible)
                    out.push(it)
            }
            return out.sort((a, b) => a.y - b.y)
        }

        function rowOf(screen, id) {
            return rows(screen).find(r => r.callId === id)
        }

        function texts(item, out) {
            if (item.text !== undefined && typeof item.text === "string" && item.visible)
                out.push(item.text)
            for (let i = 0; i < item.children.length; ++i)
                texts(item.children[i], out)
            return out
        }

        function test_refreshOnCreation() {
            make(1100)
            compare(history._callLog.filter(c => c.name === "refresh").length, 1)
        }

        // A call the dialer opened before the page was first built shows on a narrow page.
        function test_callOpenedBeforeTheFirstVisit_data() {
            return [
                { tag: "none open", open: "", detail: false },
                { tag: "one open", open: "c1", detail: true }
            ]
        }
        function test_callOpenedBeforeTheFirstVisit(d) {
            history.openCallId = d.open
            const s = make(700)
            compare(s.detailOpen, d.detail)
            compare(findChild(s, "detailPane").visible, d.detail)
            compare(findChild(s, "listPane").visible, !d.detail)
        }

        function test_layout_data() {
            return [
                { tag: "759 list", width: 759, open: false, list: true, detail: false, pad: 12 },
                { tag: "759 detail", width: 759, open: true, list: false, detail: true, pad: 12 },
                { tag: "760", width: 760, open: false, list: true, detail: true, pad: Theme.pagePadV },
                { tag: "760 open", width: 760, open: true, list: true, detail: true, pad: Theme.pagePadV }
            ]
        }
        function test_layout(data) {
            const s = make(data.width)
            s.detailOpen = data.open
            compare(s.narrow, data.width < 760)
            compare(s.pad, data.pad)
            compare(findChild(s, "listPane").visible, data.list)
            compare(findChild(s, "detailPane").visible, data.detail)
            if (data.list && data.detail)
                compare(findChild(s, "listPane").width, 340)
        }

        // Every visible text and accessible name of the list, masked: no run of seven digits.
        function test_masked_data() {
            return [ { tag: "masked", masked: true }, { tag: "unmasked (the sweep can fail)", masked: false } ]
        }
        function test_masked(data) {
            dialerPerms.masked = data.masked
            history.calls = host.sample
            const s = make(1100)
            tryVerify(() => rows(s).length === 3)
            const shown = []
            for (const r of rows(s)) {
                texts(r, shown)
                shown.push(r.Accessible.name)
            }
            const leaks = shown.filter(t => /[0-9]{7}/.test(t.replace(/[ ()+.-]/g, "")))
            if (data.masked)
                compare(leaks, [])
            else
                verify(leaks.length > 0)
            compare(rowOf(s, "c3").numberText, "Unknown")
        }

        function test_rowTexts() {
            history.calls = host.sample
            const s = make(1100)
            tryVerify(() => rows(s).length === 3)
            compare(rowOf(s, "c2").durText, "00:43")
            compare(rowOf(s, "c1").durText, "01:15")
            compare(rowOf(s, "c1").statusText, "Failed")
            compare(rowOf(s, "c1").timeText, "May 2, 10:00 AM  ·  Agent 9876543210")
        }

        // A row without a duration to tell shows none: no lone dash under its status, none in its
        // accessible name.
        function test_rowDuration_data() {
            const at = (id, extra) => Object.assign({ "id": id, "number": "+919812345678", "outbound": true,
                                                      "status": "completed", "createdAt": "2024-05-02T10:00:00" }, extra)
            return [
                { tag: "duration", row: at("d1", { "duration": 75 }), shown: ["Completed", "01:15"] },
                { tag: "billed", row: at("d2", { "duration": 30, "billDuration": 42.6 }), shown: ["Completed", "00:43"] },
                { tag: "none held", row: at("d3", {}), shown: ["Completed"] },
                { tag: "zero", row: at("d4", { "duration": 0, "billDuration": 0 }), shown: ["Completed"] },
                { tag: "no status, no duration", row: at("d5", { "status": "" }), shown: [] }
            ]
        }
        function test_rowDuration(data) {
            history.calls = [data.row]
            const s = make(1100)
            tryVerify(() => rows(s).length === 1)
            const row = rows(s)[0]
            const side = findChild(row, "statusText").parent
            compare(texts(side, []).filter(t => t !== ""), data.shown)
            const name = row.Accessible.name.split(", ")
            compare(name.filter(p => p === "-"), [])
            compare(name.slice(-data.shown.length || name.length + 1), data.shown)
        }

        // A call whose data the backend has not stored says so on its row and in its detail.
        function test_unsaved_data() {
            return [
                { tag: "stored", entry: null, row: "", detail: "" },
                { tag: "waiting", entry: { "waiting": true }, row: "Not saved yet", detail: "Not saved yet" },
                { tag: "refused", entry: { "waiting": false, "error": "call not found" }, row: "Not saved",
                  detail: "Not saved: call not found" },
                { tag: "refused, another waiting", entry: { "waiting": true, "error": "denied" }, row: "Not saved",
                  detail: "Not saved: denied" },
                { tag: "record edit superseded", entry: { "waiting": false, "superseded": true },
                  row: "Edit superseded",
                  detail: "This call's edit of the customer's record was not saved: a newer edit, made later, is stored." },
                { tag: "record edit superseded, another waiting", entry: { "waiting": true, "superseded": true },
                  row: "Not saved yet", detail: "Not saved yet" },
            ]
        }
        function test_unsaved(data) {
            history.calls = host.sample
            call.unsavedCalls = data.entry ? { "c1": data.entry } : {}
            const s = make(1100)
            tryVerify(() => rows(s).length === 3)
            const row = rowOf(s, "c1")
            compare(row.saveText, data.row)
            compare(row.Accessible.name.endsWith(data.row), true)
            compare(rowOf(s, "c2").saveText, "")
            history.openCallId = "c1"
            history.currentCall = host.sample[0]
            const note = findChild(s, "saveNote")
            verify(note)
            compare(note.visible, data.detail !== "")
            if (data.detail !== "")
                compare(note.text, data.detail)
            // The row follows the map as it changes: stored at last, the note goes.
            call.unsavedCalls = ({})
            compare(row.saveText, "")
            compare(note.visible, false)
        }

        function test_callBack_data() {
            return [
                { tag: "saved calling number dials", token: "tok1", dial: [["+919812345678", "tok1", "", "All Agents"]],
                  request: [] },
                { tag: "none saved hands to the dialer", token: "", dial: [], request: [["+919812345678"]] },
                { tag: "saved while shown", token: "", later: "tok1", dial: [["+919812345678", "tok1", "", "All Agents"]],
                  request: [] },
                // No phone number starts so: the dialer gets it, and says so, as it does for Contacts.
                { tag: "zeros no number starts with go to the dialer", token: "tok1", number: "0009812345678",
                  dial: [], request: [["0009812345678"]] },
                { tag: "fewer digits than any number go to the dialer", token: "tok1", number: "+441234",
                  dial: [], request: [["+441234"]] }
            ]
        }
        function test_callBack(data) {
            store._lastTokenId = data.token
            history.calls = host.sample.map(c => c.id === "c1" && data.number
                                            ? Object.assign({}, c, { "number": data.number }) : c)
            const s = make(1100)
            tryVerify(() => rows(s).length === 3)
            if (data.later)
                store._lastTokenId = data.later
            const btn = findChild(rowOf(s, "c1"), "callBackButton")
            // Without a calling number it only fills the dialer's field: a screen reader says so.
            compare(btn.Accessible.description, data.dial.length ? ""
                    : "Puts the number in the number field; nothing is dialled")
            mouseClick(btn)
            compare(call.calls.filter(c => c.name === "dial").map(c => c.args), data.dial)
            compare(app.calls.filter(c => c.name === "requestDial").map(c => c.args), data.request)
            // The button's click does not open the call.
            compare(history._callLog.filter(c => c.name === "openCall").length, 0)
        }

        function test_callBackDisabled_data() {
            return [
                { tag: "idle, number", state: "idle", id: "c1", enabled: true },
                { tag: "idle, no number", state: "idle", id: "c3", enabled: false },
                { tag: "in a call", state: "in-progress", id: "c1", enabled: false }
            ]
        }
        function test_callBackDisabled(data) {
            call.state = data.state
            history.calls = host.sample
            const s = make(1100)
            tryVerify(() => rows(s).length === 3)
            const btn = findChild(rowOf(s, data.id), "callBackButton")
            compare(btn.enabled, data.enabled)
            compare(btn.opacity, data.enabled ? 1 : 0.5)
        }

        function test_openRowShowsDetail() {
            history.calls = host.sample
            const s = make(759)
            tryVerify(() => rows(s).length === 3)
            mouseClick(rowOf(s, "c2"), 60, 20)
            compare(history._callLog.filter(c => c.name === "openCall").map(c => c.args), [["c2"]])
            verify(s.detailOpen)
            verify(!findChild(s, "listPane").visible)
            verify(findChild(s, "detailPane").visible)
            // Back, then the detail arrives: shown again.
            s.detailOpen = false
            history.detailChanged()
            verify(s.detailOpen)
        }

        function test_detailChanged_data() {
            return [ { tag: "a call opened elsewhere", open: "c9", result: true },
                     { tag: "a reset", open: "", result: false } ]
        }
        function test_detailChanged(data) {
            const s = make(759)
            history.openCallId = data.open
            history.detailChanged()
            compare(s.detailOpen, data.result)
        }

        function test_emptyStates_data() {
            return [
                { tag: "no calls", calls: false, loading: false, error: "", filter: "all", more: false,
                  text: "No calls yet", button: false },
                { tag: "loading", calls: false, loading: true, error: "", filter: "all", more: false, text: "",
                  button: false },
                { tag: "error", calls: false, loading: false, error: "Request failed. Please try again.",
                  filter: "incomplete", more: true, text: "Request failed. Please try again.", button: false },
                { tag: "no incomplete", calls: false, loading: false, error: "", filter: "incomplete", more: false,
                  text: "No incomplete calls", button: false },
                { tag: "incomplete, more pages", calls: true, loading: false, error: "", filter: "incomplete",
                  more: true, text: "No incomplete calls among the calls loaded so far.", button: true },
                { tag: "rows hide the error", calls: true, loading: false, error: "Boom", filter: "all", more: false,
                  text: "", button: false }
            ]
        }
        function test_emptyStates(data) {
            history.calls = data.calls ? [host.sample[1]] : []
            history.loadingCalls = data.loading
            history.callsError = data.error
            history.hasMore = data.more
            const s = make(1100)
            s.filter = data.filter
            const empty = findChild(s, "emptyText")
            // The filter's rows are drawn once the pass that switched it is over.
            tryCompare(empty.parent, "visible", data.text !== "")
            compare(empty.parent.visible ? empty.text : "", data.text)
            const more = findChild(s, "emptyLoadMore")
            compare(more.visible && empty.parent.visible, data.button)
            if (data.button) {
                mouseClick(more)
                compare(history._callLog.filter(c => c.name === "loadMore").length, 1)
            }
        }

        function test_filter() {
            history.calls = ["completed", "Completed", "done", "customer-disconnected", ""].map(
                (st, i) => ({ "id": "f" + i, "number": "555000" + i, "status": st }))
            const s = make(1100)
            tryVerify(() => rows(s).length === 5)
            mouseClick(findChild(s, "filter_incomplete"))
            compare(s.filter, "incomplete")
            tryVerify(() => rows(s).length === 2)
            compare(rows(s).map(r => r.callId), ["f3", "f4"])
            // A new page with an incomplete row lands in the filtered list.
            history.calls = history.calls.concat([{ "id": "f9", "number": "5550009", "status": "missed" }])
            tryVerify(() => rows(s).length === 3)
            compare(s.shownCount, 3)
        }

        // A list that shares no row with the last one (another account, a new sign-in) shows
        // its own rows only: the old delegates go.
        function test_replacedListLeavesNoOldRows() {
            history.calls = ["a", "b", "c"].map((id, i) => ({ "id": id, "number": "555000" + i, "status": "failed" }))
            const s = make(1100)
            // The rows settled: their entrance has ended.
            const settled = (n) => rows(s).length === n && rows(s).every(r => r.opacity === 1)
            tryVerify(() => settled(3), Waits.ceiling)
            // A pointer resting on the list would hold the old rows: this one rests on the title.
            const title = findChild(s, "refreshButton")
            mouseMove(title, 2, 2)
            history.calls = ["x", "y"].map((id, i) => ({ "id": id, "number": "555100" + i, "status": "failed" }))
            tryVerify(() => settled(2) && rows(s)[0].callId === "x", Waits.ceiling)
            compare(rows(s).map(r => r.callId), ["x", "y"])
        }

        // Refresh pressed while the calls load asks for nothing more, and says why: its glyph turns
        // and it reads "Loading calls…"; once they came, a press asks for them again.
        function test_refreshWhileLoading_data() {
            return [ { tag: "by the pointer", key: false }, { tag: "by the keyboard", key: true } ]
        }
        function test_refreshWhileLoading(d) {
            history.loadingCalls = true
            const s = make(1100)
            const refresh = findChild(s, "refreshButton")
            const press = () => {
                if (d.key) {
                    refresh.forceActiveFocus(Qt.TabFocusReason)
                    keyClick(Qt.Key_Return)
                } else {
                    mouseClick(refresh)
                }
            }
            history._callLog = []
            press()
            compare(history._callLog.filter(c => c.name === "refresh").length, 0)
            compare(refresh.Accessible.description, "Loading calls…")
            tryVerify(() => findChild(s, "refreshIcon").rotation !== 0 || Theme.reducedMotion
                      || Qt.application.state !== Qt.ApplicationActive, Waits.ceiling, "the glyph does not turn")
            history.loadingCalls = false
            compare(refresh.Accessible.description, "")
            press()
            compare(history._callLog.filter(c => c.name === "refresh").length, 1)
        }

        // A failed load says so and offers to load again.
        function test_errorRetry() {
            history.callsError = "Request failed. Please try again."
            const s = make(1100)
            const retry = findChild(s, "retryCalls")
            verify(retry.visible)
            verify(findChild(s, "errorTitle").visible)
            compare(findChild(s, "emptyText").text, "Request failed. Please try again.")
            history._callLog = []
            mouseClick(retry)
            compare(history._callLog.filter(c => c.name === "refresh").length, 1)
            history.callsError = ""
            verify(!retry.visible)
            verify(!findChild(s, "errorTitle").visible)
        }

        // A list shown short (the backend's calls failed, this computer's are listed) says so
        // above the rows, inside the list pane at every width, with a Retry that the keyboard
        // reaches after the filter; a list that loaded, is empty or is loading again does not.
        function test_shortList_data() {
            const failed = "<b>HTTP 500</b> server replied: Internal Server Error"
            return [
                { tag: "failed, wide", width: 1100, height: 640, rows: true, loading: false, error: failed,
                  shown: true },
                { tag: "failed, a number quoted, masked", width: 1100, height: 640, rows: true, loading: false,
                  error: "no calls for 9812345678", masked: true, described: "no calls for (981) XXX-XXXX",
                  shown: true },
                { tag: "failed, in an 800x600 window", width: 720, height: 500, rows: true, loading: false,
                  error: failed, shown: true },
                { tag: "failed, narrow", width: 360, height: 500, rows: true, loading: false, error: failed,
                  shown: true },
                { tag: "loaded", width: 1100, height: 640, rows: true, loading: false, error: "", shown: false },
                { tag: "failed, nothing listed", width: 1100, height: 640, rows: false, loading: false,
                  error: failed, shown: false },
                { tag: "loading again", width: 1100, height: 640, rows: true, loading: true, error: failed,
                  shown: false }
            ]
        }
        function test_shortList(d) {
            history.calls = d.rows ? host.sample : []
            history.loadingCalls = d.loading
            history.callsError = d.error
            dialerPerms.masked = d.masked === true
            const s = createTemporaryObject(screenComponent, host, { "width": d.width, "height": d.height })
            verify(s)
            const banner = findChild(s, "shortListBanner")
            const retry = findChild(s, "shortListRetry")
            compare(banner.visible, d.shown)
            if (!d.shown)
                return
            tryVerify(() => rows(s).length === 3)
            const text = findChild(s, "shortListText")
            compare(text.textFormat, Text.PlainText)
            compare(text.Accessible.description, d.described || d.error)
            compare(retry.Accessible.name, "Retry")
            // Inside the pane, the whole text drawn, the rows still below.
            const pane = findChild(s, "listPane")
            const b = banner.mapToItem(pane, 0, 0, banner.width, banner.height)
            verify(b.x >= 0 && b.x + b.width <= pane.width && b.y + b.height <= pane.height, JSON.stringify(b))
            const r = retry.mapToItem(banner, 0, 0, retry.width, retry.height)
            verify(r.x >= 0 && r.y >= 0 && r.x + r.width <= banner.width && r.y + r.height <= banner.height,
                   JSON.stringify(r))
            verify(text.width > 0 && text.height >= text.contentHeight && !text.truncated)
            verify(findChild(s, "callList").height > 40)
            // From the keyboard: after the filter comes Retry, with its ring; Return and Space press it.
            findChild(s, "filter_incomplete").forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Tab)
            verify(retry.activeFocus)
            verify(retry.visualFocus)
            tryCompare(findChild(retry, "focusRing"), "opacity", 1)
            history._callLog = []
            keyClick(Qt.Key_Return)
            keyClick(Qt.Key_Space)
            compare(history._callLog.filter(c => c.name === "refresh").length, 2)
            // The service clears the error while it loads again: the banner, and the keyboard on
            // Retry, stay until the answer; a second failure finds them where they were.
            const error = history.callsError
            history.loadingCalls = true
            history.callsError = ""
            verify(findChild(s, "shortListBanner").visible, "the banner went while the retry loads")
            verify(retry.activeFocus, "the keyboard left Retry while it loads")
            history.callsError = error
            history.loadingCalls = false
            verify(findChild(s, "shortListBanner").visible)
            verify(retry.activeFocus)
            keyClick(Qt.Key_Tab)
            verify(findChild(s, "callList").activeFocus)
        }

        // A further page that fails while the agent is scrolled down the list, the pointer resting
        // on a row: the row under the pointer and every row in view stay where they were drawn, at
        // the list's end (the loading bar in view or not) or further up; the short-list banner
        // and the loading bar's room wait for the pointer, and come once it moves.
        function test_failedPageMovesNoRow_data() {
            return [
                { tag: "wide, at the end", width: 1100, height: 640, at: "end" },
                { tag: "wide, half way", width: 1100, height: 640, at: "half" },
                { tag: "800x600, at the end", width: 720, height: 500, at: "end" },
                { tag: "800x600, the loading bar in view", width: 720, height: 500, at: "end", bar: true },
                { tag: "800x600, half way", width: 720, height: 500, at: "half" },
                // A further page with calls that could not be drawn says so, above the rows too.
                { tag: "800x600, calls that could not be read", width: 720, height: 500, at: "half", unread: 2 },
                { tag: "wide, a call that could not be read", width: 1100, height: 640, at: "end", unread: 1 }
            ]
        }
        function test_failedPageMovesNoRow(d) {
            const note = d.unread ? "unreadCallsNote" : "shortListBanner"
            history.calls = Array.from({ length: 40 }, (_, i) => ({
                "id": "r" + i, "number": "98000" + (10000 + i), "status": "completed",
                "createdAt": "2024-05-02T10:00:00", "duration": 30 }))
            history.hasMore = true
            const s = createTemporaryObject(screenComponent, host, { "width": d.width, "height": d.height })
            const list = findChild(s, "callList")
            // Each row in its own place once its entrance is over, before and after the scroll.
            const settled = () => {
                const shown = rows(s)
                const ys = shown.map(r => r.y)
                return ys.length > 0 && new Set(ys).size === ys.length && shown.every(r => r.opacity === 1)
            }
            tryVerify(settled, Waits.ceiling, "the rows never came in")
            // Down the list with the wheel, as the agent scrolls it.
            const far = () => d.at === "end" ? list.atYEnd : list.indexAt(10, list.contentY + list.height / 2) >= 20
            const wheel = () => {
                for (let i = 0; i < 60 && !far(); ++i) {
                    mouseWheel(list, list.width / 2, list.height / 2, 0, -120)
                    tryVerify(() => !list.moving, Waits.ceiling, "the wheel's scroll never ended")
                }
                verify(far(), "the wheel did not reach " + d.at)
            }
            wheel()
            tryVerify(settled, Waits.ceiling, "the rows scrolled to never came in")
            history.loadingMore = true
            Waits.frames(tc, s.Window.window, 1)
            // On to the end again, the loading bar under the last row.
            if (d.bar)
                wheel()
            // The row nearest the middle of the list, the pointer on it.
            Waits.frames(tc, s.Window.window, 1)
            const middle = list.mapToItem(host, 0, list.height / 2).y
            const centre = r => r.mapToItem(host, 0, r.height / 2).y
            const row = rows(s).reduce((a, b) => Math.abs(centre(a) - middle) <= Math.abs(centre(b) - middle) ? a : b)
            const pointed = row.callId
            const x = list.mapToItem(host, list.width / 2, 0).x
            mouseMove(host, x, centre(row))
            Waits.frames(tc, s.Window.window, 1)
            const tops = {}
            for (const r of rows(s))
                tops[r.callId] = r.mapToItem(host, 0, 0).y
            const listTop = list.mapToItem(host, 0, 0).y
            history.loadingMore = false
            if (d.unread) {
                history.callsUnread = d.unread
            } else {
                history.hasMore = false
                history.callsError = "HTTP 500"
            }
            // The frame that lays the change out, and two more for what it set off.
            Waits.frames(tc, s.Window.window, 3)
            let inView = 0
            for (const r of rows(s)) {
                const y = r.mapToItem(host, 0, 0).y
                if (y >= listTop && y + r.height <= listTop + list.height) {
                    ++inView
                    compare(y, tops[r.callId], r.callId)
                }
            }
            verify(inView > 2, "only " + inView + " rows are in view")
            compare(rowOf(s, pointed).mapToItem(host, 0, 0).y, tops[pointed])
            verify(!findChild(s, note).visible, "the note came under the resting pointer")
            // The pointer moves on: the note comes above the list.
            mouseMove(host, x, centre(row) + 8)
            tryVerify(() => findChild(s, note).visible, Waits.ceiling, "no note came")
            tryVerify(() => list.mapToItem(host, 0, 0).y > listTop, Waits.ceiling, "the note did not come above the list")
            if (d.unread)
                compare(findChild(s, note).text, d.unread === 1 ? "1 call could not be read and is not listed."
                                                                 : "2 calls could not be read and are not listed.")
        }

        // From the keyboard: Tab reaches the list, the arrows move, Return and Space open a call,
        // and the next Tab is the current row's Call back.
        function test_listKeys_data() {
            return [
                { tag: "wide, Return", width: 1100, key: Qt.Key_Return },
                { tag: "wide, Space", width: 1100, key: Qt.Key_Space },
                { tag: "narrow, Return", width: 759, key: Qt.Key_Return }
            ]
        }
        function test_listKeys(data) {
            history.calls = host.sample
            const s = make(data.width)
            tryVerify(() => rows(s).length === 3)
            const list = findChild(s, "callList")
            findChild(s, "filter_incomplete").forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Tab)
            verify(list.activeFocus, "the list follows the filter")
            compare(list.currentIndex, 0)
            verify(rows(s)[0].keyboardOn)
            keyClick(Qt.Key_Down)
            compare(list.currentIndex, 1)
            verify(rows(s)[1].keyboardOn && !rows(s)[0].keyboardOn)
            keyClick(data.key)
            compare(history._callLog.filter(c => c.name === "openCall").map(c => c.args), [["c2"]])
            verify(s.detailOpen)
            if (data.width < 760) {
                // The detail replaces the list: the keyboard is in it, and back returns to the row.
                const back = findChild(s, "backButton")
                verify(back.activeFocus)
                keyClick(Qt.Key_Return)
                verify(!s.detailOpen)
                verify(list.activeFocus)
                return
            }
            keyClick(Qt.Key_Tab)
            const btn = findChild(rows(s)[1], "callBackButton")
            verify(btn.activeFocus)
            verify(btn.visualFocus)
            keyClick(data.key)
            compare(app.calls.filter(c => c.name === "requestDial").map(c => c.args), [["9800011122"]])
        }

        // The sample's list with the keyboard on the second row's call-back button, by keys.
        function onSecondCallBack() {
            history.calls = host.sample
            const s = make(1100)
            tryVerify(() => rows(s).length === 3)
            findChild(s, "filter_incomplete").forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Tab)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Tab)
            const btn = findChild(rowOf(s, "c2"), "callBackButton")
            verify(btn.activeFocus)
            return { "screen": s, "list": findChild(s, "callList"), "btn": btn }
        }

        // Rows that come or go around the current one (a call filed, a refresh) leave the
        // keyboard on its call-back button, ring and all.
        function test_callBackKeepsTheKeyboard_data() {
            return [
                { tag: "a row comes in above", change: (m) => m.insert(0, { "callId": "n1", "number": "555000", "status": "completed" }), index: 2 },
                { tag: "two rows come in above", change: (m) => { m.insert(0, { "callId": "n1", "number": "555000", "status": "completed" }); m.insert(0, { "callId": "n2", "number": "555001", "status": "completed" }) }, index: 3 },
                { tag: "the row above goes", change: (m) => m.remove(0), index: 0 },
                { tag: "a row comes in below", change: (m) => m.append({ "callId": "n1", "number": "555000", "status": "completed" }), index: 1 }
            ]
        }
        function test_callBackKeepsTheKeyboard(data) {
            const { screen: s, list, btn } = onSecondCallBack()
            data.change(history.callsModel)
            tryCompare(list, "currentIndex", data.index)
            waitForRendering(list)
            verify(btn.activeFocus, "the keyboard is on " + list.Window.window.activeFocusItem)
            verify(btn.visualFocus)
            verify(rowOf(s, "c2").current)
        }

        // A row replaced above the current one leaves it where it was: the keyboard stays on its
        // call-back button, and later arrows move between the rows as ever.
        function test_arrowsAfterARowReplacedAbove() {
            const { list, btn } = onSecondCallBack()
            history.callsModel.remove(0)
            history.callsModel.insert(0, { "callId": "n1", "number": "555000", "status": "completed" })
            waitForRendering(list)
            verify(btn.activeFocus)
            // Back past the list, then into it again.
            keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
            keyClick(Qt.Key_Tab)
            verify(list.activeFocus)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Up)
            compare(list.currentIndex, 1)
            verify(list.activeFocus && !btn.activeFocus,
                   "the keyboard is on " + list.Window.window.activeFocusItem)
        }

        // Tab into the list lands on the current row however the keyboard left its call-back
        // button, and Space opens that call rather than calling back; Shift+Tab from the button
        // goes back to its row.
        function test_tabIntoTheListLandsOnTheRow_data() {
            return [
                { tag: "back from the call back by Tab", leave: "tab" },
                { tag: "back from the call back by a click elsewhere", leave: "elsewhere" },
                { tag: "the call back left for its row with Shift+Tab", leave: "backtab" }
            ]
        }
        function test_tabIntoTheListLandsOnTheRow(data) {
            const { screen: s, list, btn } = onSecondCallBack()
            const filter = findChild(s, "filter_incomplete")
            if (data.leave === "tab") {
                keyClick(Qt.Key_Tab)
                verify(!list.activeFocus, "Tab left the list")
                filter.forceActiveFocus(Qt.TabFocusReason)
                keyClick(Qt.Key_Tab)
            } else if (data.leave === "elsewhere") {
                filter.forceActiveFocus(Qt.MouseFocusReason)
                keyClick(Qt.Key_Tab)
            } else {
                keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
            }
            verify(list.activeFocus && !btn.activeFocus, "the keyboard is on " + list.Window.window.activeFocusItem)
            verify(rowOf(s, "c2").keyboardOn)
            keyClick(Qt.Key_Space)
            compare(app.calls.filter(c => c.name === "requestDial").length, 0)
            compare(history._callLog.filter(c => c.name === "openCall").map(c => c.args), [["c2"]])
        }

        // The keyboard's row or call-back button stays wholly inside the list as the page is
        // resized or the list handed anew, the pointer resting on the list at its start or not.
        function test_keyboardStaysInView_data() {
            const shorter = (s) => { s.height = 360 }
            const anew = (s) => { history.calls = history.calls.map(c => Object.assign({}, c)) }
            const narrower = (s) => { s.width = 720; s.height = 380 }
            return [
                { tag: "call back, the page shorter", on: "button", change: shorter },
                { tag: "call back, the page shorter, the pointer resting", on: "button", change: shorter, rest: true },
                { tag: "call back, the page narrower and shorter", on: "button", change: narrower },
                { tag: "call back, the list handed anew", on: "button", change: anew },
                { tag: "the row, the page shorter", on: "row", change: shorter },
                { tag: "the row, the page shorter, the pointer resting", on: "row", change: shorter, rest: true }
            ]
        }
        function test_keyboardStaysInView(d) {
            // The pointer off the list while its rows come in (a case rests it on the list).
            mouseMove(host, 1, 1)
            history.calls = Array.from({ length: 30 }, (_, i) => ({
                "id": "k" + i, "number": "98000" + (10000 + i), "status": "completed",
                "createdAt": "2024-05-02T10:00:00", "duration": 30 }))
            const s = createTemporaryObject(screenComponent, host, { "width": 1100, "height": 640 })
            const list = findChild(s, "callList")
            tryVerify(() => rows(s).length > 5 && rows(s).every(r => r.opacity === 1), Waits.ceiling,
                      "the rows never came in")
            verify(list.atYBeginning)
            findChild(s, "filter_incomplete").forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Tab)
            verify(list.activeFocus)
            // Down to the lowest row wholly in view.
            const inside = (item) => {
                const r = item.mapToItem(list, 0, 0, item.width, item.height)
                return r.y >= -0.5 && r.y + r.height <= list.height + 0.5
            }
            while (list.currentItem && list.currentIndex + 1 < list.count
                   && inside(list.itemAtIndex(list.currentIndex + 1)))
                keyClick(Qt.Key_Down)
            verify(list.currentIndex > 3, "the list holds too few rows in view")
            verify(list.atYBeginning, "the arrows scrolled the list")
            const id = list.currentItem.callId
            if (d.on === "button")
                keyClick(Qt.Key_Tab)
            const focused = () => list.Window.activeFocusItem
            compare(focused(), d.on === "button" ? findChild(list.currentItem, "callBackButton") : list.currentItem)
            if (d.rest) {
                mouseMove(list, list.width / 2, 20)
                Waits.frames(tc, s.Window.window, 1)
            }
            d.change(s)
            Waits.frames(tc, s.Window.window, 3)
            const row = rowOf(s, id)
            verify(row, "the row is gone")
            const shown = d.on === "button" ? findChild(row, "callBackButton") : row
            compare(focused(), shown)
            tryVerify(() => inside(shown), Waits.ceiling, "the keyboard's control is cut by the list")
        }

        // Names in any script sit by the row's disc, numbers too.
        function test_rowAlignment_data() {
            return [
                { tag: "latin", name: "Ravi Kumar" },
                { tag: "arabic", name: "محمد العلي" },
                { tag: "hindi", name: "रवि कुमार" }
            ]
        }
        function test_rowAlignment(data) {
            history.calls = [{ "id": "r1", "number": "+917097318539", "prospectName": data.name, "status": "completed" }]
            const s = make(1100)
            tryVerify(() => rows(s).length === 1)
            for (const name of ["numberText", "nameText", "timeText"])
                compare(findChild(rows(s)[0], name).effectiveHorizontalAlignment, Text.AlignLeft, name)
            verify(findChild(rows(s)[0], "numberText").text.startsWith("+"))
        }
    
        // A call going, or calls coming on an empty list, wait while the pointer rests on the
        // list, so the row under it stays, and the cue says how many; calls coming above or
        // below the drawn ones, or a pointer resting elsewhere on the page, show them at once.
        // Once the pointer moves the list is as the service has it.
        function test_rowsHeldUnderThePointer_data() {
            const c = (id, i) => ({ "id": id, "number": "555200" + i, "status": "failed" })
            const three = ["a", "b", "c"].map(c)
            return [
                { tag: "the first goes", from: three, to: three.slice(1), waits: true, cue: 1 },
                { tag: "all go", from: three, to: [], waits: true, cue: 1 },
                { tag: "calls come on an empty list", from: [], to: three, waits: true, cue: 3 },
                { tag: "one comes at the start", from: three, to: [c("z", 9)].concat(three), waits: false },
                { tag: "a page at the end", from: three, to: three.concat([c("d", 4)]), waits: false },
                { tag: "the first goes, pointer on the title", from: three, to: three.slice(1), waits: false,
                  elsewhere: true },
                // The agent's account changed: the calls of the one before are no row to keep.
                { tag: "all go for another read", from: three, to: [], loading: true, waits: false }
            ]
        }
        function test_rowsHeldUnderThePointer(d) {
            history.calls = d.from
            const s = make(1100)
            const list = findChild(s, "callList"), cue = findChild(s, "rowsWaitCue")
            tryVerify(() => rows(s).length === d.from.length, Waits.ceiling)
            const spot = d.elsewhere ? findChild(s, "refreshButton") : list
            const at = spot.mapToItem(host, spot.width / 3, d.elsewhere ? spot.height / 2 : 30)
            mouseMove(host, at.x, at.y)
            Waits.frames(tc, s.Window.window, 1)
            const before = rows(s).map(r => r.callId)
            history.calls = d.to
            history.loadingCalls = d.loading === true
            Waits.frames(tc, s.Window.window, 2)
            const ids = d.to.map(r => r.id)
            if (d.waits) {
                compare(rows(s).map(r => r.callId), before, "the rows changed under the resting pointer")
                compare(cue.count, d.cue)
                verify(cue.Accessible.name !== "")
            } else {
                tryVerify(() => rows(s).length === ids.length, Waits.ceiling, "the calls waited")
                compare(cue.count, 0)
            }
            mouseMove(host, at.x + 4, at.y + 4)
            tryCompare(cue, "count", 0, Waits.ceiling)
            tryVerify(() => rows(s).length === ids.length, Waits.ceiling, "the calls stayed held")
            compare(rows(s).map(r => r.callId), ids)
            compare(s.shownCount, ids.length)
        }
    }
}

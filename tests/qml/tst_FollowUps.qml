// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer
import "support/Waits.js" as Waits

Item {
    id: host
    width: 720
    height: 900

    Component {
        id: screenComponent
        FollowUpsScreen {
            anchors.fill: parent
        }
    }

    // A window too short for its rows: the list scrolls.
    Component {
        id: shortScreenComponent
        FollowUpsScreen {
            width: host.width
            height: 480
        }
    }

    SignalSpy {
        id: dialSpy
        signalName: "dialRequested"
    }

    TestCase {
        id: tc
        name: "FollowUps"
        when: windowShown

        // Thursday 5 March 2026, 14:00 local time.
        property var fixedNow: new Date(2026, 2, 5, 14, 0)

        function at(d, h, mi, s) { return new Date(2026, 2, d, h, mi, s || 0) }
        function iso(d, h, mi, s) { return at(d, h, mi, s).toISOString() }

        function init() {
            dialer.followUps = []
            dialer.followUpsState = ""
            dialer.followUpsUnread = 0
            dialer.calls = []
            store._lastTokenId = ""
            call.state = "idle"
            call.calls = []
            dialerPerms.masked = false
            tc.fixedNow = at(5, 14, 0)
            dialSpy.clear()
        }

        function make() {
            const s = createTemporaryObject(screenComponent, host, { "pinnedNow": tc.fixedNow })
            verify(s)
            dialSpy.target = s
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
        // In tree order, which is the order on screen.
        function headers(s) {
            return all(s, "groupHeader", []).map(h => h.text)
        }
        function rowsOf(s) {
            return all(s, "dueLine", []).map(r => r.parent.parent.parent)
        }

        function test_refreshOnCreation() {
            make()
            compare(dialer.calls.filter(c => c.name === "refreshFollowUps").length, 1)
        }

        function test_refreshButton() {
            const s = make()
            dialer.calls = []
            mouseClick(one(s, "refreshButton"))
            compare(dialer.calls.map(c => c.name), ["refreshFollowUps"])
        }

        function test_states_data() {
            const row = { "id": "r1", "text": "Send the brochure", "due_at": null, "phone": "+919812345678" }
            return [
                { tag: "before the first request", st: "", rows: [], seen: "" },
                { tag: "first load", st: "loading", rows: [], seen: "loadingLine" },
                { tag: "first load failed", st: "error", rows: [], seen: "errorLine" },
                { tag: "nothing open", st: "ok", rows: [], seen: "emptyState" },
                { tag: "filled", st: "ok", rows: [row], seen: "openCount,followUpList" },
                { tag: "reload failed over rows", st: "error", rows: [row], seen: "errorLine,openCount,followUpList" },
                { tag: "reload running over rows", st: "loading", rows: [row], seen: "openCount,followUpList" },
                // Rows that could not be drawn are left out of the list and its count, and said.
                { tag: "rows beside some unread", st: "ok", rows: [row], unread: 2,
                  seen: "unreadLine,openCount,followUpList" },
                { tag: "reload failed after some unread", st: "error", rows: [row], unread: 1,
                  seen: "errorLine,unreadLine,openCount,followUpList" }
            ]
        }
        function test_states(data) {
            dialer.followUpsState = data.st
            dialer.followUps = data.rows
            dialer.followUpsUnread = data.unread || 0
            const s = make()
            const names = ["loadingLine", "errorLine", "unreadLine", "emptyState", "openCount", "followUpList"]
            compare(names.filter(n => shown(s, n)).join(","), data.seen)
            if (data.unread)
                compare(one(s, "unreadLine").text, data.unread === 1
                        ? "1 follow-up could not be read and is not listed."
                        : "2 follow-ups could not be read and are not listed.")
            if (data.rows.length)
                compare(one(s, "openCount").text, data.rows.length + " open")
        }

        function test_groupsAndHeaders() {
            dialer.followUpsState = "ok"
            dialer.followUps = [
                { "id": "a", "text": "A", "due_at": iso(4, 9, 0), "phone": "1" },
                { "id": "b", "text": "B", "due_at": iso(5, 9, 0), "phone": "2" },
                { "id": "c", "text": "C", "due_at": iso(5, 13, 0), "phone": "3" },
                { "id": "d", "text": "D", "due_at": null, "phone": "4" }
            ]
            const s = make()
            compare(headers(s), ["OVERDUE  ·  3", "NO DATE  ·  1"])
            const h = all(s, "groupHeader", [])
            compare(h.find(x => x.text.startsWith("OVERDUE")).color, Theme.amber)
            compare(h.find(x => x.text.startsWith("NO DATE")).color, Theme.textFaint)
            compare(one(s, "openCount").text, "4 open")
            // Heard, the count says how many are late, as the amber heading shows.
            compare(one(s, "openCount").Accessible.name, "4 open, 3 overdue")
            compare(h.map(x => x.Accessible.name), ["Overdue, 3", "No date, 1"])
            compare(rowsOf(s).map(r => r.followUp.id), ["a", "b", "c", "d"])
        }

        // The page is left open over midnight: the timer, armed for the next change, moves the rows.
        function test_regroupAcrossMidnight() {
            tc.fixedNow = at(5, 23, 59, 0)
            dialer.followUpsState = "ok"
            dialer.followUps = [
                { "id": "soon", "text": "Soon", "due_at": iso(5, 23, 59, 30), "phone": "1" },
                { "id": "tomorrow", "text": "Tomorrow", "due_at": iso(6, 0, 30), "phone": "2" }
            ]
            const s = make()
            compare(headers(s), ["TODAY  ·  1", "UPCOMING  ·  1"])
            verify(s.regroupTimer.running)
            compare(s.regroupTimer.interval, 30001)

            s.pinnedNow = at(5, 23, 59, 31)
            compare(headers(s), ["TODAY  ·  1", "UPCOMING  ·  1"])
            s.regroupTimer.triggered()
            compare(headers(s), ["OVERDUE  ·  1", "UPCOMING  ·  1"])
            compare(s.regroupTimer.interval, 29000)
            verify(s.regroupTimer.running)

            s.pinnedNow = at(6, 0, 0, 0)
            s.regroupTimer.triggered()
            compare(headers(s), ["OVERDUE  ·  1", "TODAY  ·  1"])
            compare(s.dueText(dialer.followUps[1].due_at), "Today, 12:30 AM")
        }

        // A row falling overdue builds the groups anew, a group coming or going above the rows in
        // view: the row the pointer rests on further down stays where it was drawn.
        function test_regroupMovesNoRow_data() {
            return [
                { tag: "a group comes above", overdue: 0, today: 3, after: ["OVERDUE  ·  1", "TODAY  ·  3", "UPCOMING  ·  10"] },
                { tag: "a group goes above", overdue: 2, today: 0, after: ["OVERDUE  ·  3", "UPCOMING  ·  10"] }
            ]
        }
        function test_regroupMovesNoRow(d) {
            const rows = []
            for (let i = 0; i < d.overdue; ++i)
                rows.push({ "id": "o" + i, "text": "Overdue " + i, "due_at": iso(4, 9 + i, 0), "phone": "1" })
            rows.push({ "id": "soon", "text": "Soon", "due_at": iso(5, 14, 0, 30), "phone": "2" })
            for (let i = 0; i < d.today; ++i)
                rows.push({ "id": "t" + i, "text": "Today " + i, "due_at": iso(5, 16 + i, 0), "phone": "3" })
            for (let i = 0; i < 10; ++i)
                rows.push({ "id": "u" + i, "text": "Upcoming " + i, "due_at": iso(7 + i, 10, 0), "phone": "4" })
            dialer.followUpsState = "ok"
            dialer.followUps = rows
            const s = createTemporaryObject(shortScreenComponent, host, { "pinnedNow": tc.fixedNow })
            waitForRendering(s)
            const flick = one(s, "followUpList").contentItem
            verify(flick.contentHeight > flick.height + 200, "the list does not scroll")
            // Short of the end, where the list's bounds would make up for rows going above.
            flick.contentY = flick.contentHeight - flick.height - 120
            // The row nearest the middle of the view, the pointer on its text.
            const middle = flick.mapToItem(s, 0, flick.height / 2).y
            const centre = r => r.mapToItem(s, 0, r.height / 2).y
            const row = rowsOf(s).reduce((a, b) => Math.abs(centre(a) - middle) <= Math.abs(centre(b) - middle) ? a : b)
            verify(row.followUp.id.startsWith("u"), "no upcoming row in the middle of the view")
            const id = row.followUp.id
            mouseMove(s, flick.mapToItem(s, 40, 0).x, centre(row))
            Waits.frames(tc, s.Window.window, 1)
            const before = row.mapToItem(s, 0, 0).y
            s.pinnedNow = at(5, 14, 1)
            s.regroupTimer.triggered()
            // The frame that lays the new groups out, and two more for what it set off.
            Waits.frames(tc, s.Window.window, 3)
            compare(headers(s), d.after)
            compare(rowsOf(s).find(r => r.followUp.id === id).mapToItem(s, 0, 0).y, before)
        }

        // Hidden, the page keeps no timer; shown again it catches up with the clock at once.
        function test_hiddenPageCatchesUp() {
            tc.fixedNow = at(5, 23, 0)
            dialer.followUpsState = "ok"
            dialer.followUps = [{ "id": "t", "text": "T", "due_at": iso(6, 9, 0), "phone": "1" }]
            const s = make()
            verify(s.regroupTimer.running)
            s.visible = false
            verify(!s.regroupTimer.running)
            s.pinnedNow = at(6, 8, 0)
            s.visible = true
            verify(s.regroupTimer.running)
            compare(headers(s), ["TODAY  ·  1"])
        }

        function test_markDone() {
            dialer.followUpsState = "ok"
            dialer.followUps = [
                { "id": "a", "text": "A", "due_at": null, "phone": "1" },
                { "id": "b", "text": "B", "due_at": null, "phone": "2" }
            ]
            const s = make()
            mouseClick(all(rowsOf(s)[0], "doneButton", [])[0])
            compare(dialer.calls.filter(c => c.name === "markFollowUpDone").map(c => c.args[0]), ["a"])
            compare(one(s, "openCount").text, "1 open")
            compare(headers(s), ["NO DATE  ·  1"])
            mouseClick(all(rowsOf(s)[0], "doneButton", [])[0])
            verify(!shown(s, "openCount"))
            verify(!shown(s, "followUpList"))
            verify(shown(s, "emptyState"))
        }

        // A refused mark done comes back first in the service's list, so first in its group.
        function test_putBackFirst() {
            const rows = [
                { "id": "a", "text": "A", "due_at": iso(5, 15, 0), "phone": "1" },
                { "id": "b", "text": "B", "due_at": iso(5, 16, 0), "phone": "2" }
            ]
            dialer.followUpsState = "ok"
            dialer.followUps = rows
            const s = make()
            dialer.followUps = [rows[1], rows[0]]
            compare(rowsOf(s).map(r => r.followUp.id), ["b", "a"])
        }

        // A refused mark done says so on the row the agent used; the other rows say nothing.
        function test_refusalOnTheRow() {
            dialer.followUpsState = "ok"
            dialer.followUps = [
                { "id": "a", "text": "A", "due_at": null, "phone": "1",
                  "error": "Not marked done: the server did not confirm it." },
                { "id": "b", "text": "B", "due_at": null, "phone": "2" }
            ]
            const s = make()
            const rows = rowsOf(s)
            compare(rows.map(r => r.followUp.id), ["a", "b"])
            const said = one(rows[0], "refusalLine")
            compare(said.text, "Not marked done: the server did not confirm it.")
            compare(said.Accessible.role, Accessible.AlertMessage)
            verify(!shown(rows[1], "refusalLine"))
        }

        function test_dial_data() {
            return [
                { tag: "remembered number", token: "tok-1", masked: false },
                { tag: "no remembered number", token: "", masked: false },
                { tag: "masked, remembered number", token: "tok-1", masked: true },
                { tag: "masked, no remembered number", token: "", masked: true },
                { tag: "remembered while shown", token: "", later: "tok-1", masked: false }
            ]
        }
        function test_dial(data) {
            store._lastTokenId = data.token
            dialerPerms.masked = data.masked
            dialer.followUpsState = "ok"
            dialer.followUps = [{ "id": "a", "text": "Call back about 9876543210", "due_at": iso(5, 15, 30),
                                  "phone": "+919812345678" }]
            const s = make()
            if (data.later)
                store._lastTokenId = data.later
            const row = rowsOf(s)[0]
            const due = one(row, "dueLine").text
            const title = one(row, "rowTitle").text
            const callButton = one(row, "callButton")
            if (data.masked) {
                compare(due, "Today, 3:30 PM  ·  +91 XXX-XXX-XXXX")
                compare(title, "Call back about (987) XXX-XXXX")
                compare(callButton.Accessible.name, "Call +91 XXX-XXX-XXXX")
            } else {
                compare(due, "Today, 3:30 PM  ·  +91 98123 45678")
                compare(title, "Call back about 9876543210")
            }
            // Without a calling number it only fills the dialer's field: a screen reader says so.
            compare(callButton.Accessible.description, store._lastTokenId
                    ? title : title + ". Puts the number in the number field; nothing is dialled")
            mouseClick(callButton)
            const dials = call.calls.filter(c => c.name === "dial")
            if (store._lastTokenId) {
                compare(dials.length, 1)
                compare(dials[0].args, ["+919812345678", "tok-1", "", "All Agents"])
                compare(dialSpy.count, 0)
            } else {
                compare(dials.length, 0)
                compare(dialSpy.count, 1)
                compare(dialSpy.signalArguments[0][0], "+919812345678")
            }
        }

        // From the keyboard: Tab reaches Refresh and each row's Call and Done in reading order,
        // each shows a ring and is named for its follow-up, and Return and Space both work it.
        function test_keyboard_data() {
            return [
                { tag: "Call by Return", button: "callButton", key: Qt.Key_Return, name: "Call +91 98123 45678" },
                { tag: "Call by Space", button: "callButton", key: Qt.Key_Space, name: "Call +91 98123 45678" },
                { tag: "Done by Return", button: "doneButton", key: Qt.Key_Return, name: "Mark done: Send the quote" },
                { tag: "Done by Space", button: "doneButton", key: Qt.Key_Space, name: "Mark done: Send the quote" }
            ]
        }
        function test_keyboard(data) {
            store._lastTokenId = "tok-1"
            dialer.followUpsState = "ok"
            dialer.followUps = [{ "id": "a", "text": "Send the quote", "due_at": iso(5, 15, 30), "phone": "+919812345678" }]
            const s = make()
            const row = rowsOf(s)[0]
            const refresh = one(s, "refreshButton")
            refresh.forceActiveFocus(Qt.TabFocusReason)
            const order = []
            for (let i = 0; i < 3; ++i) {
                order.push(s.Window.activeFocusItem.objectName)
                keyClick(Qt.Key_Tab)
            }
            compare(order, ["refreshButton", "callButton", "doneButton"])
            const b = one(row, data.button)
            compare(b.Accessible.name, data.name)
            b.forceActiveFocus(Qt.TabFocusReason)
            verify(b.visualFocus)
            verify(Array.prototype.some.call(b.children, c => c.innerRadius !== undefined && c.shown && c.visible), "focus ring")
            keyClick(data.key)
            if (data.button === "callButton")
                compare(call.calls.filter(c => c.name === "dial").length, 1)
            else
                compare(dialer.calls.filter(c => c.name === "markFollowUpDone").map(c => c.args[0]), ["a"])
        }

        // The rows are built anew as the list or its groups change: the keyboard on a row's Call
        // or Done stays on that control, its ring as it was; on a row marked done it goes to the
        // row that took its place, else the one before; with no rows left, to Refresh.
        function test_keyboardStaysThroughRebuild_data() {
            return [
                { tag: "a regroup, on Call", on: ["b", "callButton"], change: "regroup", to: ["b", "callButton"] },
                { tag: "the list read again, on Done", on: ["b", "doneButton"], change: "read", to: ["b", "doneButton"] },
                { tag: "Done pressed", on: ["b", "doneButton"], change: "space", to: ["c", "doneButton"] },
                { tag: "Done pressed on the last row", on: ["c", "doneButton"], change: "space", to: ["b", "doneButton"] },
                { tag: "Done pressed on the only row", only: true, on: ["a", "doneButton"], change: "space",
                  to: ["", "refreshButton"] },
                { tag: "clicked, no ring", on: ["b", "callButton"], click: true, change: "read", to: ["b", "callButton"] },
                { tag: "on Refresh", on: ["", "refreshButton"], change: "regroup", to: ["", "refreshButton"] },
                // What the keyboard was on while the page was hidden pulls nothing back later.
                { tag: "the page hidden and shown again", on: ["b", "callButton"], change: "hidden", to: null }
            ]
        }
        function test_keyboardStaysThroughRebuild(d) {
            const rows = [
                { "id": "a", "text": "Send the quote", "due_at": iso(4, 10, 0), "phone": "+919812345678" },
                { "id": "b", "text": "Call back after lunch", "due_at": iso(5, 14, 0, 30), "phone": "+919812345679" },
                { "id": "c", "text": "Renewal reminder", "due_at": iso(9, 11, 0), "phone": "+919812345670" }
            ]
            dialer.followUpsState = "ok"
            dialer.followUps = d.only ? rows.slice(0, 1) : rows
            const s = make()
            const rowOf = id => rowsOf(s).find(r => r.followUp.id === id)
            const control = at => at[0] === "" ? one(s, at[1]) : one(rowOf(at[0]), at[1])
            const from = control(d.on)
            if (d.click)
                mouseClick(from)
            else
                from.forceActiveFocus(Qt.TabFocusReason)
            verify(from.activeFocus)
            const ring = from.visualFocus
            compare(ring, !d.click)
            const rowBefore = d.on[0] === "" ? null : rowOf(d.on[0])
            if (d.change === "regroup") {
                s.pinnedNow = at(5, 14, 1)
                s.regroupTimer.triggered()
            } else if (d.change === "hidden") {
                // The rows built anew while the page is hidden, then the agent back on it.
                s.visible = false
                s.pinnedNow = at(5, 14, 1)
                s.regroupTimer.triggered()
                wait(0)
                s.visible = true
                verify(rowOf(d.on[0]) !== rowBefore, "the rows were not built anew")
                const onARow = () => rowsOf(s).some(r => one(r, "callButton").activeFocus
                                                         || one(r, "doneButton").activeFocus)
                Waits.frames(tc, s.Window.window, 2)
                verify(!onARow(), "the keyboard was pulled back onto " + s.Window.activeFocusItem)
                // Nor by the next rebuild.
                dialer.followUps = dialer.followUps.concat([{ "id": "d", "text": "Send the brochure", "due_at": null,
                                                              "phone": "+919812345671" }])
                Waits.frames(tc, s.Window.window, 2)
                verify(!onARow(), "the keyboard was pulled back onto " + s.Window.activeFocusItem)
                return
            } else if (d.change === "read") {
                dialer.followUps = dialer.followUps.concat([{ "id": "d", "text": "Send the brochure", "due_at": null,
                                                              "phone": "+919812345671" }])
            } else {
                keyClick(Qt.Key_Space)
            }
            // The rows were built anew (or the pressed one went).
            if (rowBefore)
                tryVerify(() => rowOf(d.on[0]) !== rowBefore, Waits.ceiling, "the rows were not built anew")
            const to = () => d.to[0] === "" || rowOf(d.to[0]) ? control(d.to) : null
            tryVerify(() => to() && to().activeFocus, Waits.ceiling,
                      "the keyboard is on " + s.Window.activeFocusItem + ", not " + d.to.join(" "))
            compare(to().visualFocus, ring)
        }

        // Masking follows the permissions as they settle, without a reload.
        function test_maskFollowsPermissions() {
            dialer.followUpsState = "ok"
            dialer.followUps = [{ "id": "a", "text": "A", "due_at": null, "phone": "9876543210" }]
            const s = make()
            compare(one(s, "dueLine").text, "No time set  ·  +91 98765 43210")
            dialerPerms.masked = true
            compare(one(s, "dueLine").text, "No time set  ·  +91 XXX-XXX-XXXX")
        }

        function test_callDisabled_data() {
            return [
                { tag: "idle", st: "idle", phone: "+919812345678", dials: 1 },
                { tag: "a call is up", st: "ringing", phone: "+919812345678", dials: 0 },
                { tag: "no number", st: "idle", phone: "", dials: 0 }
            ]
        }
        function test_callDisabled(data) {
            store._lastTokenId = "tok-1"
            call.state = data.st
            dialer.followUpsState = "ok"
            dialer.followUps = [{ "id": "a", "text": "A", "due_at": null, "phone": data.phone }]
            const s = make()
            const b = one(s, "callButton")
            compare(b.enabled, data.dials === 1)
            mouseClick(b)
            compare(call.calls.filter(c => c.name === "dial").length, data.dials)
            compare(dialSpy.count, 0)
        }

        function test_callBackIgnoresEmpty_data() {
            return [{ tag: "null", num: null }, { tag: "undefined", num: undefined }, { tag: "empty", num: "" }]
        }
        function test_callBackIgnoresEmpty(data) {
            store._lastTokenId = ""
            const s = make()
            s.callBack(data.num)
            compare(dialSpy.count, 0)
            compare(call.calls.filter(c => c.name === "dial").length, 0)
        }

        function test_hundredRows() {
            const rows = []
            for (let i = 0; i < 100; ++i)
                rows.push({ "id": "r" + i, "text": "Row " + i, "due_at": null, "phone": "" })
            dialer.followUpsState = "ok"
            dialer.followUps = rows
            const s = make()
            compare(one(s, "openCount").text, "100 open")
            compare(headers(s), ["NO DATE  ·  100"])
        }
    }
}

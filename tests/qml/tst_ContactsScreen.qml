// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer
import "support/Waits.js" as Waits

Item {
    id: host
    width: 1100
    height: 700

    Component {
        id: screenComponent
        ContactsScreen {
            width: host.width
            height: host.height
        }
    }

    // Stands for the page host's slot: the page is on screen while `shown` holds.
    Item {
        id: slot
        property bool shown: true
        width: host.width
        height: host.height
    }

    SignalSpy {
        id: dialSpy
        signalName: "dialRequested"
    }

    readonly property var sample: [
        { "name": "Ravi Kumar", "phone": "+919812345678" },
        { "name": "", "phone": "9800011122" },
        { "name": "Lead 9812300456", "phone": "+442079460003" },
        { "name": "Twin", "phone": "+919812345678" }
    ]

    TestCase {
        id: tc
        name: "ContactsScreen"
        when: windowShown

        function init() {
            contactsModel._setRows([])
            contactsModel.loading = false
            contactsModel.loadingMore = false
            contactsModel.hasMore = false
            contactsModel.error = ""
            contactsModel.mode = "recent"
            contactsModel.term = ""
            contactsModel.unread = 0
            contactsModel.calls = []
            history.calls = []
            history.loadingCalls = false
            history._callLog = []
            dialerPerms.masked = false
            dialerPerms.canImportContacts = true
            history._numberLoading = false
            history.loadCallsForNumber("")
            slot.shown = true
            slot.visible = true
            host.width = 1100
            dialSpy.clear()
        }

        function makeScreen(parent) {
            const s = createTemporaryObject(screenComponent, parent || host)
            verify(s)
            dialSpy.target = s
            // The rows exist once the layout has given the list its height.
            tryVerify(() => findChild(s, "listPane").height > 0)
            findChild(s, "contactList").forceLayout()
            return s
        }
        function callNames() { return contactsModel.calls.map(c => c.name + "(" + c.args.join(",") + ")") }
        function rows(s) {
            const list = findChild(s, "contactList")
            const out = []
            const kids = list.contentItem.children
            for (let i = 0; i < kids.length; ++i)
                if (kids[i].objectName === "contactRow")
                    out.push(kids[i])
            return out.sort((a, b) => a.y - b.y)
        }
        // Every run of seven digits or more, in any text the agent or a screen reader gets.
        function assertNoNumber(text, what) {
            verify(!/[0-9](?:[ -]?[0-9]){6}/.test(text), what + " shows a number: " + text)
        }

        function test_start_data() {
            return [
                { tag: "history empty", held: [], refreshes: 1 },
                { tag: "history held", held: [{ "id": "c1", "number": "+919812345678" }], refreshes: 0 }
            ]
        }
        function test_start(data) {
            history.calls = data.held
            makeScreen()
            compare(callNames(), ["loadRecent()"])
            compare(history._callLog.filter(c => c.name === "refresh").length, data.refreshes)
        }

        function test_width_data() {
            return [
                { tag: "899", width: 899, narrow: true, box: 210, column: false },
                { tag: "900", width: 900, narrow: false, box: 320, column: true }
            ]
        }
        function test_width(data) {
            host.width = data.width
            const s = makeScreen()
            compare(s.narrow, data.narrow)
            compare(findChild(s, "searchBox").width, data.box)
            compare(findChild(s, "detailColumn").visible, data.column)
        }

        // A screen reader's box for the search field is the search box drawn on the page.
        function test_searchAccessibleBox_data() {
            return [
                { tag: "narrow", width: 899 },
                { tag: "wide", width: 1200 }
            ]
        }
        function test_searchAccessibleBox(data) {
            host.width = data.width
            const s = makeScreen()
            waitForRendering(s)
            const box = findChild(s, "searchBox")
            const field = s.searchField
            const at = field.mapToItem(box, 0, 0)
            compare([Math.round(at.x), Math.round(at.y), Math.round(field.width), Math.round(field.height)],
                    [0, 0, Math.round(box.width), Math.round(box.height)])
        }

        function test_status_data() {
            return [
                { tag: "loading", loading: true, mode: "recent", hasMore: true, term: "", text: "Loading contacts…" },
                { tag: "search", loading: false, mode: "search", hasMore: false, term: "ra", text: "4 result(s) for “ra”" },
                { tag: "more", loading: false, mode: "recent", hasMore: true, term: "", text: "4 most recent loaded — search to reach the rest" },
                { tag: "all", loading: false, mode: "recent", hasMore: false, term: "", text: "4 contact(s)" }
            ]
        }
        function test_status(data) {
            contactsModel._setRows(host.sample)
            contactsModel.loading = data.loading
            contactsModel.mode = data.mode
            contactsModel.hasMore = data.hasMore
            contactsModel.term = data.term
            const s = makeScreen()
            compare(findChild(s, "statusLine").text, data.text)
        }

        function test_pane_data() {
            return [
                { tag: "skeleton", loading: true, error: "", mode: "recent", shown: "skeleton", title: "" },
                { tag: "failed", loading: false, error: "Server down", mode: "search", shown: "stateBlock",
                  title: "Couldn't load contacts", text: "Server down", retry: true },
                { tag: "no match", loading: false, error: "", mode: "search", shown: "stateBlock",
                  title: "No contacts found", text: "Nothing matched “zz”. Try a different name or number.", retry: false },
                { tag: "empty", loading: false, error: "", mode: "recent", shown: "stateBlock",
                  title: "No contacts yet", text: "Contacts saved to this account will appear here.", retry: false }
            ]
        }
        function test_pane(data) {
            contactsModel.loading = data.loading
            contactsModel.error = data.error
            contactsModel.mode = data.mode
            contactsModel.term = "zz"
            const s = makeScreen()
            for (const name of ["contactList", "skeleton", "stateBlock"])
                compare(findChild(s, name).visible, name === data.shown, name)
            if (data.shown !== "stateBlock")
                return
            compare(findChild(s, "stateTitle").text, data.title)
            compare(findChild(s, "stateText").text, data.text)
            const retry = findChild(s, "retryButton")
            compare(retry.visible, data.retry)
            if (data.retry) {
                mouseClick(retry)
                compare(callNames().slice(-1), ["refresh()"])
            }
        }

        function test_search() {
            const s = makeScreen()
            contactsModel.calls = []
            s.searchField.forceActiveFocus()
            keyClick(Qt.Key_R)
            keyClick(Qt.Key_A)
            compare(callNames(), [])
            // One request per pause in typing, with the text unchanged.
            tryCompare(tc, "searchCalls", ["search(ra)"], Waits.ceiling)
        }
        property var searchCalls: contactsModel.calls.filter(c => c.name === "search").map(c => c.name + "(" + c.args.join(",") + ")")

        function test_clear_data() {
            return [
                { tag: "escape", how: "escape" },
                { tag: "clear button", how: "button" }
            ]
        }
        function test_clear(data) {
            const s = makeScreen()
            s.searchField.forceActiveFocus()
            keyClick(Qt.Key_R)
            keyClick(Qt.Key_A)
            // The debounce would search for "ra" (test_search proves it fires); emptying stops it.
            if (data.how === "escape")
                keyClick(Qt.Key_Escape)
            else
                mouseClick(findChild(s, "clearButton"))
            compare(s.searchField.text, "")
            compare(searchCalls, ["search()"])
            wait(500)
            compare(searchCalls, ["search()"])
        }

        function test_escapeInEmptyField() {
            const s = makeScreen()
            s.searchField.forceActiveFocus()
            keyClick(Qt.Key_Escape)
            compare(searchCalls, ["search()"])
        }

        function test_reload() {
            const s = makeScreen()
            s.searchField.text = "ravi"
            contactsModel.calls = []
            mouseClick(findChild(s, "reloadButton"))
            compare(s.searchField.text, "")
            compare(callNames(), ["refresh()"])
            // The emptied text is a change too: the recent list loads once more after the pause.
            tryCompare(tc, "searchCalls", ["search()"], Waits.ceiling)
        }

        // While the list loads Reload takes the press (a hand resting on it as a load starts is
        // not left on a dead control) and asks for nothing more; once loaded it reloads again.
        function test_reloadWaitsWhileLoading() {
            contactsModel.loading = true
            const s = makeScreen()
            contactsModel.calls = []
            const reload = findChild(s, "reloadButton")
            verify(reload.enabled)
            mouseClick(reload)
            reload.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            compare(callNames(), [])
            contactsModel.loading = false
            mouseClick(reload)
            compare(callNames(), ["refresh()"])
        }

        function test_rows() {
            contactsModel._setRows(host.sample)
            const s = makeScreen()
            const r = rows(s)
            compare(r.length, 4)
            compare(findChild(r[0], "nameText").text, "Ravi Kumar")
            compare(findChild(r[0], "numberText").text, "+91 98123 45678")
            compare(findChild(r[1], "nameText").text, "Unnamed contact")
            compare(findChild(r[1], "nameText").color, Theme.textDim)
            compare(findChild(r[1], "initialsText").text, "22")
            // The button dials nothing: it loads the number into the dialer, and is named so.
            compare(findChild(r[0], "callButton").Accessible.name, "Put the number of Ravi Kumar in the number field")
            compare(findChild(r[1], "callButton").Accessible.name, "Put +91 98000 11122 in the number field")
        }

        // Masked agents see no number anywhere: rows, names holding numbers, accessible names, detail.
        function test_maskedSweep_data() {
            return [
                { tag: "wide", width: 1100, detail: "columnDetail" },
                { tag: "narrow", width: 600, detail: "sheetDetail" }
            ]
        }
        function test_maskedSweep(data) {
            host.width = data.width
            dialerPerms.masked = true
            contactsModel._setRows(host.sample)
            const s = makeScreen()
            for (const r of rows(s)) {
                assertNoNumber(findChild(r, "nameText").text, "name")
                assertNoNumber(findChild(r, "numberText").text, "number")
                assertNoNumber(r.Accessible.name, "row name")
                assertNoNumber(findChild(r, "callButton").Accessible.name, "call button")
            }
            compare(findChild(rows(s)[1], "callButton").Accessible.name, "Put +91 XXX-XXX-XXXX in the number field")
            s.select("9800011122", "", "22")
            const d = findChild(data.detail === "sheetDetail" ? s.detailSheet.contentItem : s, data.detail)
            verify(d)
            assertNoNumber(findChild(d, "detailNumber").text, "detail number")
            assertNoNumber(findChild(d, "detailCallButton").Accessible.name, "detail call")
            // The fixture does hold the numbers: unmasked they show.
            dialerPerms.masked = false
            compare(findChild(d, "detailNumber").text, "+91 98000 11122")
        }

        function test_callButtonEmitsStoredNumber() {
            dialerPerms.masked = true
            contactsModel._setRows(host.sample)
            const s = makeScreen()
            mouseClick(findChild(rows(s)[0], "callButton"))
            compare(dialSpy.count, 1)
            compare(dialSpy.signalArguments[0][0], "+919812345678")
            compare(s.selectedPhone, "", "calling opens nothing")
        }

        function test_selection() {
            contactsModel._setRows(host.sample)
            const s = makeScreen()
            const r = rows(s)
            verify(!r.some(x => x.current))
            mouseClick(findChild(r[0], "rowClickArea"))
            compare(s.selectedPhone, "+919812345678")
            compare(s.selectedName, "Ravi Kumar")
            compare(s.selectedInitials, "RK")
            // Rows that share a number are current together; a click on either clears.
            compare(r.map(x => x.current), [true, false, false, true])
            mouseClick(findChild(r[3], "rowClickArea"))
            compare(s.selectedPhone, "")
            verify(!r.some(x => x.current))
        }

        // Another account's book opens clean: no contact shown, no search words. A failed switch
        // that goes through by itself keeps the words typed while it failed, searched again in
        // the new book.
        function test_accountSwitchStartsClean_data() {
            return [
                { tag: "another account picked", landed: false, words: "" },
                { tag: "a failed switch's retry lands", landed: true, words: "Ravi" }
            ]
        }
        function test_accountSwitchStartsClean(d) {
            availability.accountAdminId = ""
            availability.switchFailedId = d.landed ? "adm-b" : ""
            contactsModel._setRows(host.sample)
            const s = makeScreen()
            mouseClick(findChild(rows(s)[0], "rowClickArea"))
            s.searchField.text = "Ravi"
            compare(s.selectedPhone, "+919812345678")
            // Searched in the old book first.
            tryVerify(() => callNames().indexOf("search(Ravi)") >= 0, Waits.ceiling)
            contactsModel.calls = []
            // The service says it landed in the same change as the account.
            if (d.landed)
                availability.switchLandedId = "adm-b"
            availability.switchFailedId = ""
            availability.accountAdminId = "adm-b"
            compare(s.selectedPhone, "")
            compare(s.searchField.text, d.words)
            verify(!s.detailOpen)
            if (d.landed)
                tryVerify(() => callNames().indexOf("search(Ravi)") >= 0, Waits.ceiling,
                          "the words kept were not searched in the new book: " + callNames())
            availability.switchLandedId = ""
            availability.accountAdminId = ""
        }

        function test_paging_data() {
            return [
                { tag: "more to load", hasMore: true, loadingMore: false, calls: 1 },
                { tag: "nothing more", hasMore: false, loadingMore: false, calls: 0 },
                { tag: "already loading", hasMore: true, loadingMore: true, calls: 0 }
            ]
        }
        function test_paging(data) {
            const many = []
            for (let i = 0; i < 60; ++i)
                many.push({ "name": "Contact " + i, "phone": "98000" + String(10000 + i) })
            contactsModel._setRows(many)
            contactsModel.hasMore = data.hasMore
            contactsModel.loadingMore = data.loadingMore
            const s = makeScreen()
            contactsModel.calls = []
            const list = findChild(s, "contactList")
            list.contentY = 100
            compare(callNames().filter(c => c === "loadMore()").length, 0, "far from the end")
            list.contentY = list.contentHeight - list.height - 100
            compare(callNames().filter(c => c === "loadMore()").length, data.calls)
        }

        // The footer: a further page loading (also while the model waits to ask for it again),
        // and one that failed for good, which says the list may be short, as History does.
        function test_footer_data() {
            return [
                { tag: "nothing to load", shows: "" },
                { tag: "a further page loading", loadingMore: true, shows: "loading" },
                { tag: "waiting to ask again", loading: true, shows: "loading" },
                { tag: "failed for good", error: "Network unreachable for +919812345678", shows: "failed" },
                { tag: "failed, asked again by scrolling", error: "boom", loadingMore: true, shows: "loading" }
            ]
        }
        function test_footer(data) {
            contactsModel._setRows(host.sample)
            dialerPerms.masked = true
            const s = makeScreen()
            contactsModel.loading = data.loading === true
            contactsModel.loadingMore = data.loadingMore === true
            contactsModel.error = data.error || ""
            const text = findChild(s, "footerText"), failed = findChild(s, "moreFailed")
            const footer = text.parent
            compare(footer.visible, data.shows !== "")
            compare(footer.height, data.shows !== "" ? 36 : 0)
            compare(text.visible, data.shows === "loading")
            compare(text.text, "Loading more…")
            compare(failed.visible, data.shows === "failed")
            const said = findChild(s, "moreFailedText")
            compare(said.Accessible.name, "Couldn't load more contacts. This list may be incomplete.")
            compare(said.Accessible.role, Accessible.AlertMessage)
            compare(said.Accessible.ignored, data.shows !== "failed")
            if (data.shows === "failed") {
                compare(said.text, said.Accessible.name, "the whole of it, where it fits")
                assertNoNumber(said.Accessible.description, "the failure's reason")
            }
        }

        // A new list waits while the pointer rests on a row, so the contact under it stays, and
        // the cue says so; a further page at the end shows at once. Once the pointer moves, the
        // new list shows and the cue goes.
        function test_rowsHeldUnderThePointer_data() {
            const more = { "name": "Meera Shah", "phone": "+919811100022" }
            return [
                { tag: "one comes at the start", rows: [more].concat(host.sample), waits: true },
                { tag: "the first goes", rows: host.sample.slice(1), waits: true },
                { tag: "another list", rows: [more], waits: true },
                { tag: "one goes from the middle", rows: host.sample.slice(0, 2).concat(host.sample.slice(3)), waits: true },
                { tag: "one comes before the last", rows: host.sample.slice(0, 3).concat([more], host.sample.slice(3)), waits: true },
                { tag: "a page at the end", rows: host.sample.concat([more]), waits: false }
            ]
        }
        function test_rowsHeldUnderThePointer(d) {
            contactsModel._setRows(host.sample)
            const s = makeScreen()
            const cue = findChild(s, "rowsWaitCue")
            tryVerify(() => rows(s).length === host.sample.length)
            const row = rows(s)[1]
            const at = row.mapToItem(host, row.width / 3, row.height / 2)
            mouseMove(host, at.x, at.y)
            Waits.frames(tc, s.Window.window, 1)
            const name = findChild(row, "nameText").text
            contactsModel._setRows(d.rows)
            Waits.frames(tc, s.Window.window, 2)
            const under = rows(s).find(r => { const p = r.mapToItem(host, 0, 0); return p.y <= at.y && at.y < p.y + r.height })
            verify(under, "no row under the pointer")
            if (d.waits) {
                compare(findChild(under, "nameText").text, name, "another contact came under the resting pointer")
                compare(rows(s).length, host.sample.length)
                compare(cue.count, 1)
                verify(cue.shown)
            } else {
                compare(rows(s).length, d.rows.length, "the page at the end waited")
                compare(cue.count, 0)
            }
            mouseMove(host, at.x, at.y + 4)
            tryCompare(cue, "count", 0, Waits.ceiling)
            tryVerify(() => rows(s).length === d.rows.length, Waits.ceiling, "the new list stayed held")
            const shown = rows(s).map(r => r.name + " " + r.phone)
            compare(shown, d.rows.map(r => r.name + " " + r.phone))
        }

        // Contacts the backend gave without a phone are left out and said above the rows. While
        // the pointer rests on a row the note neither comes nor changes, so no row moves under
        // it; once the pointer moves it does.
        function test_unreadContacts() {
            contactsModel._setRows(host.sample)
            const s = makeScreen()
            const note = findChild(s, "contactsUnread")
            verify(!note.visible)
            compare(note.parent.height, 0) // the list's header, the note's room
            contactsModel.unread = 2
            tryVerify(() => note.visible)
            compare(note.text, "2 contacts could not be read and are not listed.")
            compare(note.Accessible.name, note.text)
            tryVerify(() => rows(s).length === host.sample.length)
            verify(rows(s)[0].mapToItem(s, 0, 0).y >= note.mapToItem(s, 0, note.height).y - 0.5,
                   "the note is not above the rows")
            const row = rows(s)[1]
            const at = row.mapToItem(host, row.width / 3, row.height / 2)
            mouseMove(host, at.x, at.y)
            Waits.frames(tc, s.Window.window, 1)
            const top = row.mapToItem(host, 0, 0).y
            contactsModel.unread = 0
            Waits.frames(tc, s.Window.window, 3)
            verify(note.visible, "the note went under the resting pointer")
            compare(row.mapToItem(host, 0, 0).y, top)
            mouseMove(host, at.x, at.y + 4)
            tryVerify(() => !note.visible, Waits.ceiling, "the note stayed after the pointer moved")
            tryCompare(note.parent, "height", 0)
        }

        // The failure comes where "Loading more…" stood at the end of the list, and Retry asks
        // for the page again: nothing under the pointer moves, and the notice (and the keyboard
        // on Retry) stays until the page is answered.
        function test_failedPageRetry() {
            const many = []
            for (let i = 0; i < 40; ++i)
                many.push({ "name": "Contact " + i, "phone": "98000" + String(10000 + i) })
            contactsModel._setRows(many)
            contactsModel.hasMore = true
            contactsModel.loadingMore = true
            const s = makeScreen()
            const list = findChild(s, "contactList")
            list.positionViewAtEnd()
            waitForRendering(list)
            const at = list.contentY
            const last = rows(s).slice(-1)[0]
            const lastY = last.mapToItem(s, 0, 0).y
            // The model changes both at once; the fake takes them one by one, the error first, so
            // that no state between shows that the model never does.
            contactsModel.error = "boom"
            contactsModel.loadingMore = false
            waitForRendering(list)
            compare(list.contentY, at)
            compare(last.mapToItem(s, 0, 0).y, lastY)
            const retry = findChild(s, "moreFailedRetry")
            verify(retry.visible)
            contactsModel.calls = []
            mouseClick(retry)
            compare(callNames(), ["loadMore()"])
            contactsModel.loadingMore = true
            verify(findChild(s, "moreFailed").visible, "the notice stays while the page is asked for")
            verify(retry.busy)
            // Answered: the rows come, and the list is whole again.
            contactsModel._appendRows([{ "name": "Contact 40", "phone": "9800010040" }])
            contactsModel.error = ""
            contactsModel.loadingMore = false
            verify(!findChild(s, "moreFailed").visible)
            verify(!retry.busy)
        }

        // Retry takes the keyboard off its button while the page is asked for. Answered, the
        // keyboard is on a control in view: back on Retry when the page failed again, else on
        // the first contact that came (with its ring where Retry showed one), and Tab goes on.
        function test_retryLeavesKeyboardInView_data() {
            return [
                { tag: "from the keyboard, the page comes", key: true, comes: true },
                { tag: "from the keyboard, it fails again", key: true, comes: false },
                { tag: "by the pointer, the page comes", key: false, comes: true }
            ]
        }
        function test_retryLeavesKeyboardInView(data) {
            const many = []
            for (let i = 0; i < 40; ++i)
                many.push({ "name": "Contact " + i, "phone": "98000" + String(10000 + i) })
            contactsModel._setRows(many)
            contactsModel.hasMore = true
            contactsModel.error = "boom"
            const s = makeScreen()
            const list = findChild(s, "contactList")
            list.positionViewAtEnd()
            waitForRendering(list)
            const retry = findChild(s, "moreFailedRetry")
            verify(retry.visible)
            contactsModel.calls = []
            if (data.key) {
                retry.forceActiveFocus(Qt.TabFocusReason)
                verify(retry.visualFocus)
                keyClick(Qt.Key_Space)
            } else {
                mouseClick(retry)
            }
            compare(callNames(), ["loadMore()"])
            contactsModel.loadingMore = true
            if (data.comes)
                contactsModel._appendRows([{ "name": "Contact 40", "phone": "9800010040" },
                                           { "name": "Contact 41", "phone": "9800010041" }])
            else
                contactsModel.error = "boom again"
            if (data.comes)
                contactsModel.error = ""
            contactsModel.loadingMore = false
            waitForRendering(list)
            const focused = s.Window.activeFocusItem
            verify(focused, "the keyboard is somewhere")
            if (!data.comes) {
                compare(focused, retry)
                compare(retry.visualFocus, true)
                return
            }
            verify(!findChild(s, "moreFailed").visible)
            compare(list.currentIndex, 40, "the first contact that came")
            compare(focused, list.currentItem)
            const at = focused.mapToItem(list, 0, 0)
            verify(at.y >= 0 && at.y + focused.height <= list.height, "in view: " + at.y)
            compare(list.currentItem.keyboardOn, true)
            keyClick(Qt.Key_Tab)
            verify(findChild(list.currentItem, "callButton").activeFocus, "Tab goes on to its call button")
        }

        function test_detailColumn() {
            history.calls = [{ "id": "c1", "number": "919812345678", "outbound": true, "status": "completed" }]
            contactsModel._setRows(host.sample)
            const s = makeScreen()
            const d = findChild(s, "columnDetail")
            compare(findChild(d, "emptyState").visible, true)
            mouseClick(findChild(rows(s)[0], "rowClickArea"))
            compare(d.phone, "+919812345678")
            compare(d.callLog.length, 1)
            verify(!s.detailSheet.opened)
            mouseClick(findChild(d, "detailCallButton"))
            compare(dialSpy.signalArguments[0][0], "+919812345678")
            compare(s.selectedPhone, "+919812345678", "Call keeps the selection")
            mouseClick(findChild(d, "closeButton"))
            compare(s.selectedPhone, "")
        }

        // The sheet takes the keys while open: Escape closes it instead of reaching the search
        // field, which first shows that the field does get Escape while the sheet is closed.
        function test_sheetEscape() {
            host.width = 600
            contactsModel._setRows(host.sample)
            const s = makeScreen()
            s.searchField.forceActiveFocus()
            keyClick(Qt.Key_Escape)
            compare(searchCalls, ["search()"])

            mouseClick(findChild(rows(s)[0], "rowClickArea"))
            tryCompare(s.detailSheet, "opened", true)
            verify(!s.searchField.activeFocus)
            keyClick(Qt.Key_X)
            compare(s.searchField.text, "")
            keyClick(Qt.Key_Escape)
            tryCompare(s.detailSheet, "visible", false)
            compare(searchCalls, ["search()"], "Escape stayed in the sheet")
            compare(s.selectedPhone, "")
            verify(s.searchField.activeFocus, "focus is back in the search field")
        }

        function test_sheetWiden() {
            host.width = 600
            contactsModel._setRows(host.sample)
            const s = makeScreen()
            s.select("+919812345678", "Ravi Kumar", "RK")
            tryCompare(s.detailSheet, "opened", true)
            host.width = 1000
            tryCompare(s.detailSheet, "visible", false)
            compare(s.selectedPhone, "+919812345678")
            verify(findChild(s, "detailColumn").visible)
            host.width = 600
            tryCompare(s.detailSheet, "opened", true)
            findChild(s.detailSheet.contentItem, "closeButton").clicked()
            tryCompare(s.detailSheet, "visible", false)
            compare(s.selectedPhone, "")
        }

        function test_sheetCall() {
            host.width = 600
            const s = makeScreen()
            s.select("9800011122", "", "22")
            tryCompare(s.detailSheet, "opened", true)
            findChild(s.detailSheet.contentItem, "detailCallButton").clicked()
            compare(dialSpy.signalArguments[0][0], "9800011122")
        }

        // Import sits in the header row between the search box and reload, for agents who may import.
        function test_importButton_data() {
            return [
                { tag: "may import", may: true },
                { tag: "may not import", may: false }
            ]
        }
        function test_importButton(data) {
            dialerPerms.canImportContacts = data.may
            const s = makeScreen()
            const button = findChild(s, "importButton")
            compare(button.visible, data.may)
            if (!data.may)
                return
            const box = findChild(s, "searchBox")
            const reload = findChild(s, "reloadButton")
            compare(button.parent, reload.parent)
            verify(button.x >= box.x + box.width)
            verify(button.x + button.width <= reload.x)
            verify(button.width > 0 && button.height > 0)
            compare(button.importer, s.importer)
        }

        // The detail asks the history service for the selected number's calls.
        function test_selectionAsksForCalls() {
            contactsModel._setRows(host.sample)
            const s = makeScreen()
            history._callLog = []
            mouseClick(findChild(rows(s)[0], "rowClickArea"))
            s.select("9800011122", "", "22")
            s.select("", "", "")
            compare(history._callLog.filter(c => c.name === "loadCallsForNumber").map(c => c.args),
                    [["+919812345678"], ["9800011122"], [""]])
        }

        // Narrowing the window with a contact selected opens the sheet only over the contacts
        // page itself; back on the page, the sheet shows the same contact.
        function test_sheetOnlyOverItsPage_data() {
            return [
                { tag: "page showing", how: "", opens: true },
                { tag: "slot faded out", how: "shown", opens: false },
                { tag: "page hidden", how: "visible", opens: false }
            ]
        }
        function test_sheetOnlyOverItsPage(data) {
            contactsModel._setRows(host.sample)
            const s = makeScreen(slot)
            s.width = 1100
            s.height = 700
            s.select("+919812345678", "Ravi Kumar", "RK")
            if (data.how !== "")
                slot[data.how] = false
            s.width = 600
            if (data.opens) {
                tryCompare(s.detailSheet, "opened", true)
                return
            }
            wait(50)
            verify(!s.detailSheet.visible)
            compare(s.selectedPhone, "+919812345678")
            slot[data.how] = true
            tryCompare(s.detailSheet, "opened", true)
            // Leaving the page again closes it and keeps the contact.
            slot[data.how] = false
            tryCompare(s.detailSheet, "visible", false)
            compare(s.selectedPhone, "+919812345678")
        }

        // Tab and Backtab move between the sheet's controls; other keys stay in the sheet.
        function test_sheetTab() {
            host.width = 600
            contactsModel._setRows(host.sample)
            const s = makeScreen()
            s.select("+919812345678", "Ravi Kumar", "RK")
            tryCompare(s.detailSheet, "opened", true)
            const close = findChild(s.detailSheet.contentItem, "closeButton")
            const callButton = findChild(s.detailSheet.contentItem, "detailCallButton")
            keyClick(Qt.Key_Tab)
            tryVerify(() => close.activeFocus || callButton.activeFocus)
            const first = close.activeFocus ? close : callButton
            const second = first === close ? callButton : close
            keyClick(Qt.Key_Tab)
            verify(second.activeFocus, "Tab moved on")
            keyClick(Qt.Key_Backtab)
            verify(first.activeFocus, "Backtab moved back")
            keyClick(Qt.Key_X)
            compare(s.searchField.text, "")
            keyClick(Qt.Key_Escape)
            tryCompare(s.detailSheet, "visible", false)
            compare(s.selectedPhone, "")
        }

        // From the keyboard: Tab reaches the list, the arrows move, Return and Space open and
        // close a contact, and the next Tab is the current contact's call button.
        function test_listKeys_data() {
            return [
                { tag: "Return", key: Qt.Key_Return },
                { tag: "Space", key: Qt.Key_Space }
            ]
        }
        function test_listKeys(data) {
            contactsModel._setRows(host.sample)
            const s = makeScreen()
            const list = findChild(s, "contactList")
            findChild(s, "reloadButton").forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Tab)
            verify(list.activeFocus, "the list follows reload")
            compare(list.currentIndex, 0)
            verify(rows(s)[0].keyboardOn)
            keyClick(Qt.Key_Down)
            compare(list.currentIndex, 1)
            verify(!rows(s)[0].keyboardOn && rows(s)[1].keyboardOn)
            keyClick(data.key)
            compare(s.selectedPhone, "9800011122")
            keyClick(data.key)
            compare(s.selectedPhone, "")
            keyClick(Qt.Key_Tab)
            const callButton = findChild(rows(s)[1], "callButton")
            verify(callButton.activeFocus)
            verify(callButton.visualFocus)
            keyClick(data.key)
            compare(dialSpy.count, 1)
            compare(dialSpy.signalArguments[0][0], "9800011122")
        }

        // Tab into the list lands on the current contact's row however the keyboard left it, its
        // call button included, and Space opens that contact rather than dialling it.
        function test_tabIntoTheListLandsOnTheRow_data() {
            return [
                { tag: "back from the call button by Tab", leave: "tab" },
                { tag: "back from the call button by a click elsewhere", leave: "elsewhere" },
                { tag: "the call button left for the row with Shift+Tab", leave: "backtab" }
            ]
        }
        function test_tabIntoTheListLandsOnTheRow(data) {
            contactsModel._setRows(host.sample)
            const s = makeScreen()
            const list = findChild(s, "contactList")
            const reload = findChild(s, "reloadButton")
            reload.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Tab)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Tab)
            const call = findChild(rows(s)[1], "callButton")
            verify(call.activeFocus, "the call button has the keyboard")
            if (data.leave === "tab") {
                // On round the window and back to Reload.
                keyClick(Qt.Key_Tab)
                verify(!list.activeFocus, "Tab left the list")
                reload.forceActiveFocus(Qt.TabFocusReason)
                keyClick(Qt.Key_Tab)
            } else if (data.leave === "elsewhere") {
                reload.forceActiveFocus(Qt.MouseFocusReason)
                keyClick(Qt.Key_Tab)
            } else {
                keyClick(Qt.Key_Backtab)
            }
            const row = rows(s)[1]
            verify(row.activeFocus, "the keyboard is on " + s.Window.activeFocusItem + ", not the row")
            verify(row.keyboardOn)
            keyClick(Qt.Key_Space)
            compare(dialSpy.count, 0)
            compare(s.selectedPhone, "9800011122")
        }

        // The row itself takes the keyboard from the list, so it is what a screen reader meets:
        // a named button with its ring; the ring moves to the call button on the next Tab.
        function test_rowTakesTheKeyboard() {
            contactsModel._setRows(host.sample)
            const s = makeScreen()
            findChild(s, "reloadButton").forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Tab)
            const row = rows(s)[0]
            verify(row.activeFocus, "the first row has the keyboard")
            compare(row.Accessible.role, Accessible.Button)
            verify(row.Accessible.name.indexOf("Ravi Kumar, ") === 0, row.Accessible.name)
            const ring = (item) => {
                for (let i = 0; i < item.children.length; ++i)
                    if (item.children[i].innerRadius !== undefined && item.children[i].visible)
                        return true
                return false
            }
            verify(ring(row), "the row shows its ring")
            keyClick(Qt.Key_Tab)
            const call = findChild(row, "callButton")
            verify(call.activeFocus)
            verify(ring(call) && !ring(row), "the ring moved to the call button")
        }

        // From the search field: Down goes into the list on its first contact; Return opens the
        // first contact as a click would, or searches at once while a search is still pending.
        function test_searchFieldKeys_data() {
            return [
                { tag: "Down into the list", typed: "", key: Qt.Key_Down, selected: "", searches: [] },
                { tag: "Down onto the row after its call button", typed: "", key: Qt.Key_Down, selected: "",
                  searches: [], fromCall: true },
                { tag: "Return opens the first", typed: "", key: Qt.Key_Return, selected: "+919812345678", searches: [] },
                { tag: "Enter opens the first", typed: "", key: Qt.Key_Enter, selected: "+919812345678", searches: [] },
                { tag: "Return searches at once", typed: "r", key: Qt.Key_Return, selected: "", searches: ["search(r)"],
                  stays: true }
            ]
        }
        function test_searchFieldKeys(data) {
            contactsModel._setRows(host.sample)
            const s = makeScreen()
            const list = findChild(s, "contactList")
            list.currentIndex = 2
            if (data.fromCall) {
                list.currentIndex = 0
                findChild(rows(s)[0], "callButton").forceActiveFocus(Qt.TabFocusReason)
            }
            s.searchField.forceActiveFocus()
            if (data.typed !== "")
                keyClick(data.typed)
            keyClick(data.key)
            compare(searchCalls, data.searches)
            compare(s.selectedPhone, data.selected)
            if (data.stays) {
                verify(s.searchField.activeFocus)
                // Searched once: the pause in typing adds no second request.
                wait(500)
                compare(searchCalls, data.searches)
                return
            }
            verify(list.activeFocus, "the list has the keyboard")
            compare(list.currentIndex, 0)
            verify(rows(s)[0].activeFocus, "the first row has the keyboard")
        }

        // A masked agent sees no digits in a contact's disc; names stay by their disc.
        function test_rowDisc_data() {
            return [
                { tag: "digits unmasked", masked: false, name: "", phone: "9800011122", digits: true },
                { tag: "digits masked", masked: true, name: "", phone: "9800011122", digits: false },
                { tag: "right-to-left name", masked: false, name: "محمد العلي", phone: "+917097318539", digits: false }
            ]
        }
        function test_rowDisc(data) {
            dialerPerms.masked = data.masked
            contactsModel._setRows([{ "name": data.name, "phone": data.phone }])
            const s = makeScreen()
            const row = rows(s)[0]
            const letters = findChild(row, "initialsText")
            const shown = letters.visible ? letters.text : ""
            compare(/[0-9]/.test(shown), data.digits)
            compare(findChild(row, "initialsGlyph").visible, shown === "")
            compare(findChild(row, "nameText").effectiveHorizontalAlignment, Text.AlignLeft)
            compare(findChild(row, "numberText").effectiveHorizontalAlignment, Text.AlignLeft)
        }

        // The header row fits the page at every window size (with the sidebar open or as a
        // rail): title, search box, Import and reload side by side, none over another.
        function test_headerFits_data() {
            return [
                { tag: "the sheet's narrowest page", width: 400 },
                { tag: "800x600, sidebar open", width: 560 }, { tag: "800x600, rail", width: 744 },
                { tag: "1024x700", width: 800 }, { tag: "1100x720", width: 876 },
                { tag: "1280x800", width: 1056 }, { tag: "1920x1080", width: 1696 }
            ]
        }
        function test_headerFits(data) {
            host.width = data.width
            const s = makeScreen()
            const title = findChild(s, "statusLine").parent
            const box = findChild(s, "searchBox")
            const imp = findChild(s, "importButton")
            const reload = findChild(s, "reloadButton")
            verify(title.width >= 60, "title column " + title.width)
            verify(title.x + title.width <= box.x)
            verify(box.x + box.width <= imp.x)
            verify(imp.x + imp.width <= reload.x)
            verify(reload.mapToItem(s, 0, 0).x + reload.width <= s.width - Theme.pagePadH + 0.5)
        }
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer
import "../../qml/dialer/RecentCallsLogic.js" as RecentCallsLogic

Item {
    id: host
    width: 400
    height: 520

    // The window the panel sends to the History page.
    Item {
        id: win
        property string currentView: "dialer"
    }

    // Stands in for the dialer screen: the state and helpers the panel uses.
    Item {
        id: fakeScreen
        property string tab: "recent"
        property string pane: "recent"
        property int mode: 0
        readonly property bool stacked: mode >= 2
        readonly property int rowH: mode >= 3 ? 44 : 58
        readonly property var missedCalls: (history.calls || []).filter(
            c => c.outbound !== true && c.status !== "completed" && c.status !== "in-progress")
        readonly property int missedCount: missedCalls.length
        property Item numberField: field
        readonly property alias pointerRest: fakeRest

        function initials(name, number) {
            if (name && name.trim() !== "")
                return name.trim()[0].toUpperCase()
            return number && number.length >= 2 ? number.slice(-2) : "?"
        }
        function fmtWhen(iso) { return iso ? "when " + iso : "" }
    }

    // Where the pointer may rest on the panel: nowhere but in the tests that rest it there.
    Item {
        id: restZone
        z: 1
        width: 0
        height: 0
    }
    PointerRest {
        id: fakeRest
        area: restZone
    }

    // Stands in for the number field.
    Item {
        id: field
        property string value: ""
        function setValue(n) { field.value = n }
    }

    Component {
        id: panelComponent
        RecentCallsPanel {
            width: host.width
            height: host.height
            screen: fakeScreen
        }
    }

    readonly property var sample: [
        { "id": "c1", "number": "+919812345678", "displayLabel": "Ravi Kumar", "prospectName": "Ravi Kumar",
          "outbound": true, "status": "failed", "createdAt": "2024-05-02T10:00:00Z" },
        { "id": "c2", "number": "+919800011122", "displayLabel": "+919800011122", "outbound": false,
          "status": "missed", "createdAt": "2024-05-02T09:00:00Z" },
        { "id": "c3", "number": "", "displayLabel": "Unknown caller", "outbound": false,
          "status": "completed", "createdAt": "2024-05-01T09:00:00Z" }
    ]

    TestCase {
        id: tc
        name: "RecentCalls"
        when: windowShown

        function init() {
            history.calls = []
            history.loadingCalls = false
            history.callsError = ""
            history._callLog = []
            app.calls = []
            app._normalized = ({})
            dialerPerms.masked = false
            fakeScreen.tab = "recent"
            fakeScreen.pane = "recent"
            fakeScreen.mode = 0
            field.value = ""
            win.currentView = "dialer"
            restZone.width = 0
            restZone.height = 0
        }

        function makePanel() {
            const p = createTemporaryObject(panelComponent, host)
            verify(p)
            return p
        }
        function list(p) { return findChild(p, "recentList") }
        function rowAt(p, i) {
            const l = list(p)
            l.forceLayout()
            return l.itemAtIndex(i)
        }
        function texts(row) {
            return {
                "title": findChild(row, "titleText").text,
                "second": findChild(row, "secondText").visible ? findChild(row, "secondText").text : "",
                "avatar": findChild(row, "avatarText").text
            }
        }
        function loggedNames() { return history._callLog.map(c => c.name) }

        function test_rowValues_data() {
            return [
                { tag: "label and number", row: host.sample[0], title: "Ravi Kumar", second: "+91 98123 45678", icon: "arrow-up-right", green: true },
                { tag: "label is the number", row: host.sample[1], title: "+91 98000 11122", second: "", icon: "arrow-down-left", green: false },
                { tag: "no number", row: host.sample[2], title: "Unknown caller", second: "", icon: "arrow-down-left", green: true },
                { tag: "no label", row: { "id": "x", "number": "555" }, title: "555", second: "", icon: "arrow-down-left", green: false },
                { tag: "nothing", row: {}, title: "", second: "", icon: "arrow-down-left", green: false }
            ]
        }
        function test_rowValues(d) {
            const f = RecentCallsLogic.fields(d.row)
            compare(RecentCallsLogic.title(f), d.title)
            compare(RecentCallsLogic.secondLine(f), d.second)
            compare(RecentCallsLogic.directionIcon(f), d.icon)
            compare(RecentCallsLogic.directionGreen(f), d.green)
        }

        // The contact's name leads whenever it is known, with the number under it, and every
        // shape of the same number reads alike.
        function test_nameAndNumber_data() {
            return [
                { tag: "name found after the label", row: { "id": "a", "number": "919876543210", "displayLabel": "919876543210", "prospectName": "Asha Rao" },
                  title: "Asha Rao", second: "+91 98765 43210" },
                { tag: "local row, name only", row: { "id": "b", "number": "9876543210", "prospectName": "Asha Rao" },
                  title: "Asha Rao", second: "+91 98765 43210" },
                { tag: "plus and country code", row: { "id": "c", "number": "+919876543210" }, title: "+91 98765 43210", second: "" },
                { tag: "country code alone", row: { "id": "d", "number": "919876543210" }, title: "+91 98765 43210", second: "" },
                { tag: "ten digits", row: { "id": "e", "number": "9876543210" }, title: "+91 98765 43210", second: "" },
                { tag: "written with spaces", row: { "id": "f", "number": "+91 98765 43210" }, title: "+91 98765 43210", second: "" },
                { tag: "label is the number in another shape", row: { "id": "g", "number": "9876543210", "displayLabel": "+919876543210" },
                  title: "+91 98765 43210", second: "" },
            ]
        }
        function test_nameAndNumber(d) {
            const f = RecentCallsLogic.fields(d.row)
            compare(RecentCallsLogic.title(f), d.title)
            compare(RecentCallsLogic.secondLine(f), d.second)
        }

        // A right-to-left name starts beside its avatar like any other.
        function test_scriptAlignment_data() {
            return [
                { tag: "Arabic", name: "محمد العلي" },
                { tag: "Hebrew", name: "דוד לוי" },
                { tag: "Latin", name: "Asha Rao" },
            ]
        }
        function test_scriptAlignment(d) {
            history.calls = [{ "id": "r", "number": "+917097318539", "prospectName": d.name, "outbound": true }]
            const p = makePanel()
            const row = rowAt(p, 0)
            const title = findChild(row, "titleText")
            compare(title.text, d.name)
            compare(title.effectiveHorizontalAlignment, Text.AlignLeft)
            compare(findChild(row, "secondText").effectiveHorizontalAlignment, Text.AlignLeft)
        }

        function test_listState_data() {
            return [
                { tag: "rows", shown: 2, all: 2, loading: true, error: "x", state: "rows" },
                { tag: "missed tab, calls loaded", shown: 0, all: 3, loading: true, error: "x", state: "empty" },
                { tag: "first load", shown: 0, all: 0, loading: true, error: "", state: "loading" },
                { tag: "failed", shown: 0, all: 0, loading: false, error: "Network down", state: "error" },
                { tag: "nothing", shown: 0, all: 0, loading: false, error: "", state: "empty" }
            ]
        }
        function test_listState(d) {
            compare(RecentCallsLogic.listState(d.shown, d.all, d.loading, d.error), d.state)
        }

        // A refresh that brings the same calls again, or one more, keeps the rows already built.
        function test_rowsKeptAcrossRefresh() {
            const p = makePanel()
            history.calls = host.sample.slice(1)
            const first = rowAt(p, 0)
            first.objectName = "kept"
            history.calls = JSON.parse(JSON.stringify(host.sample.slice(1)))
            compare(rowAt(p, 0).objectName, "kept")
            history.calls = host.sample.slice()
            compare(list(p).count, 3)
            compare(rowAt(p, 1).objectName, "kept")
            compare(texts(rowAt(p, 0)).title, "Ravi Kumar")
            history.calls = [host.sample[2]]
            compare(list(p).count, 1)
            compare(texts(rowAt(p, 0)).title, "Unknown caller")
        }

        function test_tabs() {
            const p = makePanel()
            history.calls = host.sample
            const missedTab = findChild(p, "tab_missed")
            compare(findChild(missedTab, "badge").visible, true)
            compare(list(p).count, 3)
            mouseClick(missedTab)
            compare(fakeScreen.tab, "missed")
            compare(fakeScreen.pane, "recent")
            compare(list(p).count, 1)
            compare(texts(rowAt(p, 0)).title, "+91 98000 11122")
            mouseClick(findChild(p, "tab_recent"))
            compare(fakeScreen.tab, "recent")
            compare(list(p).count, 3)
        }

        function test_states_data() {
            return [
                { tag: "recent empty", calls: [], tab: "recent", loading: false, error: "", text: "No recent calls" },
                { tag: "missed empty", calls: [host.sample[0]], tab: "missed", loading: false, error: "", text: "No missed calls" },
                { tag: "loading", calls: [], tab: "recent", loading: true, error: "", text: "Loading calls…" },
                { tag: "error", calls: [], tab: "recent", loading: false, error: "Call me on 9812345678", text: "Couldn't load your calls" },
                { tag: "rows while loading", calls: host.sample, tab: "recent", loading: true, error: "", text: "" }
            ]
        }
        function test_states(d) {
            dialerPerms.masked = true
            history.calls = d.calls
            history.loadingCalls = d.loading
            history.callsError = d.error
            fakeScreen.tab = d.tab
            const p = makePanel()
            const empty = findChild(p, "emptyText")
            compare(empty.parent.visible, d.text !== "")
            if (d.text !== "")
                compare(empty.text, d.text)
            compare(findChild(p, "listLoadingBar").running, d.loading)
            const err = findChild(p, "errorText")
            compare(err.visible, d.error !== "")
            if (d.error !== "") {
                // The service's text is shown, its number masked.
                compare(err.text, "Call me on (981) XXX-XXXX")
                mouseClick(findChild(p, "retryBtn"))
                compare(loggedNames(), ["refresh"])
            }
            compare(findChild(findChild(p, "tab_missed"), "badge").visible, fakeScreen.missedCount > 0)
        }

        // With the pointer resting on the panel the list stays as it was, the text under it saying
        // what it shows, until the pointer moves: a missed call coming with the Missed tab open,
        // calls arriving or failing where it said they load.
        function test_listWaitsForTheRestingPointer_data() {
            const newMissed = { "id": "c0", "number": "+919877700011", "displayLabel": "+919877700011",
                                "outbound": false, "status": "missed", "createdAt": "2024-05-02T11:00:00Z" }
            return [
                { tag: "a missed call comes, Missed tab open", tab: "missed", calls: host.sample, loading: false,
                  to: { "calls": [newMissed].concat(host.sample) }, rows: 1, then: 2, text: "", thenText: "" },
                { tag: "calls come where they load", tab: "recent", calls: [], loading: true,
                  to: { "calls": host.sample, "loadingCalls": false }, rows: 0, then: 3, text: "Loading calls…",
                  thenText: "" },
                { tag: "calls fail where they load", tab: "recent", calls: [], loading: true,
                  to: { "loadingCalls": false, "callsError": "HTTP 500" }, rows: 0, then: 0, text: "Loading calls…",
                  thenText: "Couldn't load your calls" }
            ]
        }
        function test_listWaitsForTheRestingPointer(d) {
            mouseMove(host, host.width - 1, host.height - 1)
            history.calls = d.calls
            history.loadingCalls = d.loading
            fakeScreen.tab = d.tab
            const p = makePanel()
            const empty = findChild(p, "emptyText")
            const shows = () => empty.parent.visible ? empty.text : ""
            restZone.width = host.width
            restZone.height = host.height
            mouseMove(host, host.width / 2, host.height / 2)
            waitForRendering(p)
            verify(fakeRest.resting)
            for (const k in d.to)
                history[k] = d.to[k]
            compare(list(p).count, d.rows, "the list changed under the resting pointer")
            compare(shows(), d.text)
            mouseMove(host, host.width / 2 + 3, host.height / 2)
            tryCompare(list(p), "count", d.then)
            compare(shows(), d.thenText)
        }

        // Calls listed although the backend's could not all be read: a line above them says so,
        // with a Retry the keyboard reaches after the tabs; not while loading, nor once loaded.
        function test_shortList_data() {
            return [
                { tag: "failed, recent", calls: host.sample, tab: "recent", loading: false, error: "no calls for 9812345678",
                  shown: true },
                { tag: "failed, no missed among those listed", calls: [host.sample[0]], tab: "missed", loading: false,
                  error: "HTTP 500", shown: true },
                { tag: "loaded", calls: host.sample, tab: "recent", loading: false, error: "", shown: false },
                { tag: "loading again", calls: host.sample, tab: "recent", loading: true, error: "HTTP 500", shown: false },
                { tag: "failed, nothing listed", calls: [], tab: "recent", loading: false, error: "HTTP 500", shown: false }
            ]
        }
        function test_shortList(d) {
            dialerPerms.masked = true
            history.calls = d.calls
            history.loadingCalls = d.loading
            history.callsError = d.error
            fakeScreen.tab = d.tab
            const p = makePanel()
            const notice = findChild(p, "shortListNotice")
            compare(notice.visible, d.shown)
            if (!d.shown)
                return
            const text = findChild(p, "shortListText")
            compare(text.textFormat, Text.PlainText)
            verify(!/[0-9]{7}/.test(text.Accessible.description.replace(/[ ()+.-]/g, "")))
            const retry = findChild(p, "shortListRetry")
            compare(retry.Accessible.name, "Retry")
            const r = retry.mapToItem(p, 0, 0, retry.width, retry.height)
            verify(r.x >= 0 && r.x + r.width <= p.width, JSON.stringify(r))
            findChild(p, "tab_missed").forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Tab)
            verify(retry.activeFocus)
            verify(retry.visualFocus)
            keyClick(Qt.Key_Return)
            compare(loggedNames(), ["refresh"])
        }

        function test_rowTexts_data() {
            return [
                { tag: "plain", masked: false, row: host.sample[0], title: "Ravi Kumar", second: "+91 98123 45678", avatar: "R", a11y: "Ravi Kumar, +91 98123 45678, when 2024-05-02T10:00:00Z",
                  redial: "Put +91 98123 45678 in the number field" },
                { tag: "masked second line", masked: true, row: host.sample[0], title: "Ravi Kumar", second: "+91 XXX-XXX-XXXX", avatar: "R", a11y: "Ravi Kumar, +91 XXX-XXX-XXXX, when 2024-05-02T10:00:00Z",
                  redial: "Put +91 XXX-XXX-XXXX in the number field" },
                { tag: "masked title", masked: true, row: host.sample[1], title: "+91 XXX-XXX-XXXX", second: "", avatar: "?", a11y: "+91 XXX-XXX-XXXX, when 2024-05-02T09:00:00Z",
                  redial: "Put +91 XXX-XXX-XXXX in the number field" },
                { tag: "masked name with digits", masked: true, row: { "id": "n", "number": "9812345678", "displayLabel": "Lead 9812345678" }, title: "Lead +91 XXX-XXX-XXXX", second: "+91 XXX-XXX-XXXX", avatar: "?", a11y: "Lead +91 XXX-XXX-XXXX, +91 XXX-XXX-XXXX",
                  redial: "Put +91 XXX-XXX-XXXX in the number field" },
                { tag: "masked, no number", masked: true, row: host.sample[2], title: "Unknown caller", second: "", avatar: "?", a11y: "Unknown caller, when 2024-05-01T09:00:00Z" }
            ]
        }
        function test_rowTexts(d) {
            dialerPerms.masked = d.masked
            history.calls = [d.row]
            const p = makePanel()
            const row = rowAt(p, 0)
            const t = texts(row)
            compare(t.title, d.title)
            compare(t.second, d.second)
            compare(t.avatar, d.avatar)
            compare(row.Accessible.name, d.a11y)
            // The redial button fills the number field and dials nothing: it is named for that.
            const redialName = findChild(row, "redialBtn").Accessible.name
            if (d.redial !== undefined)
                compare(redialName, d.redial)
            if (d.masked)
                verify(!/[0-9]{7}/.test(redialName), redialName)
            // Turning masking on later re-masks what is shown.
            dialerPerms.masked = true
            verify(!/[0-9]{7}/.test(row.Accessible.name), row.Accessible.name)
        }

        function test_redial_data() {
            return [
                { tag: "wide", mode: 0, pane: "recent" },
                { tag: "compact", mode: 2, pane: "keypad" },
                { tag: "tiny, masked", mode: 3, pane: "keypad", masked: true }
            ]
        }
        function test_redial(d) {
            dialerPerms.masked = d.masked === true
            fakeScreen.mode = d.mode
            history.calls = host.sample
            const p = makePanel()
            const row = rowAt(p, 0)
            const btn = findChild(row, "redialBtn")
            compare(btn.visible, false)
            mouseMove(row, row.width / 2, row.height / 2)
            tryCompare(btn, "visible", true)
            mouseClick(btn)
            // The raw number, normalised; no call opened, nothing dialled.
            compare(field.value, "+919812345678")
            compare(app.calls.filter(c => c.name === "normalizePhone")[0].args, ["+919812345678"])
            compare(fakeScreen.pane, d.pane)
            verify(field.activeFocus)
            compare(loggedNames(), [])
            compare(win.currentView, "dialer")
            // A row without a number offers no redial.
            const noNumber = rowAt(p, 2)
            mouseMove(noNumber, noNumber.width / 2, noNumber.height / 2)
            tryCompare(noNumber, "hovered", true)
            compare(findChild(noNumber, "redialBtn").visible, false)
        }

        // From the keys: Tab from a row with a number shows its redial button and lands on it, with
        // its ring and its tip; Return or Space on it puts the number in the field as a click does;
        // Shift+Tab goes back to the row. A row without a number has no such stop.
        function test_redialFromTheKeys_data() {
            return [
                { tag: "Space", key: Qt.Key_Space },
                { tag: "Return", key: Qt.Key_Return }
            ]
        }
        function test_redialFromTheKeys(d) {
            history.calls = host.sample
            const p = makePanel()
            const row = rowAt(p, 0)
            const btn = findChild(row, "redialBtn")
            row.forceActiveFocus(Qt.TabFocusReason)
            tryCompare(btn, "visible", true)
            keyClick(Qt.Key_Tab)
            verify(btn.activeFocus, "the keyboard is on " + row.Window.activeFocusItem)
            verify(btn.visible)
            verify(Array.prototype.some.call(btn.children, c => c.innerRadius !== undefined && c.shown && c.visible),
                   "no ring")
            const tip = Array.prototype.find.call(btn.data, c => c instanceof PlainToolTip)
            tryVerify(() => tip.visible, 5000, "the tip waits for the pointer")
            keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
            verify(row.activeFocus, "Shift+Tab went to " + row.Window.activeFocusItem)
            keyClick(Qt.Key_Tab)
            keyClick(d.key)
            compare(field.value, "+919812345678")
            compare(loggedNames(), [])
            // A row without a number: Tab goes on past it.
            const noNumber = rowAt(p, 2)
            rowAt(p, 1).forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Tab)
            verify(findChild(rowAt(p, 1), "redialBtn").activeFocus)
            keyClick(Qt.Key_Tab)
            verify(noNumber.activeFocus, "the keyboard is on " + row.Window.activeFocusItem)
            compare(findChild(noNumber, "redialBtn").visible, false)
        }

        // The row with the keyboard stays built as the list, scrolled down to it, shrinks past it
        // (the window resized), so the keyboard is not dropped onto the list.
        function test_keyboardRowKeptAsTheListShrinks() {
            const calls = []
            for (let i = 0; i < 24; ++i)
                calls.push(Object.assign({}, host.sample[0], { "id": "k" + i, "number": "+9198123456" + (10 + i) }))
            history.calls = calls
            const p = createTemporaryObject(panelComponent, host)
            list(p).positionViewAtIndex(23, ListView.End)
            const row = rowAt(p, 23)
            verify(row, "the row was never built")
            row.forceActiveFocus(Qt.TabFocusReason)
            verify(row.activeFocus)
            // Far enough past the rows the list keeps built beyond its edge.
            p.height = 112
            waitForRendering(p)
            wait(0)
            verify(row && row.activeFocus, "the keyboard fell to " + p.Window.activeFocusItem)
        }

        // Zeros no number starts with normalise to nothing: the number goes in as written, so the
        // field has something to say why it will not call, rather than coming up empty.
        function test_redialRefused() {
            const stored = "0009812345678"
            app._normalized = ({ [stored]: "" })
            history.calls = [Object.assign({}, host.sample[0], { "number": stored, "label": "" })]
            const p = makePanel()
            const row = rowAt(p, 0)
            mouseMove(row, row.width / 2, row.height / 2)
            const btn = findChild(row, "redialBtn")
            tryCompare(btn, "visible", true)
            mouseClick(btn)
            compare(field.value, stored)
        }

        function test_openRow_data() {
            return [
                { tag: "with id", row: host.sample[0], log: [{ "name": "openCall", "args": ["c1"] }], view: "history" },
                { tag: "without id", row: { "number": "555", "displayLabel": "x" }, log: [], view: "dialer" }
            ]
        }
        function test_openRow(d) {
            history.calls = [d.row]
            const p = makePanel()
            mouseClick(rowAt(p, 0), 40, 10)
            compare(history._callLog, d.log)
            compare(win.currentView, d.view)
        }

        function test_viewAll() {
            const p = makePanel()
            mouseClick(findChild(p, "viewAllBtn"))
            compare(win.currentView, "history")
            compare(loggedNames(), ["refresh"])
        }

        function test_modes_data() {
            return [
                { tag: "mode 2", mode: 2, rowH: 58, avatar: 38, when: true },
                { tag: "mode 3", mode: 3, rowH: 44, avatar: 30, when: false }
            ]
        }
        function test_modes(d) {
            fakeScreen.mode = d.mode
            history.calls = host.sample
            const p = makePanel()
            const row = rowAt(p, 0)
            compare(row.height, d.rowH)
            compare(findChild(row, "avatarText").parent.width, d.avatar)
            compare(findChild(row, "whenText").visible, d.when)
            compare(row.Accessible.name.indexOf("when") >= 0, d.when)
        }

        // Rows narrow by the scroll bar's width only while the list overflows.
        function test_overflowNarrowsRows() {
            history.calls = host.sample
            const p = makePanel()
            compare(rowAt(p, 0).width, list(p).width)
            const many = []
            for (let i = 0; i < 20; ++i)
                many.push({ "id": "m" + i, "number": "+91980000" + (1000 + i), "createdAt": "" })
            history.calls = many
            tryVerify(() => list(p).contentHeight > list(p).height)
            compare(rowAt(p, 0).width, list(p).width - 12)
        }
    }
}

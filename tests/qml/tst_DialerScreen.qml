// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer
import "support/Waits.js" as Waits

// The dialer screen against the fakes: what a build restores, placing a call, dial requests, the
// width modes and the pane switcher, and masking across the whole page.
Item {
    id: host
    width: 1100
    height: 720

    Component {
        id: screenComponent
        DialerScreen {}
    }

    // The shell's window as far as the screen writes to it.
    QtObject {
        id: fakeWin
        property string fromNumberLabel: ""
        property string currentView: "dialer"
    }

    readonly property var tokenRows: [{ "id": "t1", "name": "+91 98000 00001" },
                                      { "id": "t2", "name": "+91 98000 00002" },
                                      { "id": "t3", "name": "Support 98000 00003" }]
    readonly property var agentRows: [{ "id": "a1", "name": "Sales bot" }, { "id": "a2", "name": "Survey" }]

    TestCase {
        id: tc
        name: "DialerScreen"
        when: windowShown

        function init() {
            store._lastCalledNumber = ""
            store._lastTokenId = ""
            store._recentTokenIds = []
            store._lastAgentMode = ""
            store._lastAgentId = ""
            store.calls = []
            app.pendingDialNumber = ""
            app._normalized = {}
            app.calls = []
            dialer.tokens = host.tokenRows
            dialer.agents = host.agentRows
            dialer.loadingTokens = false
            dialer.loadingAgents = false
            dialer.calls = []
            call.state = "idle"
            call.calls = []
            history.calls = []
            history._callLog = []
            analytics.series = []
            analytics.loading = false
            analytics.calls = []
            dialerPerms.masked = false
            availability.accountAdminId = ""
            availability.switchFailedId = ""
            availability.switchLandedId = ""
            availability.calls = []
            availability.copilotChecked = true
            availability.copilotEnabled = false
            fakeWin.fromNumberLabel = ""
            fakeWin.currentView = "dialer"
        }

        function make(props) {
            const s = createTemporaryObject(screenComponent, host,
                                            Object.assign({ "win": fakeWin, "width": host.width, "height": host.height },
                                                          props || {}))
            verify(s)
            return s
        }

        // The first item under `item` named `name`, depth first.
        function findItem(item, name) {
            if (item.objectName === name)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const f = findItem(item.children[i], name)
                if (f)
                    return f
            }
            return null
        }

        // Types into the field as the keypad would; a page without its field fails here.
        function setNumber(s, text) {
            verify(s.numberField, "the number field is missing")
            s.numberField.setValue(text)
        }

        function names(fake) { return fake.calls.map(c => c.name) }
        function callsOf(fake, name) { return fake.calls.filter(c => c.name === name).map(c => c.args) }

        // --- the load ---

        function test_restoreNumber_data() {
            return [
                { tag: "last called", pending: "", last: "+15550001111", shows: "+15550001111", cleared: false },
                { tag: "pending request wins", pending: "+15550002222", last: "+15550001111", shows: "+15550002222", cleared: true },
                { tag: "pending only", pending: "+15550002222", last: "", shows: "+15550002222", cleared: true },
                { tag: "nothing", pending: "", last: "", shows: "", cleared: false }
            ]
        }
        function test_restoreNumber(d) {
            app.pendingDialNumber = d.pending
            store._lastCalledNumber = d.last
            const s = make()
            compare(s.number, d.shows)
            verify(s.numberField, "the number field is missing")
            compare(s.numberField.value, d.shows)
            compare(app.pendingDialNumber, "")
            compare(names(app).indexOf("clearPendingDial") >= 0, d.cleared)
            compare(s.pane, "keypad")
            compare(s.tab, "recent")
            compare(history._callLog.map(c => c.name), ["refresh"])
        }

        function tenCalls() {
            const rows = []
            for (let i = 0; i < 10; ++i)
                rows.push({ "id": "c" + i, "number": "+9198000000" + (10 + i), "outbound": true,
                            "status": "completed", "createdAt": "2024-05-02T10:00:00Z" })
            return rows
        }

        // With more calls than fit, "View all calls" stays in sight under the list, which scrolls,
        // at the page sizes of common windows.
        function test_viewAllInSight_data() {
            return [
                { tag: "1280 x 800", width: 1112, height: 688 },
                { tag: "1366 x 768", width: 1198, height: 656 },
                { tag: "1024 x 700", width: 968, height: 588 },
                { tag: "1920 x 1080, all rows shown", width: 1752, height: 968, fits: true },
            ]
        }
        function test_viewAllInSight(d) {
            history.calls = tenCalls()
            const s = make({ "width": d.width, "height": d.height })
            tryVerify(() => findItem(s, "viewAllBtn") !== null)
            const flick = findItem(s, "dialerFlick")
            const btn = findItem(s, "viewAllBtn")
            waitForRendering(s)
            const bottom = btn.mapToItem(flick, 0, btn.height).y
            verify(bottom <= flick.height, "View all calls ends at " + bottom + " of " + flick.height)
            compare(findItem(s, "recentList").overflows, !d.fits)
        }

        // The Copilot pill switches to AI agent mode and brings the agent picker into sight, even
        // where the page must scroll to show it.
        function test_pillRevealsAgentPicker_data() {
            return [
                { tag: "1024 x 700", width: 968, height: 588 },
                { tag: "1280 x 800", width: 1112, height: 688 },
                { tag: "1100 x 720", width: 1044, height: 608 },
            ]
        }
        function test_pillRevealsAgentPicker(d) {
            availability.copilotChecked = true
            availability.copilotEnabled = true
            history.calls = tenCalls()
            const s = make({ "width": d.width, "height": d.height })
            tryVerify(() => findItem(s, "agentPill") !== null && findItem(s, "setupColumnSlot").item !== null)
            const pill = findItem(s, "agentPill")
            verify(pill.visible)
            mouseClick(pill)
            compare(s.agentMode, "agent")
            const flick = findItem(s, "dialerFlick")
            const picker = findItem(s, "setupColumnSlot").item.agentPicker
            tryVerify(() => picker.visible)
            tryVerify(() => {
                const top = picker.mapToItem(flick, 0, 0).y
                return top >= 0 && top + picker.height <= flick.height
            }, Waits.ceiling, "the picker lies outside the page's view")
        }

        function test_restoreAgent_data() {
            return [
                { tag: "agent named", mode: "agent", id: "a2", agents: agentRows, outMode: "agent", outId: "a2", outName: "Survey", storedId: "a2" },
                { tag: "agent gone: dropped and stored empty", mode: "agent", id: "gone", agents: agentRows, outMode: "agent", outId: "", outName: "All Agents", storedId: "" },
                { tag: "agents not loaded: kept unnamed", mode: "agent", id: "a2", agents: [], outMode: "agent", outId: "a2", outName: "All Agents", storedId: "a2" },
                { tag: "manual keeps no agent", mode: "manual", id: "a2", agents: agentRows, outMode: "manual", outId: "", outName: "All Agents", storedId: "a2" },
                { tag: "unknown mode is manual", mode: "auto", id: "a2", agents: agentRows, outMode: "manual", outId: "", outName: "All Agents", storedId: "a2" },
                { tag: "nothing stored", mode: "", id: "", agents: agentRows, outMode: "manual", outId: "", outName: "All Agents", storedId: "" }
            ]
        }
        function test_restoreAgent(d) {
            store._lastAgentMode = d.mode
            store._lastAgentId = d.id
            dialer.agents = d.agents
            const s = make()
            compare(s.agentMode, d.outMode)
            compare(s.agentId, d.outId)
            compare(s.agentName, d.outName)
            compare(store._lastAgentId, d.storedId)
            compare(callsOf(store, "setLastAgentMode").length, d.outMode === "agent" ? 1 : 0,
                    "the restored mode is stored as a change")
        }

        // A remembered agent is named or dropped when the list arrives after the build.
        function test_agentListArrives_data() {
            return [
                { tag: "known", list: agentRows, id: "a1", name: "Sales bot", stored: "a1" },
                { tag: "unknown", list: [{ "id": "a7", "name": "Other" }], id: "", name: "All Agents", stored: "" }
            ]
        }
        function test_agentListArrives(d) {
            store._lastAgentMode = "agent"
            store._lastAgentId = "a1"
            dialer.agents = []
            const s = make()
            compare(s.agentId, "a1")
            compare(s.agentName, "All Agents")
            dialer.agents = d.list
            compare(s.agentId, d.id)
            compare(s.agentName, d.name)
            compare(store._lastAgentId, d.stored)
        }

        function test_restoreToken_data() {
            return [
                { tag: "stored and listed", stored: "t3", list: tokenRows, id: "t3", writes: [], label: "Support +91 98000 00003" },
                { tag: "stored, not listed", stored: "gone", list: tokenRows, id: "t1", writes: [["t1"]], label: "+91 98000 00001" },
                { tag: "none stored", stored: "", list: tokenRows, id: "t1", writes: [["t1"]], label: "+91 98000 00001" },
                { tag: "list not loaded", stored: "t3", list: [], id: "t3", writes: [], label: "" },
                { tag: "chosen entry without a name", stored: "t2", list: [tokenRows[0], { "id": "t2", "name": "" }], id: "t2", writes: [], label: "+91 98000 00001" }
            ]
        }
        function test_restoreToken(d) {
            store._lastTokenId = d.stored
            dialer.tokens = d.list
            const s = make()
            compare(s.tokenId, d.id)
            compare(callsOf(store, "setLastTokenId"), d.writes)
            compare(fakeWin.fromNumberLabel, d.label)
        }

        // The list arriving after the build runs the same rules, and the header follows.
        function test_tokenListArrives() {
            store._lastTokenId = "gone"
            dialer.tokens = []
            const s = make()
            compare(s.tokenId, "gone")
            compare(fakeWin.fromNumberLabel, "")
            dialer.tokens = tokenRows
            compare(s.tokenId, "t1")
            compare(store._lastTokenId, "t1")
            compare(fakeWin.fromNumberLabel, "+91 98000 00001")
        }

        // The restore runs before the columns complete, so the calling-number picker's own check
        // sees the remembered number and does not replace it, build after build.
        function test_rememberedTokenSurvivesRebuild() {
            dialer.tokens = tokenRows
            store._lastTokenId = "t3"
            for (let build = 0; build < 2; ++build) {
                const s = make()
                compare(s.tokenId, "t3", "build " + build)
                verify(s.setupColumn !== null && s.padColumn !== null && s.recentColumn !== null)
                compare(store._lastTokenId, "t3")
                compare(callsOf(store, "setLastTokenId"), [])
                const log = names(store)
                const picked = log.indexOf("recentTokenIds")
                verify(picked < 0 || log.indexOf("lastTokenId") < picked,
                       "the picker read its recent numbers before the restore")
                s.destroy()
                wait(0)
                store.calls = []
            }
        }

        function test_analyticsRefreshOnLoad_data() {
            return [
                { tag: "nothing yet", series: [], loading: false, refresh: 1 },
                { tag: "already loading", series: [], loading: true, refresh: 0 },
                // The statistics card renews figures fetched before the build itself; the load
                // must not ask a second time.
                { tag: "already there", series: [{ "label": "Mon", "total": 1 }], loading: false, refresh: 1 }
            ]
        }
        function test_analyticsRefreshOnLoad(d) {
            analytics.series = d.series
            analytics.loading = d.loading
            make()
            compare(callsOf(analytics, "refresh").length, d.refresh)
        }

        // --- persistence and visibility ---

        function test_modeAndAgentPersistence() {
            const s = make()
            store.calls = []
            s.agentMode = "agent"
            s.agentId = "a1"
            compare(callsOf(store, "setLastAgentMode"), [["agent"]])
            compare(callsOf(store, "setLastAgentId"), [["a1"]])
            // The reset that goes with manual mode keeps the last agent in the store.
            s.agentMode = "manual"
            s.agentId = ""
            compare(callsOf(store, "setLastAgentMode"), [["agent"], ["manual"]])
            compare(callsOf(store, "setLastAgentId"), [["a1"]])
            compare(store._lastAgentId, "a1")
        }

        function test_visibleRereadsToken() {
            store._lastTokenId = "t1"
            const s = make()
            compare(s.tokenId, "t1")
            s.visible = false
            store._lastTokenId = "t2"
            compare(s.tokenId, "t1", "nothing is read while hidden")
            s.visible = true
            compare(s.tokenId, "t2")
            compare(fakeWin.fromNumberLabel, "+91 98000 00002")
        }

        // --- dial requests and the contact search ---

        function test_dialRequest() {
            store._lastCalledNumber = "+15550001111"
            const s = make()
            app.calls = []
            app.requestDial("+15550003333")
            compare(s.number, "+15550003333")
            compare(app.pendingDialNumber, "", "taken into the field, the request is done")
            compare(names(app), ["requestDial", "clearPendingDial"])
            compare(callsOf(call, "dial"), [], "nothing is dialled")
            verify(s.numberField, "the number field is missing")
            tryVerify(() => s.numberField.activeFocus)
        }

        // A number typed under one account is not kept once the agent works under another.
        function test_accountChangeClearsNumber_data() {
            return [
                { tag: "into an administrator's account", from: "", to: "adm-b", shows: "" },
                { tag: "back to the own account", from: "adm-b", to: "", shows: "" },
                { tag: "from one administrator to another", from: "adm-a", to: "adm-b", shows: "" },
                { tag: "the same account settles again", from: "adm-b", to: "adm-b", shows: "+15550004444" }
            ]
        }
        function test_accountChangeClearsNumber(d) {
            availability.accountAdminId = d.from
            const s = make()
            setNumber(s, "+15550004444")
            availability.accountAdminId = d.to
            compare(s.number, d.shows)
            verify(s.numberField, "the number field is missing")
            compare(s.numberField.value, d.shows)
            compare(callsOf(call, "dial"), [])
        }

        // A failed switch waits while the agent types a number in their own account: when the
        // switch goes through by itself (its retry), what was typed stays, whichever order the
        // failure and the account reach the page in, and from whichever account it failed. The
        // agent's own pick, of another account or of the failed one again, starts afresh.
        function test_numberStaysWhenTheRetryLands_data() {
            return [
                { tag: "the failure cleared first", lands: "failure first", shows: "+15550004444" },
                { tag: "the account first", lands: "account first", shows: "+15550004444" },
                { tag: "a failure there when the page opened", lands: "failure first", early: true,
                  shows: "+15550004444" },
                { tag: "from another account, the failure first", from: "adm-a", fails: "failure first",
                  lands: "failure first", shows: "+15550004444" },
                { tag: "from another account, the account first", from: "adm-a", fails: "account first",
                  lands: "account first", shows: "+15550004444" },
                { tag: "given up, then chosen again", lands: "failure first", pick: "given up", shows: "" },
                { tag: "picked again while it fails", lands: "failure first", pick: "again", shows: "" }
            ]
        }
        function test_numberStaysWhenTheRetryLands(d) {
            // In the service each of these is one change: its handlers may run in either order.
            const inOrder = (first, steps) => (first === "account first" ? steps.reverse() : steps).forEach(f => f())
            availability.accountAdminId = d.from || ""
            if (d.early)
                inOrder("failure first", [() => availability.switchFailedId = "adm-b",
                                          () => availability.accountAdminId = ""])
            const s = make()
            inOrder(d.fails, [() => availability.switchFailedId = "adm-b", () => availability.accountAdminId = ""])
            setNumber(s, "+15550004444")
            if (d.pick === "given up") {
                availability.switchToAccount("")
                availability.switchFailedId = ""
                wait(0)
                availability.switchToAccount("adm-b")
            } else if (d.pick === "again") {
                availability.switchToAccount("adm-b")
            } else {
                availability.switchLandedId = "adm-b"
            }
            inOrder(d.lands, [() => availability.switchFailedId = "", () => availability.accountAdminId = "adm-b"])
            compare(s.number, d.shows)
            compare(s.numberField.value, d.shows)
            compare(callsOf(call, "dial"), [])
        }

        // Two characters or more wait for the typing to rest; fewer drop the last results at once.
        function test_searchDebounce_data() {
            return [
                { tag: "one character clears at once", from: "98", text: "9", runs: false, now: [[""]] },
                { tag: "emptied clears at once", from: "98", text: "", runs: false, now: [[""]] },
                { tag: "two characters wait", from: "", text: "98", runs: true, now: [] },
                { tag: "a number waits", from: "9", text: "+9198000", runs: true, now: [] }
            ]
        }
        function test_searchDebounce(d) {
            const s = make()
            setNumber(s, d.from)
            s.searchDebounce.stop()
            dialer.calls = []
            setNumber(s, d.text)
            compare(callsOf(dialer, "searchContacts"), d.now)
            compare(s.searchDebounce.running, d.runs)
            if (d.runs) {
                s.searchDebounce.triggered()
                compare(callsOf(dialer, "searchContacts"), [[d.text]])
            }
        }

        // --- placing a call ---

        function test_placeCall_data() {
            return [
                { tag: "manual, leading zeros", mode: "manual", agent: "", typed: "00987654321", norm: "+987654321",
                  dial: ["+987654321", "t1", "", "All Agents"], noted: [] },
                { tag: "agent mode with an agent", mode: "agent", agent: "a2", typed: "9876543210", norm: "+9876543210",
                  dial: ["+9876543210", "t1", "a2", "Survey"], noted: [["a2"]] },
                { tag: "agent mode without an agent", mode: "agent", agent: "", typed: "1234567", norm: "+1234567",
                  dial: ["+1234567", "t1", "", "All Agents"], noted: [[""]] },
                { tag: "only star and hash", mode: "manual", agent: "", typed: "*#*", norm: "", dial: null, noted: [], none: true },
                { tag: "empty", mode: "manual", agent: "", typed: "", norm: "", dial: null, noted: [] },
                { tag: "15 digits", mode: "manual", agent: "", typed: "+919812345622123", norm: "+919812345622123",
                  dial: ["+919812345622123", "t1", "", "All Agents"], noted: [] },
                { tag: "16 digits", mode: "manual", agent: "", typed: "+9198123456221234", norm: "+9198123456221234",
                  dial: null, noted: [], tooLong: 16 },
                { tag: "the zeros of a prefix are no digits of the number: 15 after them", mode: "manual", agent: "",
                  typed: "00919812345622123", norm: "+919812345622123",
                  dial: ["+919812345622123", "t1", "", "All Agents"], noted: [] },
                { tag: "16 after the zeros of a prefix", mode: "manual", agent: "",
                  typed: "009198123456221234", norm: "+9198123456221234", dial: null, noted: [], tooLong: 16 },
                { tag: "22 digits: a new number typed after the last one", mode: "manual", agent: "",
                  typed: "+9198123456229812345641", norm: "+9198123456229812345641", dial: null, noted: [], tooLong: 22 },
                // The rest would go as a country code it is not.
                { tag: "three zeros before a number", mode: "manual", agent: "", typed: "0009812345678", norm: "",
                  dial: null, noted: [], zeros: true },
                { tag: "a zero behind a plus", mode: "manual", agent: "", typed: "+09812345678", norm: "",
                  dial: null, noted: [], zeros: true },
                { tag: "a plus after a zero counts for nothing", mode: "manual", agent: "", typed: "0+0009812345678",
                  norm: "", dial: null, noted: [], zeros: true },
                { tag: "two zeros are the international prefix", mode: "manual", agent: "", typed: "0065 6123 4567",
                  norm: "+6561234567", dial: ["+6561234567", "t1", "", "All Agents"], noted: [] },
                // Taken away while a pointer rested on Call (the button kept live for it).
                { tag: "the calling numbers taken away", mode: "manual", agent: "", typed: "9876543210", norm: "+9876543210",
                  dial: null, noted: [], taken: true }
            ]
        }
        // The warning's line is kept whether it shows or not: the keys and the Call button stay
        // where the pointer found them as the sixteenth digit goes in.
        function test_tooLongMovesNothing() {
            store._lastTokenId = "t1"
            const s = make()
            setNumber(s, "+91981234562212")
            waitForRendering(s)
            // The keys fade up into place once: measure where they rest.
            tryVerify(() => findChild(s, "key_#").opacity === 1, Waits.ceiling, "the keys settle")
            const at = (name) => { const it = findChild(s, name); return it.mapToItem(s, 0, 0) }
            const key = at("key_5"), btn = at("callBtn")
            setNumber(s, "+9198123456221234")
            waitForRendering(s)
            verify(findItem(s.padColumn, "numberRefusal").shown)
            compare(at("key_5").y, key.y)
            compare(at("callBtn").y, btn.y)
        }

        function test_placeCall(d) {
            store._lastTokenId = "t1"
            store._lastAgentMode = d.mode
            store._lastAgentId = d.agent
            const normalized = {}
            normalized[d.typed] = d.norm
            app._normalized = normalized
            const s = make()
            setNumber(s, d.typed)
            store.calls = []
            app.calls = []
            // What no phone number can be: said under the field before anything is tried (the
            // number was written whole).
            const warning = s.padColumn ? findItem(s.padColumn, "numberRefusal") : null
            verify(warning)
            const refused = d.tooLong !== undefined || !!d.zeros || !!d.none
            compare(warning.shown, refused)
            compare(warning.opacity, refused ? 1 : 0)
            if (d.tooLong !== undefined)
                verify(warning.Accessible.name.indexOf(d.tooLong + " digits: a phone number has at most 15 digits") >= 0,
                       warning.Accessible.name)
            if (d.zeros)
                compare(warning.Accessible.name, "No phone number starts with these zeros. Check the number.")
            if (d.none)
                compare(warning.Accessible.name, "There is no phone number to call.")
            if (d.taken) {
                dialer.tokens = []
                store.calls = []
            }
            s.placeCall()
            compare(callsOf(app, "normalizePhone"), d.dial === null ? [] : [[d.typed]])
            if (d.dial === null) {
                compare(s.number, d.typed, "the field keeps what was typed")
                compare(store.calls, [])
                compare(dialer.calls.filter(c => c.name === "noteAgentUsed"), [])
                compare(callsOf(call, "dial"), [])
                compare(call.state, "idle")
                return
            }
            compare(s.number, d.norm, "the field shows the form that is dialled")
            compare(store.calls.map(c => [c.name, c.args]),
                    [["setLastCalledNumber", [d.norm]], ["noteTokenUsed", ["t1"]]])
            compare(callsOf(dialer, "noteAgentUsed"), d.noted)
            compare(callsOf(call, "dial"), [d.dial])
            compare(call.state, "connecting")
        }

        function test_delChar_data() {
            return [
                { tag: "cursor at the end", text: "123", cursor: 3, out: "12" },
                { tag: "cursor in the middle", text: "123", cursor: 2, out: "13" },
                { tag: "cursor at the start", text: "123", cursor: 0, out: "12" },
                { tag: "empty", text: "", cursor: 0, out: "" }
            ]
        }
        function test_delChar(d) {
            const s = make()
            verify(s.numberField && s.numberField.cursorPosition !== undefined, "the number field is missing")
            s.numberField.setValue(d.text)
            s.numberField.cursorPosition = d.cursor
            s.delChar()
            compare(s.number, d.out)
            verify(s.numberField.activeFocus)
        }

        // --- layout ---

        function slotOf(s, name) { return findChild(s, name) }

        function test_modes_data() {
            return [
                { tag: "1060", w: 1060, mode: 0, stacked: false, pad: 22, rowH: 58, columns: 3 },
                { tag: "1059", w: 1059, mode: 1, stacked: false, pad: 22, rowH: 58, columns: 2 },
                { tag: "680", w: 680, mode: 1, stacked: false, pad: 22, rowH: 58, columns: 2 },
                { tag: "679", w: 679, mode: 2, stacked: true, pad: 12, rowH: 58, columns: 1 },
                { tag: "420", w: 420, mode: 2, stacked: true, pad: 12, rowH: 58, columns: 1 },
                { tag: "419", w: 419, mode: 3, stacked: true, pad: 12, rowH: 44, columns: 1 }
            ]
        }
        function test_modes(d) {
            const s = make({ "width": d.w })
            compare(s.mode, d.mode)
            compare(s.stacked, d.stacked)
            compare(s.pad, d.pad)
            compare(s.rowH, d.rowH)
            compare(s.grid.columns, d.columns)
            compare(s.switcher.visible, d.stacked)
            const recent = slotOf(s, "recentColumnSlot")
            const setup = slotOf(s, "setupColumnSlot")
            const pad = slotOf(s, "padColumnSlot")
            waitForRendering(s)
            compare(s.grid.x, d.pad)
            compare(s.grid.width, d.w - 2 * d.pad)
            if (d.mode === 0) {
                verify(recent.visible && setup.visible && pad.visible)
                compare(recent.y, setup.y)
                compare(setup.y, pad.y)
                verify(recent.x < setup.x && setup.x < pad.x)
                verify(recent.width >= 260 && recent.width <= 360, "recent " + recent.width)
                verify(pad.width >= 400 && pad.width <= 580, "pad " + pad.width)
                verify(pad.x + pad.width <= s.grid.width + 0.5,
                       "pad " + pad.x + "+" + pad.width + " recent " + recent.width + " setup " + setup.x + "+" + setup.width + " in " + s.grid.width)
            } else if (d.mode === 1) {
                verify(recent.visible && setup.visible && pad.visible)
                compare(setup.x, recent.x)
                verify(setup.y > recent.y)
                verify(pad.x > recent.x)
                compare(pad.y, recent.y)
                verify(setup.width >= 280 && setup.width <= 360, "setup " + setup.width)
                verify(pad.y + pad.height >= setup.y + setup.height - 0.5,
                       "the pad column spans both rows")
            } else {
                verify(pad.visible)
                verify(!recent.visible && !setup.visible)
                verify(pad.y > s.switcher.y)
                compare(pad.width, s.grid.width)
                verify(s.switcher.width <= 560)
            }
        }

        function clickPane(s, key) {
            const seg = findChild(s.switcher, "pane_" + key)
            verify(seg, key)
            waitForRendering(s)
            mouseClick(seg)
        }

        function test_paneSwitching_data() {
            return [
                { tag: "recent", key: "recent", slot: "recentColumnSlot" },
                { tag: "setup", key: "setup", slot: "setupColumnSlot" },
                { tag: "keypad", key: "keypad", slot: "padColumnSlot" }
            ]
        }
        function test_paneSwitching(d) {
            const s = make({ "width": 600 })
            s.pane = d.key === "keypad" ? "recent" : "keypad"
            clickPane(s, d.key)
            compare(s.pane, d.key)
            for (const name of ["recentColumnSlot", "setupColumnSlot", "padColumnSlot"])
                compare(slotOf(s, name).visible, name === d.slot, name)
            // Wide, every column shows whatever the pane; narrow again, the pane is back.
            s.width = 1100
            for (const name of ["recentColumnSlot", "setupColumnSlot", "padColumnSlot"])
                verify(slotOf(s, name).visible, name)
            verify(!s.switcher.visible)
            waitForRendering(s)
            const setup = slotOf(s, "setupColumnSlot")
            verify(setup.x > slotOf(s, "recentColumnSlot").x && slotOf(s, "padColumnSlot").x > setup.x,
                   "the wide layout is laid out again")
            s.width = 600
            compare(slotOf(s, d.slot).visible, true)
            compare(s.pane, d.key)
        }

        readonly property var missedThree: [
            { "id": "1", "outbound": false, "status": "missed", "createdAt": "2024-03-14T09:00:00" },
            { "id": "2", "outbound": true, "status": "no-answer", "createdAt": "2024-03-14T08:00:00" },
            { "id": "3", "outbound": false, "status": "no-answer", "createdAt": "2024-03-14T07:00:00" },
            { "id": "4", "outbound": false, "status": "completed", "createdAt": "2024-03-14T06:00:00" },
            { "id": "5", "outbound": false, "status": "customer-disconnected", "createdAt": "2024-03-14T05:00:00" }
        ]

        function badgeOf(s) {
            return findChild(findChild(s.switcher, "pane_recent"), "missedBadge")
        }

        function test_missedBadge_data() {
            return [
                { tag: "none", rows: [], pane: "keypad", shown: false, count: 0 },
                { tag: "three on keypad", rows: missedThree, pane: "keypad", shown: true, count: 3 },
                { tag: "three on recent", rows: missedThree, pane: "recent", shown: true, count: 3 },
                { tag: "three on setup", rows: missedThree, pane: "setup", shown: true, count: 3 }
            ]
        }
        function test_missedBadge(d) {
            history.calls = d.rows
            const s = make({ "width": 500 })
            s.pane = d.pane
            compare(s.missedCount, d.count)
            compare(s.missedCalls.map(r => r.id), d.count ? ["1", "3", "5"] : [])
            const badge = badgeOf(s)
            compare(badge.visible, d.shown)
            if (d.shown)
                compare(badge.children[0].text, String(d.count))
            // The count follows the history.
            history.calls = []
            compare(s.missedCount, 0)
            compare(badge.visible, false)
        }

        // --- masking ---

        // Every run of digits (with the separators phone numbers are written with) of 7 or more
        // digits in the shown texts, text fields and accessible names under `item`.
        function phoneRuns(item, out) {
            if (!item || !item.visible)
                return out
            const texts = [item.text, item.placeholderText]
            if (item.Accessible)
                texts.push(item.Accessible.name, item.Accessible.description)
            for (const t of texts) {
                if (typeof t !== "string")
                    continue
                for (const run of (t.match(/[0-9](?:[0-9 .()-]*[0-9])?/g) || []))
                    if (run.replace(/[^0-9]/g, "").length >= 7)
                        out.push(run + " in \"" + t + "\"")
            }
            for (let i = 0; i < item.children.length; ++i)
                phoneRuns(item.children[i], out)
            return out
        }

        // The walker sees what a page shows: text items, text inputs and accessible names.
        function test_phoneRunsFindsNumbers_data() {
            return [
                { tag: "text", src: "Text { text: \"Call 98000 00001 now\" }", found: 1 },
                { tag: "input", src: "TextInput { text: \"+919800000001\" }", found: 1 },
                { tag: "accessible name", src: "Item { Accessible.name: \"(980) 000-0001\" }", found: 1 },
                { tag: "masked", src: "Text { text: \"(980) XXX-XXXX\" }", found: 0 },
                { tag: "short figures", src: "Text { text: \"29 of 200 · 15% · 9:05 AM\" }", found: 0 },
                { tag: "hidden", src: "Text { visible: false; text: \"9800000001\" }", found: 0 }
            ]
        }
        function test_phoneRunsFindsNumbers(d) {
            const item = createTemporaryQmlObject("import QtQuick; Item { " + d.src + " }", host)
            compare(phoneRuns(item, []).length, d.found)
        }

        function test_maskedPage_data() {
            return [
                { tag: "1100", w: 1100, panes: ["keypad"] },
                { tag: "900", w: 900, panes: ["keypad"] },
                { tag: "500", w: 500, panes: ["keypad", "recent", "setup"] },
                { tag: "380", w: 380, panes: ["keypad", "recent", "setup"] }
            ]
        }
        function test_maskedPage(d) {
            dialerPerms.masked = true
            store._lastCalledNumber = "+919876543210"
            store._lastTokenId = "t2"
            history.calls = [
                { "id": "1", "number": "+919811122233", "displayLabel": "+919811122233", "outbound": false,
                  "status": "missed", "createdAt": "2024-03-14T09:00:00" },
                { "id": "2", "number": "+919844455566", "displayLabel": "Ravi 9844455566", "prospectName": "Ravi",
                  "outbound": true, "status": "completed", "createdAt": "2024-03-13T09:00:00" }
            ]
            const s = make({ "width": d.w })
            compare(s.number, "+919876543210", "the real number is kept inside")
            // The business's calling numbers are no customer data and show whole.
            const business = host.tokenRows.map(t => t.name.replace(/[^0-9]/g, ""))
            const customer = run => !business.some(b => b.endsWith(run.split(" in ")[0].replace(/[^0-9]/g, "")))
            for (const p of d.panes) {
                s.pane = p
                waitForRendering(s)
                compare(phoneRuns(s, []).filter(customer), [], p)
            }
        }

        // Unmasked, the same page does show the number: the masked check above is not vacuous.
        function test_unmaskedPageShowsNumber() {
            store._lastCalledNumber = "+919876543210"
            const s = make()
            verify(s.numberField, "the number field is missing")
            verify(phoneRuns(s, []).length > 0)
        }

        // The action bar never shows a cut label: at each window size the labels show whole or
        // give way to icons, named for a screen reader and by a tooltip.
        function test_actionBarLabels_data() {
            return [
                { tag: "1920 window", w: 1864, h: 1020, icons: false },
                { tag: "1280 window", w: 1224, h: 700, icons: false },
                { tag: "1100 window", w: 1044, h: 620, icons: false },
                { tag: "1024 window", w: 968, h: 600 },
                { tag: "800 window", w: 744, h: 500, icons: true }
            ]
        }
        function test_actionBarLabels(d) {
            const s = make({ "width": d.w, "height": d.h })
            waitForRendering(s)
            const names = { "user": "Add call", "pause": "Hold", "shuffle": "Transfer", "keypad": "Keypad" }
            let iconsOnly = null
            for (const icon in names) {
                const b = findChild(s, "action_" + icon)
                verify(b && b.visible, icon)
                compare(b.Accessible.name, names[icon])
                const stack = [b.contentItem]
                let label = null
                while (stack.length && !label) {
                    const it = stack.pop()
                    if (it.text === names[icon] && it.elide !== undefined)
                        label = it
                    for (let i = 0; i < it.children.length; ++i)
                        stack.push(it.children[i])
                }
                verify(label, icon + " label")
                if (label.visible)
                    verify(!label.truncated, names[icon] + " is cut")
                if (iconsOnly === null)
                    iconsOnly = !label.visible
                compare(!label.visible, iconsOnly, "one style for the whole bar")
            }
            if (d.icons !== undefined)
                compare(iconsOnly, d.icons)
        }

        // The Live Copilot card reads whole wherever it shows: its title, chip, strap line and
        // pill are never cut short or clipped, at the page widths of the window sizes.
        function test_copilotCardWhole_data() {
            const rows = []
            for (const w of [{ tag: "800", w: 744, h: 500 }, { tag: "1024", w: 968, h: 600 },
                             { tag: "1100", w: 1044, h: 620 }, { tag: "1280", w: 1224, h: 700 },
                             { tag: "1920", w: 1864, h: 1020 }]) {
                rows.push({ tag: w.tag + " window, not enabled", w: w.w, h: w.h, checked: true, enabled: false })
                rows.push({ tag: w.tag + " window, pick an agent", w: w.w, h: w.h, checked: false, enabled: false })
            }
            return rows
        }
        function test_copilotCardWhole(d) {
            availability.copilotChecked = d.checked
            availability.copilotEnabled = d.enabled
            const s = make({ "width": d.w, "height": d.h })
            waitForRendering(s)
            const card = findItem(s, "copilotCard")
            verify(card && card.visible, "no card")
            const tips = findItem(card, "tipBox")
            const cut = []
            let seen = 0
            const stack = [card]
            while (stack.length) {
                const it = stack.pop()
                if (!it.visible || it === tips)
                    continue
                if (it.truncated !== undefined && it.text !== "") {
                    ++seen
                    const r = it.mapToItem(card, 0, 0)
                    if (it.truncated || (it.wrapMode === Text.NoWrap && it.width < it.implicitWidth - 0.5))
                        cut.push(it.text + " cut")
                    for (let p = it.parent; p && p !== card.parent; p = p.parent) {
                        if (!p.clip && p !== card)
                            continue
                        const q = it.mapToItem(p, 0, 0)
                        if (q.x < -0.5 || q.x + it.width > p.width + 0.5)
                            cut.push(it.text + " clipped")
                    }
                }
                for (let i = 0; i < it.children.length; ++i)
                    stack.push(it.children[i])
            }
            verify(seen >= 4, seen + " texts")
            compare(cut, [])
        }

        // --- keyboard ---

        // The keyboard's path through the page: the item itself or, for a control drawn from
        // parts, its object name.
        function focusName(item) {
            for (let p = item; p; p = p.parent)
                if (p.objectName && p.objectName !== "")
                    return p.objectName
            return ""
        }
        // The control's own ring: the nearest one in it, not that of a control it holds.
        function ringShown(item) {
            const stack = [item]
            while (stack.length) {
                const it = stack.shift()
                if (it.innerRadius !== undefined && it.shown !== undefined)
                    return it.shown && it.visible
                for (let i = 0; i < it.children.length; ++i)
                    stack.push(it.children[i])
                if (it.background)
                    stack.push(it.background)
            }
            return false
        }

        // Tab walks every control in reading order (recent calls, then the setup column, then
        // the pad), each showing a ring, at the page widths of the five window sizes.
        function test_tabOrder_data() {
            return [
                { tag: "1920 window", w: 1864, h: 1020, stats: true },
                { tag: "1280 window", w: 1224, h: 700, stats: true },
                { tag: "1100 window", w: 1044, h: 620 },
                { tag: "1024 window", w: 968, h: 600 },
                { tag: "800 window", w: 744, h: 500 }
            ]
        }
        function test_tabOrder(d) {
            store._recentTokenIds = ["t2"]
            store._lastTokenId = "t2"
            store._lastAgentMode = "agent"
            store._lastCalledNumber = "+919800011111"
            history.calls = [{ "id": "1", "number": "+919811122233", "displayLabel": "Asha", "outbound": true,
                               "status": "completed", "createdAt": "2024-03-14T09:00:00" }]
            const s = make({ "width": d.w, "height": d.h })
            s.numberField.forceActiveFocus(Qt.TabFocusReason)
            const seen = []
            for (let i = 0; i < 60; ++i) {
                keyClick(Qt.Key_Tab)
                const f = s.Window.activeFocusItem
                const n = focusName(f)
                if (n === "numberField")
                    break
                seen.push(n)
                verify(ringShown(f), "no ring on " + n)
            }
            // Where the weekly card shows, its link to the Analytics page closes the setup column.
            const want = ["tab_recent", "tab_missed", "callRow", "viewAllBtn", "chip_t2", "box", "segManual",
                          "segAgent", "trigger"].concat(d.stats ? ["analyticsLink"] : [],
                                                        ["key_1", "key_0", "key_#", "callBtn", "action_keypad"])
            // The walk wraps from the pad to the top of the page: read it from the recent calls.
            // Outside a call the bar's call controls are off, so the keyboard passes them by.
            for (const off of ["action_user", "action_pause", "action_shuffle"])
                verify(seen.indexOf(off) < 0, off + " took the keyboard")
            const start = seen.indexOf("tab_recent")
            verify(start >= 0, "recent tabs not reached: " + seen)
            const cycle = seen.slice(start).concat(seen.slice(0, start))
            let at = -1
            for (const n of want) {
                const k = cycle.indexOf(n)
                verify(k > at, n + " out of order or missing in " + cycle)
                at = k
            }
        }

        SignalSpy { id: actionSpy; signalName: "clicked" }

        // The action bar's live button is pressed from the keyboard as by a click, names itself
        // by its tooltip where only its icon shows, and hands the keyboard to the pad.
        function test_actionBarKeys_data() {
            return [
                { tag: "Return, labels", key: Qt.Key_Return, w: 1044, h: 620, icons: false },
                { tag: "Enter, icons", key: Qt.Key_Enter, w: 744, h: 500, icons: true },
                { tag: "Space, icons", key: Qt.Key_Space, w: 744, h: 500, icons: true }
            ]
        }
        function test_actionBarKeys(d) {
            store._recentTokenIds = ["t2"]
            store._lastTokenId = "t2"
            store._lastCalledNumber = "+919800011111"
            const s = make({ "width": d.w, "height": d.h })
            waitForRendering(s)
            const b = findChild(s, "action_keypad")
            actionSpy.target = b
            actionSpy.clear()
            findChild(s, "callBtn").forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Tab)
            verify(b.activeFocus, "Tab from Call went to " + focusName(s.Window.activeFocusItem))
            verify(ringShown(b), "no ring on Keypad")
            const tip = findChild(b, "actionTip")
            if (d.icons)
                tryVerify(() => tip.visible, Waits.ceiling, "the icon's name does not show")
            else
                verify(!tip.visible)
            keyClick(d.key)
            compare(actionSpy.count, 1)
            compare(names(call), [])
            // It hands the keyboard to the pad: its first key, with a ring.
            const one = findChild(s, "key_1")
            verify(one.activeFocus, "Keypad left the keyboard on " + focusName(s.Window.activeFocusItem))
            verify(ringShown(one), "no ring on the pad's first key")
        }

        // Return and Space both work a focused control as a click does.
        function test_keysActivate_data() {
            return [
                { tag: "AI Agent by Space", name: "segAgent", key: Qt.Key_Space, check: s => s.agentMode === "agent" },
                { tag: "Manual by Return", name: "segManual", key: Qt.Key_Return, mode: "agent", check: s => s.agentMode === "manual" },
                { tag: "a key by Return", name: "key_5", key: Qt.Key_Return, check: s => s.number === "+9198000111115" },
                { tag: "Call by Return", name: "callBtn", key: Qt.Key_Return, check: s => callsOf(call, "dial").length === 1 },
                { tag: "Call by Space", name: "callBtn", key: Qt.Key_Space, check: s => callsOf(call, "dial").length === 1 },
                { tag: "a chip by Return", name: "chip_t3", key: Qt.Key_Return, check: s => s.tokenId === "t3" },
                { tag: "missed tab by Space", name: "tab_missed", key: Qt.Key_Space, check: s => s.tab === "missed" },
                { tag: "view all by Return", name: "viewAllBtn", key: Qt.Key_Return, check: s => fakeWin.currentView === "history" },
                { tag: "weekly card's Analytics link by Return", name: "analyticsLink", key: Qt.Key_Return, wide: true,
                  check: s => fakeWin.currentView === "analytics" },
                { tag: "weekly card's Analytics link by Enter", name: "analyticsLink", key: Qt.Key_Enter, wide: true,
                  check: s => fakeWin.currentView === "analytics" },
                { tag: "weekly card's Analytics link by Space", name: "analyticsLink", key: Qt.Key_Space, wide: true,
                  check: s => fakeWin.currentView === "analytics" }
            ]
        }
        function test_keysActivate(d) {
            store._recentTokenIds = ["t3"]
            store._lastCalledNumber = "+919800011111"
            store._lastAgentMode = d.mode || "manual"
            // The 1280 window's page, where the weekly card runs below the fold.
            const s = make(d.wide ? { "width": 1224, "height": 700 } : {})
            const f = findChild(s, d.name)
            verify(f, d.name)
            if (d.wide) {
                // A link a screen reader names.
                compare(f.Accessible.role, Accessible.Link)
                compare(f.Accessible.name, "Analytics")
            }
            if (d.wide)
                waitForRendering(s)
            f.forceActiveFocus(Qt.TabFocusReason)
            if (d.wide) {
                // Scrolled into view when the keyboard lands on it.
                const flick = findChild(s, "dialerFlick")
                const top = f.mapToItem(flick, 0, 0).y
                verify(top >= 0 && top + f.height <= flick.height, "the link lies at " + top + " of " + flick.height)
            }
            keyClick(d.key)
            verify(d.check(s), d.tag)
        }
    }
}

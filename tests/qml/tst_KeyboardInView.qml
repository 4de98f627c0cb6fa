// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls.Basic
import QtTest
import OrvixDialer
import "support/TabWalk.js" as TabWalk
import "support/Waits.js" as Waits

// An agent without a mouse on the scrolling pages and panels, at the page sizes of an 800×600 and
// a 1024×700 window (the window less the top bar and the rail; less the update banner too where
// it is up): Tab lands on every control with the control in view, never below the fold, and a
// battle-card list opened from the keyboard brings its cards into view. A click scrolls nothing.
Item {
    id: host
    width: 1100
    height: 760

    // The shell's window as far as the dialer writes to it.
    QtObject {
        id: fakeWin
        property string fromNumberLabel: ""
        property string currentView: "dialer"
    }

    Component { id: dialerC; DialerScreen { win: fakeWin } }
    Component { id: followUpsC; FollowUpsScreen {} }
    Component { id: analyticsC; AnalyticsScreen {} }
    Component { id: profileC; ProfileScreen {} }
    Component { id: inCallC; InCallView {} }
    Component { id: contactsC; ContactsScreen {} }
    Component { id: summaryC; SummaryScreen {} }
    Component { id: transfersC; TransfersScreen {} }

    // A short scrolling area with a button across its fold and a list inside it, for the rule
    // itself.
    Component {
        id: areaC
        Item {
            readonly property alias flick: flick
            readonly property alias across: across
            readonly property alias field: field
            readonly property alias list: list
            property alias margin: reveal.margin
            width: 300
            height: 200
            KeyboardReveal { id: reveal; area: flick }
            Flickable {
                id: flick
                anchors.fill: parent
                clip: true
                contentHeight: col.implicitHeight
                Column {
                    id: col
                    width: flick.width
                    Item { width: 1; height: 170 }
                    Button { id: across; text: "Across the fold"; height: 40 }
                    Item { width: 1; height: 200 }
                    TextField { id: field; width: 200 }
                    ListView {
                        id: list
                        width: 200
                        height: 60
                        clip: true
                        model: 10
                        delegate: Button { required property int index; text: "Row " + index; height: 30 }
                    }
                }
            }
        }
    }

    TestCase {
        id: tc
        name: "KeyboardInView"
        when: windowShown

        // Page sizes: an 800×600 and a 1024×700 window less the 52 px top bar and the 56 px rail,
        // and less the 46 px update banner on the rows that have it up.
        readonly property var sizes: [
            { "tag": "800x600", "w": 744, "h": 548 },
            { "tag": "1024x700", "w": 968, "h": 648 },
            { "tag": "800x600, update banner", "w": 744, "h": 502 },
            { "tag": "1024x700, update banner", "w": 968, "h": 602 }
        ]
        // Hour `h` of day `d` of March 2026, local time; the follow-ups are read on Thursday the
        // 5th at 14:00.
        function at(d, h) { return new Date(2026, 2, d, h, 0) }

        function init() {
            dialerPerms.masked = false
            call.state = "idle"
            call.calls = []
            call.noiseCancellationAllowed = true
            availability.noiseCancellationEnabled = true
            availability.accountAdminId = ""
            availability.copilotChecked = true
            availability.copilotEnabled = false
            availability.liveTranscriptEnabled = false
            store._lastCalledNumber = "+919800011111"
            store._lastTokenId = "t2"
            store._recentTokenIds = ["t2"]
            store._lastAgentMode = "agent"
            store._lastAgentId = ""
            app.pendingDialNumber = ""
            dialer.tokens = [{ "id": "t1", "name": "+91 98000 00001" }, { "id": "t2", "name": "+91 98000 00002" }]
            dialer.agents = [{ "id": "a1", "name": "Sales bot" }]
            dialer.loadingTokens = false
            dialer.loadingAgents = false
            history.calls = [0, 1, 2, 3, 4].map(i => ({
                "id": "h" + i, "number": "+9198111222" + i + i, "displayLabel": "Caller " + i,
                "outbound": i % 2 === 0, "status": "completed", "createdAt": "2024-03-14T09:0" + i + ":00" }))
            analytics.series = []
            analytics.loading = false
            analytics.error = ""
            updater.state = "idle"
            updater.canInstall = true
        }

        function nameOf(item) {
            for (let p = item; p; p = p.parent) {
                if (p.Accessible.name)
                    return p.Accessible.name
                if (p.objectName)
                    return p.objectName
            }
            return String(item)
        }
        // Walks Tab round `area` inside `page`: every stop shows whole, and each name of `want`
        // (a prefix) is among them.
        function walkInView(page, area, want) {
            const stops = TabWalk.walk(tc, host.Window.window, area, page, tc.nameOf)
            const names = stops.map(s => s.name)
            for (const w of want)
                verify(names.some(n => n.startsWith(w)), w + " is not a Tab stop: " + names.join(" → "))
            compare(TabWalk.unseen(stops), [], "Tab stops out of view")
        }
        function make(component, d, props) {
            const p = createTemporaryObject(component, host, Object.assign({ "width": d.w, "height": d.h }, props || {}))
            verify(p)
            waitForRendering(p)
            return p
        }

        // --- the pages -----------------------------------------------------------------------

        function test_dialer_data() {
            return tc.sizes.map(s => Object.assign({}, s, { "allowed": true }))
                .concat([{ "tag": "800x600, update banner, noise cancellation not enabled",
                           "w": 744, "h": 502, "allowed": false }])
        }
        function test_dialer(d) {
            call.noiseCancellationAllowed = d.allowed
            availability.noiseCancellationEnabled = d.allowed
            const s = make(dialerC, d)
            walkInView(s, s, ["From number", "Manual", "AI Agent", "Noise cancellation", "Call"])
        }

        function test_followUps_data() {
            return tc.sizes
        }
        function test_followUps(d) {
            dialer.followUpsState = "ok"
            dialer.followUps = [
                { "id": "a", "text": "Send the renewal quote", "due_at": at(4, 9).toISOString(), "phone": "+919811100001" },
                { "id": "b", "text": "Call back about the plan", "due_at": at(5, 9).toISOString(), "phone": "+919811100002" },
                { "id": "c", "text": "Confirm the demo slot", "due_at": at(5, 16).toISOString(), "phone": "+919811100003" },
                { "id": "d", "text": "Share the brochure", "due_at": at(6, 11).toISOString(), "phone": "+919811100004" },
                { "id": "e", "text": "Check on the payment", "due_at": at(9, 10).toISOString(), "phone": "+919811100005" },
                { "id": "f", "text": "Ask for a referral", "due_at": null, "phone": "+919811100006" }
            ]
            const s = make(followUpsC, d, { "pinnedNow": at(5, 14) })
            walkInView(s, s, ["Call ", "Mark done: Confirm the demo slot", "Mark done: Ask for a referral"])
        }

        function test_analytics_data() {
            return tc.sizes
        }
        function test_analytics(d) {
            const b = (label, n) => ({ "label": label, "total": n, "outbound": n, "inbound": 0, "connected": 0 })
            analytics.range = "week"
            analytics.series = [b("Mon", 6), b("Tue", 3), b("Wed", 4), b("Thu", 5), b("Fri", 0), b("Sat", 1), b("Sun", 0)]
            analytics.seriesPeak = 6
            analytics.totalCalls = 19
            analytics.dispositions = [{ "key": "interested", "label": "Interested", "count": 3 },
                                      { "key": "not_interested", "label": "Not interested", "count": 1 }]
            dialer.dispositions = [
                { "key": "interested", "label": "Interested", "color": "#22c55e", "icon": "check", "children": [] },
                { "key": "not_interested", "label": "Not interested", "color": "#ef4444", "icon": "x", "children": [] }
            ]
            const s = make(analyticsC, d)
            walkInView(s, s, ["Download CSV"])
        }

        function test_profile_data() {
            return tc.sizes
        }
        function test_profile(d) {
            app.userName = "Asha Verma"
            app.userEmail = "asha@example.com"
            app.userHandle = "asha"
            app.userRole = "agent"
            app.userId = "u-1"
            app.phone = "+919800000078"
            const s = make(profileC, d)
            walkInView(s, s, ["Check for updates", "Sign out"])
        }

        // --- the ring --------------------------------------------------------------------------

        // The kit's focus ring drawn with a control (its background included).
        function ringOf(item) {
            const stack = [item]
            while (stack.length) {
                const it = stack.pop()
                if (it !== item && it.innerRadius !== undefined && it.shown !== undefined)
                    return it
                for (let i = 0; i < it.children.length; ++i)
                    stack.push(it.children[i])
                if (it.background)
                    stack.push(it.background)
            }
            return null
        }

        // The text fields and the report pages' way back show the keyboard with the kit's ring,
        // and the ring shows whole: inside every clipping ancestor and the page.
        function test_ringShowsWhole_data() {
            const rows = []
            const pages = [
                { "name": "the dialer's number field", "page": dialerC, "control": "numberField", "ring": "numberBox" },
                { "name": "the contacts search", "page": contactsC, "control": "searchField", "ring": "searchBox" },
                { "name": "Back to Calls on the summary", "page": summaryC, "control": "backLink" },
                { "name": "Back to Calls on the transfers", "page": transfersC, "control": "backLink" }
            ]
            // Also the smallest window, where the rail gives way to the drawer and the dialer stacks.
            const sizes = tc.sizes.slice(0, 2).concat([{ "tag": "360x560", "w": 360, "h": 508 }])
            for (const p of pages)
                for (const z of sizes)
                    rows.push(Object.assign({}, p, z, { "tag": p.name + ", " + z.tag }))
            return rows
        }
        function test_ringShowsWhole(d) {
            const page = make(d.page, d)
            const control = findChild(page, d.control)
            verify(control, d.control)
            control.forceActiveFocus(Qt.TabFocusReason)
            verify(control.activeFocus)
            // The text fields' ring stands round the box that frames them.
            const ring = d.ring ? findChild(findChild(page, d.ring), "focusRing") : ringOf(control)
            verify(ring, "the kit's ring")
            tryVerify(() => ring.visible, Waits.ceiling, "the ring does not show")
            compare(TabWalk.cutBy(ring, page), "", "the ring is cut")
            control.focus = false
            tryVerify(() => !ring.visible, Waits.ceiling, "the ring stays without the keyboard")
        }

        // --- the call assist panel's lists ---------------------------------------------------

        readonly property var cards: [
            { "id": "price", "title": "Too expensive", "kind": "objection", "steps": ["Acknowledge", "Reframe the cost"], "fired": false, "dismissed": false, "quote": "" },
            { "id": "angry", "title": "Upset caller", "kind": "sentiment", "steps": ["Slow down", "Name the problem", "Offer a callback"], "fired": true, "dismissed": false, "quote": "this is ridiculous" },
            { "id": "promise", "title": "Never promise returns", "kind": "violation", "steps": ["Say returns vary"], "fired": false, "dismissed": false, "quote": "" }
        ]
        function assistCall() {
            call.state = "in-progress"
            call.number = "+919876543210"
            call.hasProspect = false
            call.dataFields = []
            const v = { "received": true, "enabled": true, "reason": "", "playbookName": "Inbound sales",
                        "stages": [{ "id": "open", "title": "Opening", "covered": 0, "total": 2, "items": [
                            { "id": "i1", "label": "Greet", "mandatory": true, "covered": false },
                            { "id": "i2", "label": "State the purpose", "mandatory": true, "covered": false }] }],
                        "cards": tc.cards, "coveredCount": 0, "totalItems": 2,
                        "answers": [{ "id": "b", "query": "Newest", "answer": "An answer long enough to take a few lines of the panel.", "found": true, "pending": false, "auto": true }] }
            for (const m in v)
                call.assist[m] = v[m]
            call.assist.changed()
        }
        function assistPanelOf(v) {
            const p = [findChild(v, "assistPanelNarrow"), findChild(v, "assistPanelWide")].filter(x => x && x.visible)
            compare(p.length, 1, "one assist panel shows")
            return p[0]
        }

        function test_assistPanel_data() {
            return tc.sizes
        }
        function test_assistPanel(d) {
            assistCall()
            const v = make(inCallC, d)
            const panel = assistPanelOf(v)
            panel.openList = "sit"
            panel.openCard = "angry"
            waitForRendering(v)
            walkInView(v, panel, ["Dismiss answer: Newest", "Greet", "If the customer", "Upset caller",
                                  "Dismiss card: Upset caller", "Never do"])
        }

        // A list closed and opened again with a key brings its cards into view below its head;
        // and so does the other list, opened in its place.
        function test_listReopenedFromKeys_data() {
            const rows = []
            for (const s of tc.sizes) {
                rows.push(Object.assign({}, s, { "tag": s.tag + ", situations again", "list": "situationList", "keys": 2 }))
                rows.push(Object.assign({}, s, { "tag": s.tag + ", rules", "list": "ruleList", "keys": 1 }))
            }
            return rows
        }
        function test_listReopenedFromKeys(d) {
            assistCall()
            const v = make(inCallC, d)
            const panel = assistPanelOf(v)
            panel.openList = d.list === "ruleList" ? "" : "sit"
            panel.openCard = d.list === "ruleList" ? "promise" : "angry"
            waitForRendering(v)
            const list = findChild(panel, d.list)
            const head = findChild(list, "listHead")
            const stops = TabWalk.walk(tc, host.Window.window, panel, v, tc.nameOf)
            verify(stops.some(s => s.item === head), "the list's head is no Tab stop")
            panel.forceActiveFocus(Qt.OtherFocusReason)
            for (let i = 0; i < stops.length && !head.activeFocus; ++i)
                keyClick(Qt.Key_Tab)
            verify(head.activeFocus)
            // One key at a time, each shown, as an agent presses them.
            for (let k = 0; k < d.keys; ++k) {
                keyClick(k % 2 === 0 ? Qt.Key_Return : Qt.Key_Space)
                waitForRendering(v)
            }
            verify(list.open, "the list did not open")
            const titles = () => {
                const out = []
                const walk = it => {
                    if (it.objectName === "cardTitleRow" && it.visible)
                        out.push(it)
                    for (let i = 0; i < it.children.length; ++i)
                        walk(it.children[i])
                }
                walk(list)
                return out
            }
            const unseen = () => titles().filter(t => TabWalk.cutBy(t, v) !== "")
                                         .map(t => t.Accessible.name + ": cut by " + TabWalk.cutBy(t, v))
            tryVerify(() => titles().length > 0, Waits.ceiling, "no cards")
            // The list is brought into view once its cards are laid out.
            tryVerify(() => unseen().length === 0, Waits.ceiling, "cards out of view")
            compare(unseen(), [], "cards out of view")
            compare(TabWalk.cutBy(head, v), "", "the head left the view")
        }

        // --- the rule: the keyboard, not a click ----------------------------------------------

        // Tab and Shift+Tab bring a control across the fold into view, a click on its shown part
        // does not move it from under the pointer; a row of a list inside the area shows in both.
        function test_keyboardNotClick_data() {
            return [
                { tag: "Tab", how: "tab", scrolls: true },
                { tag: "Shift+Tab", how: "backtab", scrolls: true },
                { tag: "click", how: "click", scrolls: false },
                { tag: "the code, as a click on the keypad hands the field the keyboard", how: "code", scrolls: false }
            ]
        }
        function test_keyboardNotClick(d) {
            const a = createTemporaryObject(areaC, host)
            verify(a)
            waitForRendering(a)
            compare(a.flick.contentY, 0)
            verify(TabWalk.cutBy(a.across, a) !== "", "the button is not across the fold")
            if (d.how === "tab") {
                a.flick.forceActiveFocus(Qt.OtherFocusReason)
                keyClick(Qt.Key_Tab)
            } else if (d.how === "backtab") {
                a.field.forceActiveFocus(Qt.OtherFocusReason)
                a.flick.contentY = 0
                keyClick(Qt.Key_Tab, Qt.ShiftModifier)
            } else if (d.how === "click") {
                mouseClick(a.across, a.across.width / 2, 10)
            } else {
                a.across.forceActiveFocus()
            }
            verify(a.across.activeFocus, "the button has not the keyboard")
            compare(TabWalk.cutBy(a.across, a) === "", d.scrolls)
            if (!d.scrolls)
                compare(a.flick.contentY, 0)
        }
        // The control shows the area's margin clear of its edge: 6 px unless the area says more.
        function test_margin_data() {
            return [
                { tag: "default", want: 6 },
                { tag: "10 px", margin: 10, want: 10 }
            ]
        }
        function test_margin(d) {
            const a = createTemporaryObject(areaC, host, d.margin === undefined ? {} : { "margin": d.margin })
            verify(a)
            waitForRendering(a)
            a.flick.forceActiveFocus(Qt.OtherFocusReason)
            keyClick(Qt.Key_Tab)
            verify(a.across.activeFocus, "the button has not the keyboard")
            const bottom = a.across.mapToItem(a.flick, 0, a.across.height).y
            compare(a.flick.height - bottom, d.want)
        }
        function test_rowOfAListInside() {
            const a = createTemporaryObject(areaC, host)
            verify(a)
            waitForRendering(a)
            const row = a.list.itemAtIndex(0)
            a.field.forceActiveFocus(Qt.OtherFocusReason)
            keyClick(Qt.Key_Tab)
            verify(row.activeFocus)
            compare(TabWalk.cutBy(row, a), "")
            for (let i = 1; i < 6; ++i)
                keyClick(Qt.Key_Tab)
            const sixth = host.Window.activeFocusItem
            verify(a.list.contentY > 0, "the list did not scroll")
            compare(TabWalk.cutBy(sixth, a), "")
        }
    }
}

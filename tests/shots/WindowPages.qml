// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer
import "window/WindowData.js" as Data
import "window/ShellEvents.js" as ShellEvents

// The application's real window on every page an agent opens, full of data, at the five window
// sizes agents use: sign-in, the dialer, history (also shown short, the backend's calls failed) and
// a call's detail (also under the update banner), contacts and a contact, follow-ups, analytics by day and by week with its two sub-pages,
// the profile, the settings sheet, the sign-out confirmation, the menu (drawer or wide rail), the
// tour and the AI agent picker open. The layout check runs on each of them.
Item {
    id: page

    property var shotSizes: [Qt.size(800, 600), Qt.size(1024, 700), Qt.size(1100, 720), Qt.size(1280, 800),
                             Qt.size(1920, 1080)]
    property alias shotWindow: win
    // Every state comes to rest: the Call button's streak and the tour's spotlight play once.
    property var animatedStates: []

    implicitWidth: 1
    implicitHeight: 1

    // What brings, grows or takes content on each page, for the resting-pointer check: one line
    // each ({name, when(state), before, on, after}); `after` puts the state back.
    readonly property var pointerEvents: ShellEvents.events((strip, state) => strip === "update banner"
                                                                              && state === "bannerDetail", () => win).concat([
        { name: "the recent calls come", when: page.onDialer,
          before: () => { history.calls = [] }, on: () => { history.calls = Data.historyRows() } },
        { name: "a new call comes on top of the recent calls", when: page.onDialer,
          on: () => { history.calls = Data.newHistoryRows().concat(Data.historyRows()) },
          after: () => { history.calls = Data.historyRows() } },
        { name: "a missed call comes with the Missed tab open", when: page.onDialer,
          before: () => { page.dialerScreen().tab = "missed" },
          on: () => { history.calls = Data.newHistoryRows().map(c => Object.assign({}, c, {
                          "outbound": false, "status": "missed" })).concat(Data.historyRows()) },
          after: () => { history.calls = Data.historyRows(); page.dialerScreen().tab = "recent" } },
        { name: "the recent calls fail", when: page.onDialer,
          on: () => { history.callsError = page.callsError }, after: () => { history.callsError = "" } },
        { name: "the calling numbers fail", when: page.onDialer,
          on: () => { dialer.tokensError = page.callsError }, after: () => { dialer.tokensError = "" } },
        { name: "the AI agents fail", when: page.onDialer,
          on: () => { dialer.agentsError = page.callsError }, after: () => { dialer.agentsError = "" } },
        { name: "the week's figures come", when: page.onDialer,
          before: () => { analytics.loading = true }, on: () => { analytics.loading = false } },
        { name: "the week's figures fail", when: page.onDialer,
          on: () => { analytics.error = page.callsError }, after: () => { analytics.error = "" } },
        { name: "a further page of calls comes", when: page.onHistory,
          before: () => { history.loadingMore = true },
          on: () => { history.calls = Data.historyRows().concat(Data.olderHistoryRows()); history.loadingMore = false },
          after: () => { history.calls = Data.historyRows() } },
        { name: "a further page of calls fails", when: page.onHistory,
          before: () => { history.loadingMore = true },
          on: () => { history.loadingMore = false; history.hasMore = false; history.callsError = page.callsError },
          after: () => { history.hasMore = true; page.serve(page.state) } },
        { name: "the first page of calls fails", when: (s) => page.onHistory(s) && s !== "historyShort",
          before: () => { history.loadingCalls = true },
          on: () => { history.loadingCalls = false; history.callsError = page.callsError },
          after: () => { page.serve(page.state) } },
        { name: "a new call comes on top of the calls", when: page.onHistory,
          on: () => { history.calls = Data.newHistoryRows().concat(Data.historyRows()) },
          after: () => { history.calls = Data.historyRows() } },
        { name: "a call's detail comes", when: (s) => s === "historyDetail" || s === "bannerDetail",
          before: () => { history.loadingDetail = true; history.messages = []; history.callSummary = "";
                          history.collectedData = [] },
          on: () => { history.loadingDetail = false; page.openDetail() } },
        { name: "a further page of contacts comes", when: page.onContacts,
          before: () => { contactsModel.loadingMore = true },
          on: () => { contactsModel._appendRows(Data.moreContacts()); contactsModel.loadingMore = false },
          after: () => { contactsModel._setRows(Data.contacts()) } },
        { name: "a further page of contacts fails", when: page.onContacts,
          before: () => { contactsModel.loadingMore = true },
          on: () => { contactsModel.loadingMore = false; contactsModel.hasMore = false },
          after: () => { contactsModel.hasMore = true } },
        { name: "a follow-up comes", when: (s) => s === "followups",
          on: () => { dialer.followUps = Data.newFollowUps().concat(Data.followUps()) },
          after: () => { dialer.followUps = Data.followUps() } },
        { name: "the follow-ups fail", when: (s) => s === "followups",
          on: () => { dialer.followUpsState = "error" }, after: () => { dialer.followUpsState = "ok" } },
        { name: "follow-ups come that cannot be read", when: (s) => s === "followups",
          on: () => { dialer.followUpsUnread = 2 }, after: () => { dialer.followUpsUnread = 0 } },
        { name: "calls come that cannot be read", when: page.onHistory,
          on: () => { history.callsUnread = 2 }, after: () => { history.callsUnread = 0 } },
        { name: "contacts come that cannot be read", when: page.onContacts,
          on: () => { contactsModel.unread = 2 }, after: () => { contactsModel.unread = 0 } },
        { name: "calls behind the figures come that cannot be read", when: page.onAnalytics,
          on: () => { analytics.callsUnread = 2 }, after: () => { analytics.callsUnread = 0 } },
        { name: "outcomes behind the figures come that cannot be read",
          when: (s) => page.views[s] === "analytics",
          on: () => { analytics.outcomesUnread = 2 }, after: () => { analytics.outcomesUnread = 0 } },
        { name: "the figures come", when: page.onAnalytics,
          before: () => { analytics.loading = true }, on: () => { analytics.loading = false } },
        { name: "the calls behind the figures fail", when: page.onAnalytics,
          on: () => { analytics.callsFailed = true }, after: () => { analytics.callsFailed = false } },
        { name: "the figures fail", when: page.onAnalytics,
          on: () => { analytics.error = page.callsError }, after: () => { analytics.error = "" } }
    ])
    readonly property string callsError: "Error transferring http://127.0.0.1/orvix/v1/graphql - server replied: Internal Server Error"
    readonly property var views: ({ "history": "history", "historyShort": "history", "historyDetail": "history",
                                    "bannerDetail": "history", "contacts": "contacts", "contactDetail": "contacts",
                                    "followups": "followups", "analytics": "analytics", "analyticsWeeks": "analytics",
                                    "totals": "totals", "transfers": "transfers", "profile": "profile" })
    function onDialer(state) { return state === "" }
    function dialerScreen() { return page.find(win.contentItem, i => i.objectName === "dialerScreen") }
    function onHistory(state) { return page.views[state] === "history" }
    function onContacts(state) { return page.views[state] === "contacts" }
    function onAnalytics(state) { return ["analytics", "totals", "transfers"].indexOf(page.views[state]) >= 0 }

    function find(item, test) {
        if (!item)
            return null
        if (test(item))
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const hit = page.find(item.children[i], test)
            if (hit)
                return hit
        }
        return null
    }

    function serveData() {
        store._tourCompleted = true
        store._lastCalledNumber = "+919876543210"
        store._lastTokenId = "t2"
        store._recentTokenIds = ["t2", "t1"]
        dialer.tokens = [
            { "id": "t1", "name": "+91 80471 12233", "service": "exotel", "is_spam": false },
            { "id": "t2", "name": "+91 22 6118 4000", "service": "exotel", "is_spam": false },
            { "id": "t3", "name": "Support line +1 415 555 0100", "service": "twilio", "is_spam": false }
        ]
        dialer.agents = [{ "id": "a1", "name": "Renewals coach", "purpose": "", "suggestionReady": true, "score": 2,
                           "scoreLabel": "Better" }]
        dialer.dispositions = Data.dispositions()
        dialer.followUpsState = "ok"
        dialer.followUps = Data.followUps()
        history.calls = Data.historyRows()
        history.hasMore = true
        contactsModel._setRows(Data.contacts())
        contactsModel.hasMore = true
        analytics.range = "week"
        analytics.series = Data.week()
        analytics.seriesPeak = 29
        analytics.totalCalls = 200
        analytics.outboundCalls = 171
        analytics.inboundCalls = 29
        analytics.connectedCalls = 124
        analytics.missedCalls = 76
        analytics.transferredCalls = 9
        analytics.totalDurationSec = 41700
        analytics.avgDurationSec = 336
        analytics.dispositions = [{ "key": "interested", "label": "Interested", "count": 41 },
                                  { "key": "call_back_later", "label": "Call Back Later", "count": 29 },
                                  { "key": "wrong_number_or_disconnected_line",
                                    "label": "Wrong Number Or Disconnected Line", "count": 6 }]
    }

    function openDetail() {
        const rows = history.calls
        history.currentCall = Object.assign({}, rows[2], { "phoneFrom": "+919800000001", "phoneTo": rows[2].number,
                                                          "billDuration": 90, "hangUpSource": "customer" })
        history.openCallId = rows[2].id
        history.messages = [
            { "agent": true, "content": "Hello, this is Asha from Northwind. Am I speaking with Mr. Ravi Kumar?" },
            { "agent": false, "content": "हाँ, मैं बोल रहा हूँ।" },
            { "agent": false, "content": "I lost my job last month and I am waiting for my salary, which should come in by the twentieth." },
            { "agent": true, "content": "Understood. I will note a promise to pay on the 20th." }
        ]
        history.callSummary = "Customer lost his job and expects salary by the 20th; promised to pay then."
        history.collectedData = [{ "key": "non_payment_reason", "value": "Job loss" },
                                 { "key": "promise_to_pay_date", "value": "2025-01-20" },
                                 { "key": "alternate_number", "value": "9812300456" }]
        history.prospect = { "name": "Ravi Kumar", "phone": "+919812345678", "group": "January arrears",
                             "data": [{ "key": "loan_id", "value": "PL-2024-00981" }, { "key": "emi", "value": "12,450" },
                                      { "key": "branch", "value": "Pune — Kothrud" }] }
        const screen = page.find(win.contentItem,
                                 i => typeof i.openRow === "function" && i.detailOpen !== undefined)
        if (screen)
            screen.detailOpen = true
    }

    // The AI agent picker open where the page shows it, with names longer than its rows.
    function agentPicker(open) {
        const screen = page.find(win.contentItem, i => i.objectName === "dialerScreen")
        if (!screen)
            return
        dialer.agents = open ? Data.agents() : [{ "id": "a1", "name": "Renewals coach", "purpose": "",
                                                  "suggestionReady": true, "score": 2, "scoreLabel": "Better" }]
        screen.agentMode = open ? "agent" : "manual"
        const picker = page.find(screen, i => i.allRows !== undefined && i.popup !== undefined)
        if (!picker)
            return
        if (!open) {
            picker.popup.close()
            return
        }
        // Once the page has laid out the mode's card: scrolled to the picker, as the agent would.
        Qt.callLater(() => {
            const flick = page.find(screen, i => i.objectName === "dialerFlick")
            const top = picker.mapToItem(flick.contentItem, 0, 0).y
            flick.contentY = Math.max(0, Math.min(top - 120, flick.contentHeight - flick.height))
            picker.popup.open()
        })
    }

    function serve(state) {
        // The sheet and the confirmation exist once first opened.
        if (win.deviceSettings)
            win.deviceSettings.close()
        win.tour.dismiss()
        if (win.logoutConfirm)
            win.logoutConfirm.close()
        win.sidebarPinned = state === "menu"
        app.loggedIn = state !== "signin"
        updater.state = "idle"
        updater.updateAvailable = false
        history.callsError = state === "historyShort" ? page.callsError : ""
        const views = page.views
        // Sheets and the menu open over a page at rest.
        const over = { "settings": "history", "menu": "history", "signOut": "profile" }
        win.currentView = over[state] || views[state] || "dialer"
        if (state === "historyDetail" || state === "bannerDetail")
            page.openDetail()
        if (state === "bannerDetail") {
            updater.latestVersion = "1.6.0"
            updater.updateAvailable = true
            updater.state = "available"
        }
        if (state === "contactDetail") {
            const screen = page.find(win.contentItem,
                                     i => typeof i.select === "function" && i.selectedPhone !== undefined)
            if (screen)
                screen.select("+919812345678", "Ravi Kumar", "RK")
        }
        page.agentPicker(state === "agentPicker")
        const weeks = state === "analyticsWeeks"
        analytics.range = weeks ? "month" : "week"
        analytics.series = weeks ? Data.weeks() : Data.week()
        analytics.seriesPeak = weeks ? 149 : 29
        if (state === "settings")
            win.openSettings()
        if (state === "signOut")
            win.confirmSignOut()
        // The welcome card, the step on the calling number (low on the dialer) and the one on the
        // settings button (low on the rail).
        const tourSteps = { "tour": 0, "tourFromNumber": 2, "tourSettings": 6 }
        if (tourSteps[state] !== undefined) {
            win.tour.start()
            for (let i = 0; i < tourSteps[state]; ++i)
                win.tour.next()
        }
    }

    Component.onCompleted: {
        page.serveData()
        page.serve(page.state)
    }
    onStateChanged: page.serve(page.state)

    Main {
        id: win
        arguments: ["orvix"]
    }

    states: [
        State { name: "signin" },
        State { name: "history" },
        State { name: "historyShort" },
        State { name: "historyDetail" },
        State { name: "bannerDetail" },
        State { name: "contacts" },
        State { name: "contactDetail" },
        State { name: "followups" },
        State { name: "analytics" },
        State { name: "analyticsWeeks" },
        State { name: "totals" },
        State { name: "transfers" },
        State { name: "profile" },
        State { name: "settings" },
        State { name: "signOut" },
        State { name: "menu" },
        State { name: "tour" },
        State { name: "tourFromNumber" },
        State { name: "tourSettings" },
        State { name: "agentPicker" }
    ]
}

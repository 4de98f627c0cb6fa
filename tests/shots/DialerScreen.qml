// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// The whole dialer page at every width where its layout changes: filled, for a masked agent,
// while the numbers and the history load, empty, with missed calls and with the Live Copilot
// card. Each state is a fresh build over its own service data, as the shell builds the page.
Item {
    id: page

    property var shotWidths: [1180, 1060, 1059, 680, 679, 420, 419, 360]

    implicitWidth: 1180
    implicitHeight: 760

    readonly property var tokenRows: [
        { "id": "t1", "name": "+91 80471 12233", "service": "exotel", "is_spam": false },
        { "id": "t2", "name": "+91 22 6118 4000", "service": "exotel", "is_spam": false },
        { "id": "t3", "name": "Support line +1 415 555 0100", "service": "twilio", "is_spam": false }
    ]
    readonly property var agentRows: [
        { "id": "a1", "name": "Renewals coach", "purpose": "", "suggestionReady": true, "score": 2, "scoreLabel": "Better" },
        { "id": "a2", "name": "Collections", "purpose": "", "suggestionReady": false, "score": 0, "scoreLabel": "Not set up" }
    ]

    function isoAgo(days, hour, minute) {
        const d = new Date(2024, 2, 14, hour, minute, 0)
        d.setDate(d.getDate() - days)
        return Qt.formatDateTime(d, "yyyy-MM-ddThh:mm:ss")
    }

    function historyRows(withMissed) {
        const rows = [
            { "id": "c1", "number": "+919876543210", "displayLabel": "Priya Sharma", "prospectName": "Priya Sharma",
              "outbound": true, "status": "completed", "createdAt": isoAgo(0, 9, 5) },
            { "id": "c2", "number": "+14155550123", "displayLabel": "+14155550123", "prospectName": "",
              "outbound": true, "status": "no-answer", "createdAt": isoAgo(1, 17, 40) },
            { "id": "c3", "number": "+919811122233", "displayLabel": "Ravi Kumar Singh", "prospectName": "Ravi Kumar Singh",
              "outbound": false, "status": "completed", "createdAt": isoAgo(3, 11, 15) },
            { "id": "c4", "number": "+442071234567", "displayLabel": "A very long prospect name that has to elide somewhere",
              "prospectName": "A very long prospect name that has to elide somewhere",
              "outbound": true, "status": "completed", "createdAt": isoAgo(9, 15, 0) }
        ]
        if (!withMissed)
            return rows
        return [
            { "id": "m1", "number": "+919800011122", "displayLabel": "+919800011122", "prospectName": "",
              "outbound": false, "status": "missed", "createdAt": isoAgo(0, 10, 2) },
            { "id": "m2", "number": "+919800033344", "displayLabel": "Meera Iyer", "prospectName": "Meera Iyer",
              "outbound": false, "status": "no-answer", "createdAt": isoAgo(0, 8, 47) }
        ].concat(rows).concat([
            { "id": "m3", "number": "", "displayLabel": "Unknown caller", "prospectName": "",
              "outbound": false, "status": "customer-disconnected", "createdAt": isoAgo(2, 19, 30) }
        ])
    }

    function week() {
        return [["Fri", 14, 9], ["Sat", 6, 3], ["Sun", 0, 0], ["Mon", 22, 15], ["Tue", 29, 20], ["Wed", 18, 11], ["Thu", 11, 7]]
            .map(r => ({ "label": r[0], "total": r[1], "outbound": r[1] - 3 > 0 ? r[1] - 3 : 0,
                         "inbound": Math.min(3, r[1]), "connected": r[2] }))
    }

    // Service data of one state, set before the page is built so the build restores from it.
    function serve(state) {
        const loading = state === "loading"
        const empty = state === "empty"
        dialerPerms.masked = state === "masked"
        availability.copilotChecked = true
        availability.copilotEnabled = state === "copilot"
        availability.noiseCancellationEnabled = true
        call.noiseCancellationAllowed = true
        call.noiseCancellationActive = true
        call.state = "idle"
        store._lastCalledNumber = loading || empty ? "" : "+919876543210"
        store._lastTokenId = empty || loading ? "" : "t2"
        store._recentTokenIds = empty || loading ? [] : ["t2", "t1"]
        store._lastAgentMode = state === "copilot" ? "agent" : "manual"
        store._lastAgentId = state === "copilot" ? "a1" : ""
        app.pendingDialNumber = ""
        dialer.loadingTokens = loading
        dialer.loadingAgents = loading
        dialer.tokens = loading || empty ? [] : page.tokenRows
        dialer.agents = loading || empty ? [] : page.agentRows
        history.loadingCalls = loading
        history.calls = loading || empty ? [] : page.historyRows(state === "missed")
        analytics.loading = loading
        const figures = !(loading || empty)
        analytics.series = figures ? page.week() : []
        analytics.seriesPeak = figures ? 29 : 0
        analytics.totalCalls = figures ? 200 : 0
        analytics.outboundCalls = figures ? 171 : 0
        analytics.inboundCalls = figures ? 29 : 0
        analytics.connectedCalls = figures ? 124 : 0
        analytics.missedCalls = figures ? 76 : 0
        analytics.transferredCalls = figures ? 9 : 0
        analytics.totalDurationSec = figures ? 41700 : 0
        analytics.avgDurationSec = figures ? 336 : 0
        analytics.dispositions = figures
            ? [{ "key": "interested", "label": "Interested", "count": 41 },
               { "key": "call_back_later", "label": "Call Back Later", "count": 29 },
               { "key": "not_interested", "label": "Not Interested", "count": 17 }]
            : []
    }

    function rebuild() {
        host.active = false
        page.serve(page.state)
        host.active = true
        if (page.state === "missed" && host.item) {
            host.item.pane = "recent"
            host.item.tab = "missed"
        }
    }

    Component.onCompleted: page.rebuild()
    onStateChanged: page.rebuild()

    // The window's contract as far as the page writes to it.
    QtObject {
        id: pageWin
        property string fromNumberLabel: ""
    }

    // The shell's page background under the transparent page.
    Rectangle {
        anchors.fill: parent
        color: Theme.bgTop
    }

    Loader {
        id: host
        anchors.fill: parent
        active: false
        sourceComponent: DialerScreen { win: pageWin }
    }

    states: [
        State { name: "masked" },
        State { name: "loading" },
        State { name: "empty" },
        State { name: "missed" },
        State { name: "copilot" }
    ]
}

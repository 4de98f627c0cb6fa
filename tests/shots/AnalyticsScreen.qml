// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// The calls analytics page: a filled week (default), twelve weeks, loading before any figures,
// an empty window, a failed load over the last figures and with none held (the chart and the
// outcomes card saying so in their boxes), the tiles' headings level, totals cut at the
// cap, Call Assist outcomes without tags, the export's success and failure notes, and outcomes
// that failed to load over held bars and with none held.
Item {
    id: root

    property var shotWidths: [1000, 420]

    function bucket(label, outbound, inbound) {
        return { "label": label, "total": outbound + inbound, "outbound": outbound, "inbound": inbound,
                 "connected": outbound }
    }

    readonly property var week: [
        bucket("Thu", 14, 6), bucket("Fri", 22, 9), bucket("Sat", 3, 0), bucket("Sun", 0, 0),
        bucket("Mon", 31, 12), bucket("Tue", 0, 8), bucket("Wed", 11, 4)
    ]
    readonly property var weeks: [
        bucket("9 Feb", 60, 20), bucket("16 Feb", 72, 31), bucket("23 Feb", 44, 10), bucket("2 Mar", 0, 0),
        bucket("9 Mar", 81, 40), bucket("16 Mar", 95, 38), bucket("23 Mar", 70, 22), bucket("30 Mar", 12, 3),
        bucket("6 Apr", 88, 41), bucket("13 Apr", 102, 47), bucket("20 Apr", 64, 25), bucket("27 Apr", 35, 9)
    ]
    readonly property var tagged: [
        { "key": "interested", "label": "Interested", "count": 42 },
        { "key": "callback_later", "label": "Callback Later", "count": 27 },
        { "key": "not_interested", "label": "Not Interested", "count": 19 },
        { "key": "wrong_number_or_disconnected_line", "label": "Wrong Number Or Disconnected Line", "count": 6 },
        { "key": "transferred", "label": "Transferred", "count": 2 }
    ]
    readonly property var assist: [
        { "key": "PTP_CB", "label": "PTP CB", "count": 18 },
        { "key": "RTP", "label": "RTP", "count": 9 },
        { "key": "ESCALATION", "label": "ESCALATION", "count": 3 }
    ]

    implicitWidth: 1000
    implicitHeight: 1080

    Rectangle {
        anchors.fill: parent
        color: Theme.bg
    }

    Component.onCompleted: {
        dialer.dispositions = [
            { "key": "interested", "label": "Interested", "color": "#22c55e", "icon": "check", "isDefault": true,
              "children": [] }
        ]
        analytics.range = "week"
        analytics.totalCalls = 120
        analytics.connectedCalls = 83
        analytics.totalDurationSec = 15720
        analytics.avgDurationSec = 189
        analytics.transferredCalls = 2
        analytics.series = root.week
        analytics.seriesPeak = 43
        analytics.dispositions = root.tagged
        analytics.outcomes = root.assist
    }

    AnalyticsScreen {
        id: page
        anchors.fill: parent
    }

    states: [
        State {
            name: "month"
            PropertyChanges {
                target: analytics; range: "month"; series: root.weeks; seriesPeak: 149; totalCalls: 1107
                connectedCalls: 802; totalDurationSec: 181230; avgDurationSec: 225; transferredCalls: 17
            }
        },
        State {
            name: "loading"
            PropertyChanges {
                target: analytics; loading: true; series: []; seriesPeak: 0; totalCalls: 0; connectedCalls: 0
                totalDurationSec: 0; avgDurationSec: 0; transferredCalls: 0; dispositions: []; outcomes: []
            }
        },
        State {
            name: "empty"
            PropertyChanges {
                target: analytics; series: root.week.map(b => root.bucket(b.label, 0, 0)); seriesPeak: 0
                totalCalls: 0; connectedCalls: 0; totalDurationSec: 0; avgDurationSec: 0; transferredCalls: 0
                dispositions: []; outcomes: []
            }
        },
        State {
            name: "error"
            PropertyChanges {
                target: analytics
                error: "Request failed. Please try again. The analytics server did not answer before the deadline and the request was dropped."
            }
        },
        State {
            name: "unread"
            PropertyChanges { target: analytics; callsUnread: 2; outcomesUnread: 3 }
        },
        State {
            name: "calls-failed"
            PropertyChanges {
                target: analytics; callsFailed: true; error: "Request failed. Please try again."
                series: []; seriesPeak: 0; totalCalls: 0; connectedCalls: 0; totalDurationSec: 0; avgDurationSec: 0
                transferredCalls: 0; dispositions: []; outcomes: []
            }
        },
        State {
            name: "truncated"
            PropertyChanges {
                target: analytics; range: "month"; series: root.weeks; seriesPeak: 149; truncated: true
                totalCalls: 20000; connectedCalls: 14211; totalDurationSec: 2890000; avgDurationSec: 203
                transferredCalls: 310
            }
        },
        State {
            name: "assist-only"
            PropertyChanges { target: analytics; dispositions: [] }
        },
        State {
            name: "no-catalogue"
            PropertyChanges { target: analytics; dispositions: []; outcomes: [] }
            PropertyChanges { target: dialer; dispositions: [] }
        },
        State {
            name: "outcomes-failed"
            PropertyChanges { target: analytics; outcomesFailed: true }
        },
        State {
            name: "outcomes-failed-none-held"
            PropertyChanges {
                target: analytics; outcomesFailed: true; transferredCalls: 0; dispositions: []; outcomes: []
            }
        },
        State {
            name: "export-saved"
            PropertyChanges {
                target: page
                dispoNote: "Saved 8 outcomes and 5 sub-outcomes, with usage for the week, to /home/asha/Downloads/orvix-dispositions-week.csv"
            }
        },
        State {
            name: "export-failed"
            PropertyChanges {
                target: page; dispoFailed: true
                dispoNote: "Could not write that file: Permission denied"
            }
        }
    ]
}

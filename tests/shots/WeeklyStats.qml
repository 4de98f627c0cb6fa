// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// The weekly statistics card with its daily chart: filled, loading, never fetched, a window
// without calls, after a failed refresh, with outcomes that could not be loaded (held from an
// earlier load, or none held), with calls that could not be loaded (and loading again, and its
// retry focused), and the twelve-week window; the hovered chart.
Item {
    id: root

    property var shotWidths: [300, 400]

    implicitWidth: 360
    implicitHeight: card.implicitHeight + 24

    readonly property var week: [
        { "label": "Tue", "total": 14, "inbound": 3, "outbound": 11, "connected": 6 },
        { "label": "Wed", "total": 22, "inbound": 5, "outbound": 17, "connected": 12 },
        { "label": "Thu", "total": 9, "inbound": 1, "outbound": 8, "connected": 4 },
        { "label": "Fri", "total": 31, "inbound": 6, "outbound": 25, "connected": 15 },
        { "label": "Sat", "total": 4, "inbound": 0, "outbound": 4, "connected": 1 },
        { "label": "Sun", "total": 0, "inbound": 0, "outbound": 0, "connected": 0 },
        { "label": "Mon", "total": 18, "inbound": 4, "outbound": 14, "connected": 9 }
    ]
    readonly property var quiet: root.week.map(b => ({ "label": b.label, "total": 0, "inbound": 0, "outbound": 0, "connected": 0 }))
    readonly property var months: ["15 Jan", "22 Jan", "29 Jan", "5 Feb", "12 Feb", "19 Feb", "26 Feb", "4 Mar",
        "11 Mar", "18 Mar", "25 Mar", "1 Apr"].map((l, i) => ({ "label": l, "total": 40 + (i * 37) % 60,
        "inbound": 8, "outbound": 32 + (i * 37) % 60, "connected": 20 + (i * 17) % 30 }))

    Rectangle {
        anchors.fill: parent
        color: Theme.bg
    }

    function fill() {
        analytics.series = root.week
        analytics.seriesPeak = 31
        analytics.totalCalls = 98
        analytics.connectedCalls = 47
        analytics.inboundCalls = 19
        analytics.outboundCalls = 79
        analytics.missedCalls = 51
        analytics.transferredCalls = 5
        analytics.totalDurationSec = 9270
        analytics.avgDurationSec = 197
        analytics.dispositions = [
            { "key": "interested", "label": "Interested", "count": 18 },
            { "key": "call_back", "label": "Call Back", "count": 11 },
            { "key": "not_interested", "label": "Not Interested — asked not to be called again this quarter", "count": 7 },
            { "key": "dnc", "label": "DNC", "count": 2 }
        ]
    }

    Component.onCompleted: fill()

    WeeklyStatsCard {
        id: card
        x: 12
        y: 12
        width: root.width - 24
    }

    states: [
        State { name: "error"; PropertyChanges { target: analytics; error: "Request failed. Please try again." } },
        State { name: "loading"; PropertyChanges { target: analytics; loading: true } },
        State { name: "hover"; PropertyChanges { target: card.chart; hoverIdx: 3 } },
        State { name: "month"; PropertyChanges { target: analytics; range: "month"; series: root.months; seriesPeak: 99 } },
        State { name: "outcomes-failed"; PropertyChanges { target: analytics; outcomesFailed: true } },
        State {
            name: "outcomes-failed-none-held"
            PropertyChanges { target: analytics; outcomesFailed: true; transferredCalls: 0; dispositions: [] }
        },
        State {
            name: "noCalls"
            PropertyChanges { target: analytics; series: root.quiet; seriesPeak: 0; totalCalls: 0; connectedCalls: 0
                inboundCalls: 0; outboundCalls: 0; missedCalls: 0; transferredCalls: 0; totalDurationSec: 0
                avgDurationSec: 0; dispositions: [] }
        },
        State {
            name: "empty"
            PropertyChanges { target: analytics; series: []; seriesPeak: 0; totalCalls: 0; connectedCalls: 0
                inboundCalls: 0; outboundCalls: 0; missedCalls: 0; transferredCalls: 0; totalDurationSec: 0
                avgDurationSec: 0; dispositions: [] }
        },
        State {
            name: "calls-failed"
            extend: "empty"
            PropertyChanges { target: analytics; callsFailed: true; error: "Request failed. Please try again." }
        },
        State {
            name: "calls-failed-loading"
            extend: "empty"
            PropertyChanges { target: analytics; callsFailed: true; loading: true }
        },
        State {
            name: "calls-failed-focused"
            extend: "calls-failed"
            StateChangeScript { script: root.focusRetry() }
        }
    ]

    // The keyboard on the figures' retry, with the kit's ring.
    function focusRetry() {
        const find = (item) => {
            if (item.objectName === "callsRetry")
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const hit = find(item.children[i])
                if (hit)
                    return hit
            }
            return null
        }
        const retry = find(card)
        if (retry)
            retry.forceActiveFocus(Qt.TabFocusReason)
    }
}

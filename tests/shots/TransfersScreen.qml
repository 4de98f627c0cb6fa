// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// The call transfers page: filled, with the keyboard on "Back to Calls", empty, loading, failed
// with nothing held (and loading again after that), failed over figures, cut at the cap, and
// transfers that failed to load over a held count and with none held; three tiles side by side
// from 620 px of grid, stacked below.
Item {
    id: root

    property var shotWidths: [900, 675, 360]
    property var animatedStates: ["loading", "calls-failed-loading"]

    implicitWidth: 900
    implicitHeight: 760

    Rectangle {
        anchors.fill: parent
        color: Theme.bg
    }

    Component.onCompleted: {
        analytics.totalCalls = 184
        analytics.outboundCalls = 121
        analytics.inboundCalls = 63
        analytics.connectedCalls = 142
        analytics.missedCalls = 42
        analytics.transferredCalls = 17
        analytics.totalDurationSec = 40260
        analytics.avgDurationSec = 283
    }

    // The keyboard on the way back to the Calls page.
    property bool keyOnBack: false
    onKeyOnBackChanged: {
        if (root.keyOnBack)
            page.findBack(page).forceActiveFocus(Qt.TabFocusReason)
        else
            root.forceActiveFocus()
    }

    TransfersScreen {
        id: page
        anchors.fill: parent

        function findBack(item) {
            if (item.objectName === "backLink")
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const f = page.findBack(item.children[i])
                if (f)
                    return f
            }
            return null
        }
    }


    states: [
        State {
            name: "back-keyboard"
            PropertyChanges { target: root; keyOnBack: true }
        },
        State {
            name: "empty"
            PropertyChanges {
                target: analytics; totalCalls: 0; outboundCalls: 0; inboundCalls: 0; connectedCalls: 0
                missedCalls: 0; transferredCalls: 0; totalDurationSec: 0; avgDurationSec: 0
            }
        },
        State {
            name: "loading"
            PropertyChanges {
                target: analytics; loading: true; totalCalls: 0; outboundCalls: 0; inboundCalls: 0
                connectedCalls: 0; missedCalls: 0; transferredCalls: 0; totalDurationSec: 0; avgDurationSec: 0
            }
        },
        State {
            name: "failed"
            PropertyChanges {
                target: analytics; error: "Request failed. Please try again."; totalCalls: 0; outboundCalls: 0
                inboundCalls: 0; connectedCalls: 0; missedCalls: 0; transferredCalls: 0; totalDurationSec: 0
                avgDurationSec: 0
            }
        },
        State {
            name: "calls-failed-loading"
            extend: "loading"
            PropertyChanges { target: analytics; callsFailed: true }
        },
        State {
            name: "unread"
            PropertyChanges { target: analytics; callsUnread: 2 }
        },
        State {
            name: "failed-over-figures"
            PropertyChanges { target: analytics; error: "Couldn't reach the server <b>(timeout)</b>" }
        },
        State {
            name: "outcomes-failed"
            PropertyChanges { target: analytics; outcomesFailed: true }
        },
        State {
            name: "outcomes-failed-none-held"
            PropertyChanges { target: analytics; outcomesFailed: true; transferredCalls: 0 }
        },
        State {
            name: "capped"
            PropertyChanges {
                target: analytics; truncated: true; totalCalls: 2000; outboundCalls: 1450; inboundCalls: 550
                connectedCalls: 1610; missedCalls: 390; transferredCalls: 212; range: "month"
            }
        }
    ]
}

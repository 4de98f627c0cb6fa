// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// The incoming-call sheet over a stand-in page: the queue of waiting calls, one call with its
// ring (it beats a few times, then rests), masked numbers, calls whose details could not be
// read, and a queue long enough to scroll.
Item {
    id: root

    property var shotWidths: [1200, 760, 360]

    // The sheet's clock is pinned so the waits read the same on every run.
    readonly property double pinnedNow: 1700000000000
    readonly property var threeCalls: [
        { "callId": "c1", "number": "9876543210", "name": "Ravi Kumar", "queuedAt": root.pinnedNow - 74000 },
        { "callId": "c2", "number": "919812345678", "name": "", "queuedAt": root.pinnedNow - 31000 },
        { "callId": "c3", "number": "Incoming call", "name": "Incoming call", "queuedAt": root.pinnedNow - 4000 }
    ]
    readonly property var manyCalls: {
        const out = []
        for (let i = 0; i < 9; ++i)
            out.push({ "callId": "m" + i, "number": "98450000" + (10 + i), "name": i % 2 ? "Caller " + i : "" })
        return out
    }

    implicitWidth: 1200
    implicitHeight: 640

    Component.onCompleted: {
        dialerPerms.masked = false
        incoming.incomingCalls = root.threeCalls
    }

    // The page beneath, so the sheet's cover shows.
    Rectangle {
        anchors.fill: parent
        color: Theme.bg
        Text {
            x: 24
            y: 24
            text: "Dialer"
            textFormat: Text.PlainText
            color: Theme.text
            font.family: Theme.fontUi
            font.pixelSize: 22
        }
    }

    IncomingOverlay {
        id: overlay
        fixedNow: root.pinnedNow
    }

    states: [
        State {
            name: "one-call"
            PropertyChanges { target: incoming; incomingCalls: [root.threeCalls[0]] }
        },
        State {
            name: "one-call-masked"
            PropertyChanges { target: incoming; incomingCalls: [root.threeCalls[0]] }
            PropertyChanges { target: dialerPerms; masked: true }
        },
        State {
            name: "details-unread"
            PropertyChanges {
                target: incoming
                incomingCalls: [{ "callId": "u", "number": "9876543210", "name": "", "unread": true },
                                { "callId": "v", "number": "919812345678", "name": "Ravi Kumar", "unread": true,
                                  "queuedAt": root.pinnedNow - 12000 }]
            }
        },
        State {
            name: "one-call-unread"
            PropertyChanges {
                target: incoming
                incomingCalls: [{ "callId": "u", "number": "9876543210", "name": "", "unread": true }]
            }
        },
        State {
            name: "long-name"
            PropertyChanges {
                target: incoming
                incomingCalls: [{ "callId": "l", "number": "+4915112345678901234",
                                  "name": "Bartholomew Alexander Konstantinopoulos-Vandenberghe of Example Holdings" }]
            }
        },
        State {
            name: "queue-masked"
            PropertyChanges { target: dialerPerms; masked: true }
        },
        State {
            name: "long-queue"
            PropertyChanges { target: incoming; incomingCalls: root.manyCalls }
        }
    ]
}

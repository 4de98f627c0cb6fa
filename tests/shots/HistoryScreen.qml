// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// The call history page: filled (masked numbers), empty, loading, the incomplete filter, a call
// open (beside the list when wide, instead of it below 760), a failed first page, a list shown
// short (the backend's calls failed, this computer's are listed) with its Retry focused, and calls
// whose data is not saved yet or was refused, and a name written right to left. Calls without a
// duration (missed, not answered) show none under their status.
Item {
    id: root

    property var shotWidths: [1100, 760, 759, 360]
    property var animatedStates: ["loading"]
    readonly property var sample: [
        { "id": "c1", "number": "+919812345678", "prospectName": "Ravi Kumar", "outbound": true,
          "status": "completed", "createdAt": "2024-05-02T09:05:00", "agentName": "All Agents",
          "duration": 75, "billDuration": 80 },
        { "id": "c2", "number": "+919800011122", "outbound": false, "status": "missed",
          "createdAt": "2024-05-02T08:40:00", "duration": 0 },
        { "id": "c3", "number": "+442079460003", "prospectName": "Alexandra Montgomery-Fitzgerald of Northwind Traders",
          "outbound": true, "status": "no-answer", "createdAt": "2024-05-01T17:30:00",
          "agentName": "Priya Raghunathan-Subramaniam", "duration": 0 },
        { "id": "c4", "number": "", "outbound": false, "status": "customer-disconnected",
          "createdAt": "2024-04-30T11:00:00", "duration": 3725 },
        { "id": "c5", "number": "9812300456", "prospectName": "Lead 9812300456", "outbound": false,
          "status": "busy", "createdAt": "2024-04-20T11:00:00", "duration": 12 },
        { "id": "c6", "number": "+917097318539", "prospectName": "محمد العلي", "outbound": true,
          "status": "completed", "createdAt": "2024-04-19T10:00:00", "agentName": "Asha", "duration": 95 }
    ]

    implicitWidth: 1100
    implicitHeight: 560

    function find(item, name) {
        if (item.objectName === name)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const hit = root.find(item.children[i], name)
            if (hit)
                return hit
        }
        return null
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.bg
    }

    Component.onCompleted: {
        dialerPerms.masked = true
        history.calls = root.sample
    }

    HistoryScreen {
        id: page
        anchors.fill: parent
    }

    states: [
        State { name: "unmasked"; PropertyChanges { target: dialerPerms; masked: false } },
        State { name: "empty"; PropertyChanges { target: history; calls: [] } },
        State { name: "loading"; PropertyChanges { target: history; calls: []; loadingCalls: true } },
        State { name: "filtered"; PropertyChanges { target: page; filter: "incomplete" } },
        State {
            name: "filtered-more"
            PropertyChanges { target: history; calls: [root.sample[0]]; hasMore: true }
            PropertyChanges { target: page; filter: "incomplete" }
        },
        State {
            name: "detail"
            PropertyChanges {
                target: history; openCallId: "c1"; currentCall: root.sample[0]
                messages: [
                    { "agent": true, "content": "Good morning, this is Asha from Orvix Finance." },
                    { "agent": false, "content": "Haan, boliye. I got your message about the renewal." }
                ]
                callSummary: "Customer agreed to renew; wants the new rate in writing."
            }
            PropertyChanges { target: page; detailOpen: true }
        },
        State {
            name: "error"
            PropertyChanges { target: history; calls: []; callsError: "Request failed. Please try again." }
        },
        State {
            name: "short"
            PropertyChanges {
                target: history; calls: root.sample.slice(0, 2)
                callsError: "Error transferring http://127.0.0.1/orvix/v1/graphql - server replied: Internal Server Error"
            }
            StateChangeScript { script: root.find(page, "shortListRetry").forceActiveFocus(Qt.TabFocusReason) }
        },
        State {
            name: "unread"
            PropertyChanges { target: history; callsUnread: 2 }
        },
        State {
            name: "not-saved"
            PropertyChanges {
                target: call
                unsavedCalls: ({ "c1": { "waiting": true }, "c3": { "waiting": false, "error": "call not found" } })
            }
            PropertyChanges { target: history; openCallId: "c1"; currentCall: root.sample[0] }
            PropertyChanges { target: page; detailOpen: true }
        },
        State {
            name: "save-refused"
            PropertyChanges {
                target: call
                unsavedCalls: ({ "c3": { "waiting": false, "error": "permission denied: the token does not act for account 9b2e7c40-5a1d-4f3e-8c6b-2d7a1e0f4c93" } })
            }
            PropertyChanges { target: history; openCallId: "c3"; currentCall: root.sample[2] }
            PropertyChanges { target: page; detailOpen: true }
        },
        State {
            name: "record-superseded"
            PropertyChanges { target: call; unsavedCalls: ({ "c1": { "waiting": false, "superseded": true } }) }
            PropertyChanges { target: history; openCallId: "c1"; currentCall: root.sample[0] }
            PropertyChanges { target: page; detailOpen: true }
        }
    ]
}

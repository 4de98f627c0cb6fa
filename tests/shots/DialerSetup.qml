// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// The dialer's call setup column: calling numbers loading, empty, failed, filled and masked; manual and
// agent mode; noise cancellation on, off, locked and locked because the account's switches could
// not be read; the layouts' spacing, statistics only wide.
Item {
    id: root

    property var shotWidths: [280, 360, 420]

    implicitWidth: 360
    implicitHeight: column.implicitHeight + 24

    Item {
        id: screen
        property int mode: 1
        property bool stacked: mode >= 2
        property string tokenId: "t2"
        property string agentMode: "manual"
        property string agentId: ""
        property string agentName: "All Agents"
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.bg
    }

    Component.onCompleted: {
        store._recentTokenIds = ["t2", "t1"]
        dialer.tokens = [
            { "id": "t1", "name": "Sales (+91 98765 00001)" },
            { "id": "t2", "name": "+919876500002" },
            { "id": "t3", "name": "London desk (+44 20 7946 0003)" }
        ]
        dialer.agents = [
            { "id": "a1", "name": "Asha — collections follow-up with a long name", "scoreLabel": "Good", "score": 1 },
            { "id": "a2", "name": "Ravi" }
        ]
        availability.noiseCancellationEnabled = true
        call.noiseCancellationAllowed = true
        call.noiseCancellation = true
        call.noiseCancellationActive = true
        column.tokenPicker.refreshRecents()
    }

    CallSetupColumn {
        id: column
        x: 12
        y: 12
        width: root.width - 24
        screen: screen
    }

    states: [
        State { name: "tokensLoading"; PropertyChanges { target: dialer; loadingTokens: true } },
        State {
            name: "tokensEmpty"
            PropertyChanges { target: dialer; tokens: [] }
            PropertyChanges { target: screen; tokenId: "" }
        },
        State {
            name: "tokensFailed"
            PropertyChanges { target: dialer; tokens: []; tokensError: "Connection closed" }
            PropertyChanges { target: screen; tokenId: "" }
        },
        State { name: "masked"; PropertyChanges { target: dialerPerms; masked: true } },
        State {
            name: "agent"
            PropertyChanges { target: screen; agentMode: "agent"; agentId: "a1"; agentName: "Asha — collections follow-up with a long name" }
        },
        State { name: "agentNone"; PropertyChanges { target: screen; agentMode: "agent" } },
        State {
            name: "agentsFailed"
            PropertyChanges { target: screen; agentMode: "agent" }
            PropertyChanges { target: dialer; agents: []; agentsError: "The server did not answer in time." }
        },
        State { name: "agentsLoading"; PropertyChanges { target: screen; agentMode: "agent" } PropertyChanges { target: dialer; loadingAgents: true } },
        State { name: "noiseOff"; PropertyChanges { target: call; noiseCancellation: false; noiseCancellationActive: false } },
        State {
            name: "noiseLocked"
            PropertyChanges { target: availability; noiseCancellationEnabled: false }
            PropertyChanges { target: call; noiseCancellationAllowed: false; noiseCancellationActive: false }
        },
        State {
            name: "noiseNotRead"
            extend: "noiseLocked"
            PropertyChanges { target: availability; featuresFailed: true }
        },
        State { name: "mode0"; PropertyChanges { target: screen; mode: 0 } },
        State { name: "mode2"; PropertyChanges { target: screen; mode: 2 } },
        State { name: "mode3"; PropertyChanges { target: screen; mode: 3 } }
    ]
}

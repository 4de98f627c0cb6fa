// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// The Live Copilot card: before the feature check, enabled with an agent ready, not enabled, the
// account's switches not read, a long agent name, and hidden in the compact layout; as wide as the dial-pad column gives it
// (560), at the 800 x 600 window's 364 (the pill under the title, nothing cut) and narrower. The
// sweep and the typed tip play when it shows, then rest.
Item {
    id: root

    property var shotWidths: [560, 388, 300]

    implicitWidth: 560
    implicitHeight: Math.max(card.implicitHeight, 40) + 24

    Rectangle {
        anchors.fill: parent
        color: Theme.bg
    }

    // Stands in for the dialer screen.
    Item {
        id: fakeScreen
        property int mode: 0
        property string agentMode: "manual"
        property string agentId: ""
        property string agentName: "All Agents"
    }

    Component.onCompleted: {
        availability.copilotChecked = true
        availability.copilotEnabled = true
    }

    CopilotCard {
        id: card
        x: 12
        y: 12
        width: root.width - 24
        screen: fakeScreen
    }

    states: [
        State { name: "upcoming"; PropertyChanges { target: availability; copilotChecked: false } },
        State {
            name: "ready"
            PropertyChanges { target: fakeScreen; agentMode: "agent"; agentId: "a1"; agentName: "Priya" }
        },
        State {
            name: "long-name"
            PropertyChanges {
                target: fakeScreen; agentMode: "agent"; agentId: "a2"
                agentName: "Collections follow-up agent for overdue accounts in the northern region"
            }
        },
        State { name: "not-enabled"; PropertyChanges { target: availability; copilotEnabled: false } },
        State {
            name: "not-read"
            PropertyChanges { target: availability; copilotEnabled: false; featuresFailed: true }
        },
        State { name: "compact-hidden"; PropertyChanges { target: fakeScreen; mode: 2 } }
    ]
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// The AI agent picker closed, loading, and open: recent run with its divider, grades and
// suggestions, a search without divider, only "All Agents", a long list that scrolls.
Item {
    id: root

    property string agentId: "a2"
    property string agentName: "Renewals"
    property bool popupRoom: false
    property var shotWidths: [280, 420]
    readonly property var agents: [
        { id: "a1", name: "Sales Desk", purpose: "Outbound sales", lastUsedAt: 300, score: 3, scoreLabel: "Best", scoreWhy: "Books meetings on most calls", suggestionReady: true },
        { id: "a2", name: "Renewals", purpose: "Contract renewals", lastUsedAt: 200, score: 1, scoreLabel: "Good" },
        { id: "a3", name: "INSIDE SALES with an exceptionally long agent name", purpose: "Qualifies inbound leads", lastUsedAt: 0, score: 2, scoreLabel: "Better" },
        { id: "a4", name: "Support Bot", purpose: "", lastUsedAt: 0, suggestionReady: true },
        { id: "a5", name: "Collections", purpose: "Payment reminders", lastUsedAt: 0, score: 0, scoreLabel: "Not set up" },
        { id: "a6", name: "Survey", purpose: "Post-call surveys", lastUsedAt: 0 }
    ]

    implicitWidth: 420
    implicitHeight: (popupRoom ? 340 : 0) + picker.implicitHeight + 16

    Rectangle {
        anchors.fill: parent
        color: Theme.bg
    }

    Component.onCompleted: dialer.agents = agents

    AgentPicker {
        id: picker
        x: 8
        y: 8
        width: root.width - 16
        agentId: root.agentId
        agentName: root.agentName
        onAgentSelected: (id, name) => { root.agentId = id; root.agentName = name }
    }

    states: [
        State { name: "loading"; PropertyChanges { target: dialer; loadingAgents: true } },
        State { name: "all-agents"; PropertyChanges { target: root; agentId: ""; agentName: "All Agents" } },
        State {
            name: "open"
            PropertyChanges { target: root; popupRoom: true }
            PropertyChanges { target: picker.popup; visible: true }
        },
        State {
            name: "open-few"
            PropertyChanges { target: root; popupRoom: true }
            PropertyChanges { target: dialer; agents: root.agents.slice(0, 3) }
            PropertyChanges { target: picker.popup; visible: true }
        },
        State {
            name: "open-none"
            PropertyChanges { target: root; popupRoom: true; agentId: "" }
            PropertyChanges { target: dialer; agents: [] }
            PropertyChanges { target: picker.popup; visible: true }
        }
    ]
}

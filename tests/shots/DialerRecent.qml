// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer
import "../../qml/kit/Initials.js" as Initials

// The recent-calls column: filled, missed tab, masked, loading, empty, failed, and shown short (the
// backend's calls failed, this computer's are listed). At 320 it is the
// wide layout's column; at 440 the compact pane; at 360 the tiny pane (short rows, no times).
Item {
    id: root

    property var shotWidths: [320, 440, 360]
    property var animatedStates: ["loading", "refreshing"]
    readonly property var sample: [
        { "id": "c1", "number": "+919812345678", "displayLabel": "Ravi Kumar", "prospectName": "Ravi Kumar",
          "outbound": true, "status": "completed", "createdAt": "2024-05-02T09:05:00" },
        { "id": "c2", "number": "+919800011122", "displayLabel": "+919800011122", "outbound": false,
          "status": "missed", "createdAt": "2024-05-02T08:40:00" },
        { "id": "c3", "number": "+442079460003", "displayLabel": "Alexandra Montgomery-Fitzgerald of Northwind Traders",
          "prospectName": "Alexandra Montgomery-Fitzgerald", "outbound": true, "status": "failed", "createdAt": "2024-05-01T17:30:00" },
        { "id": "c4", "number": "", "displayLabel": "Unknown caller", "outbound": false,
          "status": "no-answer", "createdAt": "2024-04-30T11:00:00" },
        { "id": "c5", "number": "9812300456", "displayLabel": "Lead 9812300456", "outbound": false,
          "status": "completed", "createdAt": "2024-04-20T11:00:00" }
    ]

    implicitWidth: 320
    implicitHeight: 460

    Rectangle {
        anchors.fill: parent
        color: Theme.bg
    }

    // Stands in for the dialer screen.
    Item {
        id: fakeScreen
        property string tab: "recent"
        property string pane: "recent"
        readonly property int mode: root.width >= 420 ? 2 : root.width > 340 ? 3 : 0
        readonly property bool stacked: mode >= 2
        readonly property int rowH: mode >= 3 ? 44 : 58
        readonly property var missedCalls: (history.calls || []).filter(
            c => c.outbound !== true && c.status !== "completed" && c.status !== "in-progress")
        readonly property int missedCount: missedCalls.length
        property Item numberField: null

        function initials(name, number) { return Initials.avatar(name, number) || "?" }
        function fmtWhen(iso) { return iso ? Qt.formatTime(new Date(iso), "h:mm AP") : "" }
    }

    Component.onCompleted: history.calls = root.sample

    RecentCallsPanel {
        id: panel
        x: 12
        y: 12
        width: root.width - 24
        height: root.height - 24
        screen: fakeScreen
    }

    states: [
        State { name: "missed"; PropertyChanges { target: fakeScreen; tab: "missed" } },
        State { name: "masked"; PropertyChanges { target: dialerPerms; masked: true } },
        State { name: "loading"; PropertyChanges { target: history; calls: []; loadingCalls: true } },
        State { name: "refreshing"; PropertyChanges { target: history; loadingCalls: true } },
        State { name: "empty"; PropertyChanges { target: history; calls: [] } },
        State { name: "missed-empty"; PropertyChanges { target: history; calls: [root.sample[0]] } PropertyChanges { target: fakeScreen; tab: "missed" } },
        State {
            name: "error"
            PropertyChanges { target: history; calls: []; callsError: "Request failed. Please try again." }
        },
        // One number in every shape it is stored in, names found by a look-up, and names in
        // right-to-left scripts beside their avatars.
        State {
            name: "shapes-and-names"
            PropertyChanges {
                target: history
                calls: [
                    { "id": "s1", "number": "+919876543210", "displayLabel": "+919876543210", "prospectName": "Asha Rao",
                      "outbound": true, "status": "completed", "createdAt": "2024-05-02T09:05:00" },
                    { "id": "s2", "number": "919876543210", "outbound": true, "status": "completed", "createdAt": "2024-05-02T09:00:00" },
                    { "id": "s3", "number": "9876543210", "outbound": false, "status": "missed", "createdAt": "2024-05-02T08:55:00" },
                    { "id": "s4", "number": "+91 98765 43210", "displayLabel": "+91 98765 43210", "outbound": true,
                      "status": "completed", "createdAt": "2024-05-02T08:50:00" },
                    { "id": "s5", "number": "+917097318539", "prospectName": "محمد العلي", "outbound": true,
                      "status": "completed", "createdAt": "2024-05-02T08:45:00" },
                    { "id": "s6", "number": "+972501234567", "displayLabel": "דוד לוי", "outbound": false,
                      "status": "completed", "createdAt": "2024-05-02T08:40:00" }
                ]
            }
        },
        State {
            name: "short"
            PropertyChanges {
                target: history; calls: root.sample.slice(0, 2)
                callsError: "Error transferring http://127.0.0.1/orvix/v1/graphql - server replied: Internal Server Error"
            }
        }
    ]
}

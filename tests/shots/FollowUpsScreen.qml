// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// The follow-ups page at a fixed "now" (Thursday 5 March 2026, 2 PM): every group filled,
// masked numbers, a call up (Call disabled), the first load, nothing open, a failed first load,
// a failed reload over the rows, rows that could not be read, and a "Mark done" the server did not
// accept, back on its row.
Item {
    id: root

    property var shotWidths: [900, 360]

    function iso(d, h, mi) { return new Date(2026, 2, d, h, mi).toISOString() }

    readonly property var sample: [
        { "id": "f1", "text": "Call back with the revised EMI schedule", "due_at": root.iso(4, 11, 20),
          "phone": "+919812345678" },
        { "id": "f2", "text": "Send the brochure link on WhatsApp", "due_at": root.iso(5, 13, 5),
          "phone": "9876543210" },
        { "id": "f3", "text": "Confirm the site visit for Saturday morning with both co-applicants present",
          "due_at": root.iso(5, 17, 30), "phone": "+14155550123" },
        { "id": "f4", "text": "Follow up on the KYC documents", "due_at": root.iso(9, 10, 0), "phone": "+442079460003" },
        { "id": "f5", "text": "Share the <b>renewal</b> quote", "due_at": null, "phone": "" }
    ]

    implicitWidth: 900
    implicitHeight: 820

    Component.onCompleted: {
        dialer.followUpsState = "ok"
        dialer.followUps = root.sample
    }

    FollowUpsScreen {
        anchors.fill: parent
        pinnedNow: new Date(2026, 2, 5, 14, 0)
    }

    states: [
        State { name: "masked"; PropertyChanges { target: dialerPerms; masked: true } },
        State { name: "in-call"; PropertyChanges { target: call; state: "ringing" } },
        State { name: "loading"; PropertyChanges { target: dialer; followUpsState: "loading"; followUps: [] } },
        State { name: "empty"; PropertyChanges { target: dialer; followUpsState: "ok"; followUps: [] } },
        State { name: "failed"; PropertyChanges { target: dialer; followUpsState: "error"; followUps: [] } },
        State { name: "failed-reload"; PropertyChanges { target: dialer; followUpsState: "error" } },
        State { name: "unread"; PropertyChanges { target: dialer; followUpsUnread: 2 } },
        State {
            name: "done-refused"
            PropertyChanges {
                target: dialer
                followUps: [Object.assign({ "error": "Couldn't mark this done — the server did not accept it." }, root.sample[1])]
                    .concat(root.sample.slice(0, 1), root.sample.slice(2))
            }
        }
    ]
}

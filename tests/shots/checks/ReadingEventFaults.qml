// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer
import "../window/ServiceSamples.js" as Samples

// The reading check's run through every event, on its own fixture: in each state the samples
// (ReadingEventSamples.qml) show one text that only an event brings and a screen reader cannot
// read (or none), beside the look-alikes. `expectedEventReadingFaults` names, per state, what the
// run must report, and it must report nothing else.
Item {
    id: page

    readonly property var changeSamples: Samples.all()
    readonly property var expectedEventReadingFaults: ({
        "default": [],
        "service": ["analytics.error is set: unread text \"The server's answer was incomplete. Please try again.\": ReadingEventSamples.qml › errorText"],
        "listed": ["a merge fails: unread text \"Could not merge the calls\": ReadingEventSamples.qml › toastText"],
        "drawn": [" waiting\": ReadingEventSamples.qml › drawnCount"]
    })
    // What the page itself raises beyond a change of one service member.
    readonly property var pointerEvents: [
        { name: "a merge fails", on: () => { samples.toast = "Could not merge the calls" },
          after: () => { samples.toast = "" } }
    ]

    implicitWidth: samples.implicitWidth
    implicitHeight: samples.implicitHeight

    ReadingEventSamples {
        id: samples
        width: page.width
    }

    states: [
        State { name: "service"; PropertyChanges { target: samples; fault: "service" } },
        State { name: "listed"; PropertyChanges { target: samples; fault: "listed" } },
        State { name: "drawn"; PropertyChanges { target: samples; fault: "drawn" } }
    ]
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Layouts
import OrvixDialer

// The end of a call: the banner for each way a call ends, the summary card while it is written
// and once it is, the wrap-up bar counting and held, the disposition card, and the call's data
// not saved yet or refused.
Item {
    id: page

    property var shotWidths: [320, 640]

    implicitWidth: 640
    implicitHeight: col.implicitHeight + 24

    // Stands in for the in-call screen.
    Item {
        id: fakeView
        height: 800
        function fmt(sec) {
            const m = Math.floor(sec / 60)
            const s = sec % 60
            return (m < 10 ? "0" : "") + m + ":" + (s < 10 ? "0" : "") + s
        }
        function focusDataEntry() {}
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.bg
    }

    ColumnLayout {
        id: col
        x: 12
        y: 12
        width: page.width - 24
        spacing: 12

        CallEndedBanner {
            Layout.fillWidth: true
            view: fakeView
        }
        CallSummaryCard {
            Layout.fillWidth: true
            view: fakeView
        }
        DispositionCard {
            Layout.fillWidth: true
        }
        WrapupSaveNote {}
        WrapupBar {
            view: fakeView
        }
    }

    Component.onCompleted: {
        call.endReason = "Completed"
        call.durationSec = 754
        call.wrapupRemaining = 18
        call.state = "completed"
    }

    states: [
        State {
            name: "customer-disconnected"
            PropertyChanges { target: call; endReason: "Customer disconnected"; durationSec: 65 }
        },
        State {
            name: "connection-lost"
            PropertyChanges { target: call; endReason: "Call ended — connection lost"; durationSec: 65 }
        },
        State {
            name: "audio-failed"
            PropertyChanges { target: call; endReason: "Audio could not connect"; durationSec: 0 }
        },
        State {
            name: "failed"
            PropertyChanges { target: call; endReason: "Call failed"; durationSec: 0 }
        },
        State {
            name: "rejected"
            PropertyChanges { target: call; endReason: "Rejected"; durationSec: 0 }
        },
        State {
            name: "no-answer"
            PropertyChanges { target: call; endReason: "No answer"; durationSec: 0 }
        },
        State {
            name: "busy"
            PropertyChanges { target: call; endReason: "Busy"; durationSec: 0 }
        },
        State {
            name: "cancelled"
            PropertyChanges { target: call; endReason: "Cancelled"; durationSec: 0 }
        },
        State {
            name: "answered-elsewhere"
            PropertyChanges { target: call; endReason: "Answered elsewhere"; durationSec: 0 }
        },
        State {
            name: "summary-loading"
            PropertyChanges { target: call; summaryLoading: true; wrapupRemaining: 1 }
            PropertyChanges {
                target: call.assist
                enabled: true
                totalItems: 6
                coveredCount: 4
                stages: [{ "items": [{ "label": "Recording consent", "mandatory": true, "covered": false }] }]
            }
        },
        State {
            name: "summary-written"
            PropertyChanges {
                target: call
                callSummary: "Asha wants the annual plan for a team of twelve and asked whether onboarding is included. <b>Her manager</b> signs off on Fridays; call back next Monday after 11 am on 98765 43210."
            }
            PropertyChanges {
                target: call.assist
                enabled: true
                totalItems: 6
                coveredCount: 4
                stages: [{ "items": [{ "label": "Recording consent", "mandatory": true, "covered": false },
                                     { "label": "Confirm the budget", "mandatory": true, "covered": false }] }]
            }
        },
        State {
            name: "wrapup-held"
            PropertyChanges { target: call; wrapupHeld: true; wrapupRemaining: 9 }
        },
        State {
            name: "no-countdown"
            PropertyChanges { target: call; wrapupRemaining: 0 }
        },
        State {
            name: "not-saved-yet"
            PropertyChanges { target: call; notSavedYet: true; wrapupHeld: true }
        },
        State {
            name: "save-refused"
            PropertyChanges { target: call; saveError: "call not found"; wrapupHeld: true }
        },
        State {
            name: "record-superseded"
            PropertyChanges { target: call; recordSuperseded: true; wrapupHeld: true }
        }
    ]
}

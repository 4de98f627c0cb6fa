// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// The add-to-call dialog, empty, with a number typed, with zeros no number starts with, with one
// too short to be a number and with no number in it, and the conference toast confirming an added party, and with a short
// failure and a long one whose reply body stays in the log.
Item {
    id: page

    property var shotWidths: [360, 720]

    implicitWidth: 720
    implicitHeight: 360

    Rectangle {
        anchors.fill: parent
        color: Theme.bg
    }
    Text {
        x: 16
        y: 16
        width: page.width - 32
        wrapMode: Text.Wrap
        text: "The in-call screen lies beneath; the dialog dims it and the toast places itself clear of its controls."
        color: Theme.textFaint
        font.family: Theme.fontUi
        font.pixelSize: 11
    }

    MergeDialog {
        id: merge
    }

    ConferenceToast {
        id: toast
    }

    states: [
        State {
            name: "dialog"
            PropertyChanges { target: merge.popup; visible: true }
        },
        State {
            name: "dialog-typed"
            PropertyChanges { target: merge.numberField; text: "+91 98765 43210" }
            PropertyChanges { target: merge.popup; visible: true }
        },
        State {
            name: "dialog-refused"
            PropertyChanges { target: merge.numberField; text: "000 98123 45678" }
            PropertyChanges { target: merge.refusal; shown: true }
            PropertyChanges { target: merge.popup; visible: true }
        },
        State {
            name: "dialog-short"
            PropertyChanges { target: merge.numberField; text: "12" }
            PropertyChanges { target: merge.refusal; shown: true }
            PropertyChanges { target: merge.popup; visible: true }
        },
        State {
            name: "dialog-no-number"
            PropertyChanges { target: merge.numberField; text: "call me back" }
            PropertyChanges { target: merge.refusal; shown: true }
            PropertyChanges { target: merge.popup; visible: true }
        },
        State {
            name: "toast-accepted"
            PropertyChanges { target: toast; message: "Dialling them into the call"; confirming: true }
        },
        State {
            name: "toast-hold"
            PropertyChanges { target: toast; message: "Hold isn’t available on this call" }
        },
        State {
            name: "toast-long"
            PropertyChanges {
                target: toast
                message: "Error transferring http://127.0.0.1/api/calls/merge - server replied: Unprocessable Entity; the destination is on the account's do-not-call list [HTTP 422: {\"error\":\"dnc\",\"trace\":\"<b>abc</b>\"}]"
            }
        },
        State {
            name: "toast-markup"
            PropertyChanges { target: toast; message: "<b>Busy</b> <img src=\"http://127.0.0.1:9/x.png\">" }
        }
    ]
}

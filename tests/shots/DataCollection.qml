// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// The data board: no fields, fields on their way, the work list, values heard by call assist,
// all captured, saving, not saved, numbers masked, the agent's fields or the customer's record
// that could not be read, before and after Try again, and two changes waiting for a resting
// pointer, said by the cue in the header (a badge on its icon where the header has no room).
Item {
    id: page

    property var shotWidths: [250, 320, 480]

    readonly property var open: [
        { "key": "interested", "type": "boolean", "description": "Is the customer interested?", "value": "" },
        { "key": "plan", "type": "string", "description": "Which plan (Monthly / Annual)", "value": "" },
        { "key": "rating", "type": "integer", "description": "Call quality out of 5", "value": "" },
        { "key": "callback_date", "type": "string", "description": "", "value": "" },
        { "key": "budget_amount", "type": "number", "description": "", "value": "" },
        { "key": "notes", "type": "string", "description": "", "value": "", "custom": true }
    ]
    readonly property var heard: [
        { "key": "customer_name", "type": "string", "value": "Asha <b>Kulkarni</b>", "auto": true },
        { "key": "alt_phone", "type": "string", "value": "9.1E+11", "auto": true }
    ]
    readonly property var done: [
        { "key": "interested", "type": "boolean", "value": "true" },
        { "key": "plan", "type": "string", "value": "Annual" },
        { "key": "rating", "type": "integer", "value": "4" },
        { "key": "callback_date", "type": "string", "value": "2026-12-15" },
        { "key": "budget_amount", "type": "number", "value": "250000" },
        { "key": "notes", "type": "string", "value": "Prefers a call after 6 pm,\nnot on weekends. Wants the annual plan brochure." },
        { "key": "mobile", "type": "string", "value": "98123 45678" }
    ]

    implicitWidth: 480
    implicitHeight: 640

    Rectangle {
        anchors.fill: parent
        color: Theme.bg
    }

    DataCollectionPanel {
        id: panel
        anchors.fill: parent
        anchors.margins: 8
    }

    Component.onCompleted: {
        call.state = "in-progress"
        call.prospectPhone = "+91 98765 43210"
        call.dataFields = page.open
    }

    states: [
        State {
            name: "empty"
            PropertyChanges { target: call; dataFields: [] }
        },
        State {
            name: "loading"
            PropertyChanges { target: call; state: "connecting"; dataFields: []; dataFieldsReading: true }
        },
        State {
            name: "confirm"
            PropertyChanges { target: call; dataFields: page.heard.concat(page.open.slice(2)) }
        },
        State {
            name: "filled"
            PropertyChanges { target: call; dataFields: page.open.slice(0, 2).concat(page.done.slice(2)) }
        },
        State {
            name: "all-done"
            PropertyChanges { target: call; dataFields: page.done; dataSaved: true }
        },
        State {
            name: "saving"
            PropertyChanges { target: call; dataFields: page.done; dataSaving: true }
        },
        State {
            name: "save-error"
            PropertyChanges { target: call; dataFields: page.done }
            PropertyChanges { target: panel; saveFailed: true }
        },
        State {
            name: "masked"
            PropertyChanges { target: dialerPerms; masked: true }
            PropertyChanges { target: call; dataFields: page.heard.concat(page.done.slice(5)) }
        },
        State {
            name: "fields-not-read"
            PropertyChanges { target: call; dataFields: []; dataFieldsError: "The server's reply has no \"orvix_agent_by_pk\"." }
        },
        // Try again pressed: the failure stands, the button says the read is on its way.
        State {
            name: "fields-not-read-retrying"
            extend: "fields-not-read"
            PropertyChanges { target: call; dataFieldsReading: true }
        },
        State {
            name: "record-not-read"
            PropertyChanges { target: call; prospectError: "The server's reply has no \"orvix_prospects\"." }
        },
        State {
            name: "record-not-read-retrying"
            extend: "record-not-read"
            PropertyChanges { target: call; prospectRetrying: true }
        },
        State {
            name: "heard-waiting"
            // Two changes wait for a resting pointer, as the host tells of those beside the board.
            PropertyChanges { target: panel; alsoWaiting: 2 }
        }
    ]
}

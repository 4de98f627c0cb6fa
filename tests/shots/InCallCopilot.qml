// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// The Live Copilot board (copilot accounts) and the suggestion strip (every other account):
// the board before the answer, waiting while live, streaming, and with earlier lines; the strip
// streaming with no text yet, with a line, streaming a line, and with a line too long for it.
Item {
    id: page

    property var shotWidths: [360, 720]
    property var animatedStates: ["board-streaming", "strip-pending", "strip-streaming"]

    implicitWidth: 360
    implicitHeight: 24 + (board.visible ? 420 : 0) + (strip.visible ? strip.implicitHeight : 0)

    // Stands in for the in-call screen: its flags and the history it keeps.
    Item {
        id: fakeView
        property bool live: false
        property bool calling: true
        property bool wide: false
        property bool assistOn: false
        property bool copilotOn: true
        property QtObject suggestions: emptyHistory
    }
    QtObject {
        id: emptyHistory
        readonly property ListModel model: ListModel {}
    }
    QtObject {
        id: fullHistory
        readonly property ListModel model: ListModel {
            ListElement { line: "Would Thursday morning suit you for the delivery?"; at: "14:31:08" }
            ListElement { line: "I can see the parcel is held at the depot because the flat number is missing."; at: "14:30:41" }
            ListElement { line: "Could you confirm the order number for me?"; at: "14:29:57" }
            ListElement { line: "Thanks for calling, how can I help today?"; at: "9:05:07" }
        }
    }

    Component.onCompleted: {
        call.suggestion = ""
        call.suggestionPending = false
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.bg
    }

    CopilotBoard {
        id: board
        x: 12
        y: 12
        width: page.width - 24
        height: 420
        view: fakeView
    }
    SuggestionStrip {
        id: strip
        x: 12
        y: 12
        width: page.width - 24
        height: implicitHeight
        view: fakeView
    }

    states: [
        State { name: "board-waiting"; PropertyChanges { target: fakeView; live: true } },
        State {
            name: "board-streaming"
            PropertyChanges { target: fakeView; live: true; suggestions: fullHistory }
            PropertyChanges { target: call; suggestion: "Would Thursday morning"; suggestionPending: true }
        },
        State {
            name: "board-history"
            PropertyChanges { target: fakeView; live: true; suggestions: fullHistory }
            PropertyChanges { target: call; suggestion: "Would Thursday morning suit you for the delivery?" }
        },
        State {
            name: "strip-pending"
            PropertyChanges { target: fakeView; live: true; copilotOn: false }
            PropertyChanges { target: call; suggestionPending: true }
        },
        State {
            name: "strip-text"
            PropertyChanges { target: fakeView; live: true; copilotOn: false }
            PropertyChanges { target: call; suggestion: "नमस्ते! Could you confirm the order number for me?" }
        },
        State {
            name: "strip-streaming"
            PropertyChanges { target: fakeView; live: true; copilotOn: false }
            PropertyChanges { target: call; suggestion: "I can see the parcel"; suggestionPending: true }
        },
        State {
            name: "strip-long"
            PropertyChanges { target: fakeView; live: true; copilotOn: false }
            PropertyChanges {
                target: call
                suggestion: "I can see the parcel is held at the depot because the flat number is missing; shall I add it and book a new delivery for tomorrow morning, and send you the tracking link by SMS?"
            }
        }
    ]
}

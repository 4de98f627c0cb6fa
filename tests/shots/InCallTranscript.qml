// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// The live transcript panel in its card: empty before the answer and while live, a few lines,
// long lines that wrap, several scripts (Hindi among them), a line still being recognised and a
// tail on the last line, and a long call scrolled up by the agent.
Item {
    id: page

    property var shotWidths: [340, 720]

    implicitWidth: 340
    implicitHeight: 380

    // Stands in for the in-call screen.
    Item {
        id: fakeView
        property bool live: false
    }

    ListModel { id: emptyRows }
    ListModel {
        id: fewRows
        ListElement { speaker: "Caller"; text: "Hello, who is this?"; agent: false; interim: false; tail: "" }
        ListElement { speaker: "You"; text: "Hi Anil, this is Priya from Orvix about your order."; agent: true; interim: false; tail: "" }
        ListElement { speaker: "Caller"; text: "Oh yes, it has not arrived yet."; agent: false; interim: false; tail: "" }
    }
    ListModel {
        id: longRows
        ListElement { speaker: "Caller"; text: "I ordered it three weeks ago, paid by card, and the tracking page has said \"out for delivery\" since last Tuesday without any change at all."; agent: false; interim: false; tail: "" }
        ListElement { speaker: "You"; text: "I am sorry about that. I can see the parcel is held at the local depot because the address is missing a flat number; shall I add it and book a new delivery for tomorrow morning?"; agent: true; interim: false; tail: "" }
        ListElement { speaker: "Caller"; text: "Ok"; agent: false; interim: false; tail: "" }
        ListElement { speaker: "You"; text: "AVeryLongReferenceNumberWithoutAnyBreaks-ORD-2024-000918273645-INV-77"; agent: true; interim: false; tail: "" }
    }
    ListModel {
        id: scriptRows
        ListElement { speaker: "Caller"; text: "नमस्ते, मेरा ऑर्डर अभी तक नहीं आया है।"; agent: false; interim: false; tail: "" }
        ListElement { speaker: "You"; text: "जी, मैं अभी देखती हूँ। आपका ऑर्डर नंबर क्या है?"; agent: true; interim: false; tail: "" }
        ListElement { speaker: "Caller"; text: "আমার অর্ডার নম্বর ৪৫২১"; agent: false; interim: false; tail: "" }
        ListElement { speaker: "You"; text: "நன்றி, ஒரு நிமிடம்."; agent: true; interim: false; tail: "" }
        ListElement { speaker: "Caller"; text: "<b>Markup</b> stays as typed & so do <i>tags</i>"; agent: false; interim: false; tail: "" }
    }
    ListModel {
        id: interimRows
        ListElement { speaker: "Caller"; text: "Can you send it again?"; agent: false; interim: false; tail: "" }
        ListElement { speaker: "You"; text: "Yes, I will resend it today."; agent: true; interim: false; tail: "I will also email" }
        ListElement { speaker: "Caller"; text: "That would be gre"; agent: false; interim: true; tail: "" }
    }
    ListModel {
        id: callRows
        Component.onCompleted: {
            for (let i = 0; i < 40; ++i)
                callRows.append({ "speaker": i % 2 ? "You" : "Caller", "text": "Line " + (i + 1) + ": about the delivery slot and the invoice",
                                  "agent": i % 2 === 1, "interim": false, "tail": "" })
        }
    }

    Component.onCompleted: call.transcript = emptyRows

    Rectangle {
        anchors.fill: parent
        color: Theme.bg
    }

    Rectangle {
        anchors.fill: parent
        anchors.margins: 12
        radius: Theme.radiusXl
        color: Theme.surfacePanel
        border.width: 1
        border.color: Theme.borderSoft

        TranscriptPanel {
            id: panel
            anchors.fill: parent
            view: fakeView
        }
    }

    states: [
        State { name: "empty-live"; PropertyChanges { target: fakeView; live: true } },
        State {
            name: "few-lines"
            PropertyChanges { target: fakeView; live: true }
            PropertyChanges { target: call; transcript: fewRows }
        },
        State {
            name: "long-lines"
            PropertyChanges { target: fakeView; live: true }
            PropertyChanges { target: call; transcript: longRows }
        },
        State {
            name: "scripts"
            PropertyChanges { target: fakeView; live: true }
            PropertyChanges { target: call; transcript: scriptRows }
        },
        State {
            name: "interim"
            PropertyChanges { target: fakeView; live: true }
            PropertyChanges { target: call; transcript: interimRows }
        },
        State {
            name: "scrolled-up"
            PropertyChanges { target: fakeView; live: true }
            PropertyChanges { target: call; transcript: callRows }
            PropertyChanges { target: panel; following: false }
            StateChangeScript { script: panel.list.positionViewAtIndex(12, ListView.Beginning) }
        }
    ]
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// The call detail column: filled (a long transcript with Hindi), loading, failed, without a
// summary, masked, with the contact expanded, with stored values that need reading (an address
// as JSON, a disposition key) and a right-to-left name, and with no call open. At 360 it is a narrow page's
// detail (back button, short key column); at 560 the facts stack; at 900 they pair.
Item {
    id: root

    property var shotWidths: [360, 560, 900]
    property var animatedStates: ["loading"]

    readonly property var call: ({
        "id": "c1", "status": "no-answer", "phoneFrom": "+919800000001", "phoneTo": "+919812345678",
        "createdAt": "2025-01-05T15:35:00", "duration": 3725, "billDuration": 3700, "hasBilling": true,
        "billing": 12.5, "hangUpSource": "customer", "agentName": "Alexandra Montgomery-Fitzgerald of Northwind Traders"
    })
    readonly property var turns: [
        { "agent": true, "content": "Hello, this is Asha from Northwind. Am I speaking with Mr. Ravi Kumar?" },
        { "agent": false, "content": "हाँ, मैं बोल रहा हूँ।" },
        { "agent": true, "content": "नमस्ते! आपकी EMI की तारीख़ 5 तारीख़ थी, और भुगतान अभी तक नहीं मिला है। क्या आप बता सकते हैं कि भुगतान कब तक हो पाएगा?" },
        { "agent": false, "content": "Ok" },
        { "agent": false, "content": "I lost my job last month and I am waiting for my salary from the new place, which should come in by the twentieth. You can call me back on 9812345678 after that." },
        { "agent": true, "content": "Understood. I will note a promise to pay on the 20th." }
    ]
    readonly property var collected: [
        { "key": "non_payment_reason", "value": "Job loss" },
        { "key": "promise_to_pay_date", "value": "2025-01-20" },
        { "key": "call_back_consent", "value": "true" },
        { "key": "alternate_number", "value": "9812300456" }
    ]
    readonly property var prospect: ({
        "name": "Ravi Kumar", "phone": "+919812345678", "group": "January arrears",
        "data": [
            { "key": "loan_id", "value": "PL-2024-00981" }, { "key": "emi", "value": "12,450" },
            { "key": "branch", "value": "Pune — Kothrud" }, { "key": "tenure", "value": "36" },
            { "key": "office_phone", "value": "02228451234" }
        ]
    })

    implicitWidth: 900
    implicitHeight: 1180

    Rectangle {
        anchors.fill: parent
        color: Theme.bg
    }

    // Stands in for the history page.
    Item {
        id: fakePage
        readonly property bool narrow: root.width < 500
        property bool detailOpen: true
        function statusColor(s) { return s === "completed" ? "#22c55e" : s === "no-answer" ? Theme.red : Theme.textDim }
        function statusLabel(s) { return s ? s[0].toUpperCase() + s.slice(1).replace(/-/g, " ") : "" }
    }

    Component.onCompleted: {
        history.currentCall = root.call
        history.openCallId = "c1"
        history.messages = root.turns
        history.callSummary = "Customer lost his job and expects salary by the 20th; promised to pay the January EMI then. Call back after the 20th."
        history.collectedData = root.collected
        history.prospect = root.prospect
    }

    CallDetailPane {
        id: pane
        objectName: "pane"
        x: 12
        y: 12
        width: root.width - 24
        height: root.height - 24
        page: fakePage
    }

    states: [
        State {
            name: "loading"
            PropertyChanges { target: history; loadingDetail: true; messages: []; callSummary: ""; collectedData: [] }
        },
        State {
            name: "failed"
            PropertyChanges {
                target: history; messages: []; callSummary: ""; collectedData: []
                detailError: "Could not connect to the server. Check your connection."
            }
        },
        State { name: "no-summary"; PropertyChanges { target: history; callSummary: "" } },
        State { name: "items-unread"; PropertyChanges { target: history; detailUnread: 2 } },
        State { name: "masked"; PropertyChanges { target: dialerPerms; masked: true } },
        State {
            name: "contact-expanded"
            PropertyChanges { target: history; messages: [root.turns[0]]; collectedData: [] }
            PropertyChanges { target: pane.contactCard; expanded: true }
        },
        State {
            name: "readable-values"
            PropertyChanges {
                target: history; messages: [root.turns[0]]
                collectedData: [
                    { "key": "address", "value": "{\"line1\":\"12 MG Road\",\"city\":\"Pune\",\"pin\":411001}" },
                    { "key": "consent", "value": "true" },
                    { "key": "disposition", "value": "no_answer" }
                ]
                prospect: ({ "name": "محمد العلي", "phone": "+917097318539", "group": "January arrears",
                             "data": [{ "key": "address", "value": "{\"city\":\"Dubai\",\"area\":\"Deira\"}" }] })
            }
            PropertyChanges { target: dialer; dispositions: [{ "key": "no_answer", "label": "No answer" }] }
        },
        State { name: "nothing-open"; PropertyChanges { target: history; openCallId: ""; currentCall: ({}) } }
    ]
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// The whole in-call screen in each call state, narrow and wide: an account with live
// transcription and Live Copilot by default, a plain account (the simple layout on a wide
// window) in the "simple…" states, a masked agent, the call-assist panel, the queue badge
// under the keyboard, and the customer's record that could not be read. Each state is a
// fresh screen over its own service data, as the shell builds one per call.
Item {
    id: page

    property var shotWidths: [700, 1200]
    // An adding call keeps its glyph turning until it settles.
    property var animatedStates: ["merging"]

    implicitWidth: 1200
    implicitHeight: 860

    readonly property var lines: [
        { "speaker": "You", "text": "Good morning, this is Asha from Orvix Finance. Am I speaking with Priya?", "agent": true },
        { "speaker": "Caller", "text": "Haan, main Priya bol rahi hoon. Kaun?", "agent": false },
        { "speaker": "Caller", "text": "मुझे पिछले महीने का बिल समझ नहीं आया, उसमें दो बार चार्ज लगा है।", "agent": false },
        { "speaker": "You", "text": "मैं अभी आपका खाता देखती हूँ — one moment please.", "agent": true },
        { "speaker": "Caller", "text": "ठीक है, मैं रुकती हूँ", "agent": false, "interim": true }
    ]

    function serve(state) {
        const simple = state.indexOf("simple") === 0
        const ended = ["completed", "customer", "connectionLost", "audioFailed", "noAnswer", "failed", "busy",
                       "wrapupCounting", "wrapupHeld", "simpleEnded", "wrapupBoard", "simpleWrapupBoard"].indexOf(state) >= 0
        const live = ["", "held", "merging", "assist", "masked", "simpleLive", "queueKeyboard", "recordNotRead",
                      "simpleRecordNotRead"].indexOf(state) >= 0
        const recordNotRead = state === "recordNotRead" || state === "simpleRecordNotRead"
        const endStatus = { "completed": ["completed", "Completed"], "customer": ["customer-disconnected", "Customer disconnected"],
                            "connectionLost": ["connection-lost", "Call ended — connection lost"],
                            "audioFailed": ["audio-failed", "Audio could not connect"],
                            "noAnswer": ["no-answer", "No answer"], "failed": ["failed", "Call failed"], "busy": ["busy", "Busy"] }

        availability.liveTranscriptEnabled = !simple
        availability.copilotChecked = true
        availability.copilotEnabled = !simple && state !== "assist"
        dialerPerms.masked = state === "masked"

        call.number = "+919876543210"
        call.agentName = "Renewals coach"
        call.mediaPath = live ? "WebRTC · direct" : ""
        call.durationSec = live || ended ? 187 : 0
        call.othersHeld = state === "held"
        call.merging = state === "merging"
        call.state = state === "connecting" ? "connecting"
            : state === "ringing" || state === "simpleRinging" ? "ringing"
            : state === "error" ? "error"
            : ended ? "completed" : "in-progress"
        const end = endStatus[state] || (ended ? endStatus.completed : null)
        call.backendStatus = end ? end[0] : call.state === "in-progress" ? "in-progress" : ""
        call.endReason = end ? end[1] : ""
        call.assist.received = state === "assist"
        call.assist.enabled = state === "assist" || state === "completed"
        call.summaryLoading = state === "completed"
        call.callSummary = ""
        call.suggestion = simple && call.state !== "ringing" ? "Offer the annual plan: it waives the late fee." : ""
        call.suggestionPending = false
        call.prospectName = simple ? "Priya Sharma" : ""
        call.hasProspect = simple && !recordNotRead
        call.prospectPhone = simple ? "+919876543210" : ""
        call.prospectData = simple ? [{ "key": "city", "value": "Pune" }, { "key": "plan", "value": "Gold" }] : []
        call.prospectError = recordNotRead ? "The server's reply has no \"orvix_prospects\"." : ""
        if (recordNotRead) {
            call.prospectName = ""
            call.prospectData = []
        }
        call.wrapupRemaining = ended ? (state === "wrapupCounting" ? 12 : 20) : 0
        call.wrapupHeld = state === "wrapupHeld"

        // A full board after the call: a long label, every kind of tile, two captured values.
        const board = state === "wrapupBoard" || state === "simpleWrapupBoard"
        call.dataFields = board ? [
            { "key": "customer_full_legal_name_as_written_on_the_policy_document", "type": "string", "description": "", "value": "" },
            { "key": "plan", "type": "string", "description": "Which plan (Monthly / Annual)", "value": "" },
            { "key": "interested", "type": "boolean", "description": "", "value": "" },
            { "key": "rating", "type": "integer", "description": "Call quality out of 5", "value": "" },
            { "key": "callback_date", "type": "string", "description": "", "value": "" },
            { "key": "city", "type": "string", "description": "", "value": "Pune" },
            { "key": "email", "type": "string", "description": "", "value": "priya@example.com" }
        ] : []
        if (state === "simpleWrapupBoard") {
            call.hasProspect = true
            call.prospectName = "Priya Sharma"
            call.prospectData = [{ "key": "city", "value": "Pune" }, { "key": "plan", "value": "Gold" },
                                 { "key": "notes", "value": "Prefers evenings" }]
        }

        call.transcript.clear()
        if (call.state === "in-progress" || ended)
            for (const l of page.lines)
                call.transcript.append({ "speaker": l.speaker, "text": l.text, "agent": l.agent,
                                         "interim": l.interim === true && !ended, "tail": "" })

        incoming.incomingCalls = state === "" || state === "masked" || state === "queueKeyboard"
            ? [{ "callId": "q1", "number": "9123456789", "name": "Meera Iyer" }, { "callId": "q2", "number": "9000011111", "name": "" }]
            : []
        dialer.followUps = []
        dialer.brief = state === "ringing" || state === "connecting" || simple
            ? { "phone": "9876543210", "loading": false,
                "calls": [{ "id": "c0", "at": "2024-03-13T10:00:00", "status": "completed", "disposition": "callback",
                            "summary": "Asked for the renewal quote; call back after the 15th." }] }
            : { "phone": "", "loading": false, "calls": [] }
    }

    function rebuild() {
        host.active = false
        page.serve(page.state)
        host.active = true
        if (page.state === "queueKeyboard")
            page.find(host.item, "queueBadge").forceActiveFocus(Qt.TabFocusReason)
    }
    function find(item, name) {
        if (item.objectName === name && item.visible)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const f = page.find(item.children[i], name)
            if (f)
                return f
        }
        return null
    }

    Component.onCompleted: page.rebuild()
    onStateChanged: page.rebuild()

    Loader {
        id: host
        anchors.fill: parent
        active: false
        sourceComponent: InCallView {}
    }

    states: [
        State { name: "connecting" },
        State { name: "ringing" },
        State { name: "held" },
        State { name: "merging" },
        State { name: "assist" },
        State { name: "masked" },
        State { name: "completed" },
        State { name: "customer" },
        State { name: "connectionLost" },
        State { name: "audioFailed" },
        State { name: "noAnswer" },
        State { name: "failed" },
        State { name: "busy" },
        State { name: "wrapupCounting" },
        State { name: "wrapupHeld" },
        State { name: "error" },
        State { name: "simpleRinging" },
        State { name: "simpleLive" },
        State { name: "simpleEnded" },
        State { name: "wrapupBoard" },
        State { name: "simpleWrapupBoard" },
        State { name: "recordNotRead" },
        State { name: "simpleRecordNotRead" },
        State { name: "queueKeyboard" }
    ]
}

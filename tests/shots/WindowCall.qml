// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer
import "window/WindowData.js" as Data
import "window/ShellEvents.js" as ShellEvents

// The application's real window through a call, at the five window sizes agents use: an inbound
// call ringing, an outbound one ringing, live (transcript, Live Copilot, callers queued), on hold,
// live with call assist (playbook, cards, answers), the same and the Live Copilot call with a
// conference failure toast placed clear of who is on the line and of the controls, live and in
// the wrap-up with the sandbox's sales script played out (its six outcomes), the wrap-up with a
// full board to fill, with an outcome chosen that has sub-dispositions and with one that has
// none, for an account with call assist and for a plain one. The layout check runs on each.
Item {
    id: page

    property var shotSizes: [Qt.size(800, 600), Qt.size(1024, 700), Qt.size(1100, 720), Qt.size(1280, 800),
                             Qt.size(1920, 1080)]
    property alias shotWindow: win
    // Every state comes to rest: the rings, dots and badge beat a few times, then stop.
    property var animatedStates: []

    implicitWidth: 1
    implicitHeight: 1

    // What brings, grows or takes content during the call, for the resting-pointer check: one line
    // each ({name, when(state), before, on, after}); `after` puts the state back.
    readonly property var pointerEvents: ShellEvents.events(() => false, () => win).concat([
        { name: "an unasked answer comes", when: page.withAssist,
          on: () => { call.assist.answers = [Data.autoAnswer()].concat(page.answers) },
          after: () => { call.assist.answers = page.answers } },
        { name: "an asked question is answered", when: page.withAssist,
          before: () => { call.assist.answers = [Data.pendingAnswer()].concat(page.answers) },
          on: () => { call.assist.answers = [Data.answeredAnswer()].concat(page.answers) },
          after: () => { call.assist.answers = page.answers } },
        { name: "an answer goes", when: page.withAssist,
          before: () => { call.assist.answers = [Data.autoAnswer()].concat(page.answers) },
          on: () => { call.assist.answers = page.answers } },
        { name: "an item is covered", when: page.withAssist,
          on: () => { call.assist.stages = Data.covered(page.stages, 1) },
          after: () => { call.assist.stages = page.stages } },
        { name: "the stage in play is covered", when: page.withAssist,
          on: () => { call.assist.stages = Data.covered(page.stages, 99) },
          after: () => { call.assist.stages = page.stages } },
        { name: "a card fires", when: page.withAssist,
          on: () => { call.assist.cards = Data.fired(page.cards); call.assist.cardFired(Data.fired(page.cards)[0].id) },
          after: () => { call.assist.cards = page.cards; page.assistViewsAtRest() } },
        { name: "a field is heard", when: page.withBoard,
          on: () => { call.dataFields = Data.heard(page.fields); call.fieldAutoFilled(Data.heard(page.fields).key) },
          after: () => { call.dataFields = page.fields } },
        { name: "the agent's fields could not be read", when: page.withBoard,
          on: () => { call.dataFieldsError = "The server's answer was incomplete. Please try again." },
          after: () => { call.dataFieldsError = "" } },
        { name: "a transcript line comes", when: page.live,
          on: () => { call.transcript.append({ "speaker": "Caller", "text": "And the second charge, when does that come off?",
                                               "agent": false, "interim": false, "tail": "" }) },
          after: () => { call.transcript.remove(call.transcript.count - 1) } },
        { name: "a caller is queued", when: page.live,
          on: () => { incoming.incomingCalls = page.queued.concat([{ "callId": "q9", "number": "9811122233", "name": "Rohan Das" }]) },
          after: () => { incoming.incomingCalls = page.queued } },
        { name: "a suggestion comes", when: page.live,
          before: () => { call.suggestion = "" },
          on: () => { call.suggestion = "Offer the annual plan: it waives the late fee." },
          after: () => { call.suggestion = page.suggestion } },
        { name: "a coaching nudge comes", when: page.live,
          before: () => { call.nudge.kind = ""; call.nudge.text = "" },
          on: () => { call.nudge.kind = "monologue"; call.nudge.text = "You've talked for a while: ask a question" },
          after: () => { call.nudge.kind = ""; call.nudge.text = "" } },
        { name: "the mic turns quiet", when: page.live,
          before: () => { call.micTooQuiet = false }, on: () => { call.micTooQuiet = true },
          after: () => { call.micTooQuiet = false } },
        { name: "the media path becomes known", when: page.live,
          before: () => { call.mediaPath = "" }, on: () => { call.mediaPath = "WebRTC · direct" } },
        { name: "a conference failure comes", when: (s) => page.live(s) && s !== "assistToast" && s !== "liveToast",
          on: () => { page.raiseToast() },
          after: () => { for (const t of page.findAll(win.contentItem, "mergeError", [])) t.message = "" } },
        { name: "the outcome is suggested", when: page.wrapup,
          before: () => { call.assist.dispositionSuggestion = "" },
          on: () => { call.assist.dispositionSuggestion = "interested" },
          after: () => { call.assist.dispositionSuggestion = page.state === "wrapupSales" ? "interested" : "" } },
        { name: "the outcomes could not be read", when: page.wrapup,
          on: () => { call.outcomesSource = "saved"; call.outcomesUnread = true },
          after: () => { call.outcomesUnread = false; call.outcomesSource = "read" } },
        { name: "the outcomes are read at last", when: page.wrapup,
          before: () => { call.outcomesSource = "saved"; call.outcomesUnread = true },
          on: () => { call.outcomesUnread = false; call.outcomesSource = "read" } },
        { name: "the call summary comes", when: page.wrapup,
          before: () => { call.summaryLoading = true; call.callSummary = "" },
          on: () => { call.summaryLoading = false; call.callSummary = Data.summary() },
          after: () => { call.callSummary = page.summary } }
    ])
    // What the state shows, for the events to put back.
    property var answers: []
    property var stages: []
    property var cards: []
    property var fields: []
    property var queued: []
    property string suggestion: ""
    property string summary: ""
    function withAssist(state) { return state === "assist" || state === "assistSales" || state === "assistToast" }
    function withBoard(state) { return ["assistSales", "wrapupBoard", "simpleWrapupBoard", "wrapupPicked", "wrapupNoDetail",
                                        "wrapupSales"].indexOf(state) >= 0 }
    function live(state) { return ["", "held", "assist", "assistSales", "assistToast", "liveToast", "simpleLive"].indexOf(state) >= 0 }
    function wrapup(state) { return ["wrapupBoard", "simpleWrapupBoard", "wrapupPicked", "wrapupNoDetail", "wrapupSales"]
                                    .indexOf(state) >= 0 }
    // The assist panel's own view state as a fresh call has it: no list or card open.
    function assistViewsAtRest() {
        for (const panel of page.findAll(win.contentItem, "assistPanelWide", []).concat(
                 page.findAll(win.contentItem, "assistPanelNarrow", []))) {
            panel.openList = ""
            panel.openCard = ""
        }
    }

    readonly property var lines: [
        { "speaker": "You", "text": "Good morning, this is Asha from Orvix Finance. Am I speaking with Priya?", "agent": true },
        { "speaker": "Caller", "text": "Haan, main Priya bol rahi hoon. Kaun?", "agent": false },
        { "speaker": "Caller", "text": "मुझे पिछले महीने का बिल समझ नहीं आया, उसमें दो बार चार्ज लगा है।", "agent": false },
        { "speaker": "You", "text": "मैं अभी आपका खाता देखती हूँ — one moment please.", "agent": true },
        { "speaker": "Caller", "text": "ठीक है, मैं रुकती हूँ", "agent": false, "interim": true }
    ]

    function serve(state) {
        const simple = state.indexOf("simple") === 0
        const sales = state === "assistSales" || state === "wrapupSales"
        const board = state === "wrapupBoard" || state === "simpleWrapupBoard" || state === "wrapupPicked"
                      || state === "wrapupNoDetail" || state === "wrapupSales"
        const live = state === "" || state === "held" || state === "assist" || state === "assistToast"
                     || state === "liveToast" || state === "simpleLive" || state === "assistSales"
        store._tourCompleted = true
        call.outcomes = sales ? Data.salesDispositions() : Data.dispositions()
        availability.liveTranscriptEnabled = !simple
        availability.copilotChecked = true
        const assist = state === "assist" || state === "assistToast"
        availability.copilotEnabled = !simple && !assist
        call.assist.received = assist || sales
        call.assist.enabled = assist || sales
        call.assist.playbookName = assist ? "Inbound sales — spring offer" : sales ? "Home Loan Sales" : ""
        call.assist.stages = assist ? Data.stages() : sales ? Data.salesStages() : []
        call.assist.coveredCount = assist ? 3 : sales ? 3 : 0
        call.assist.totalItems = assist ? 8 : sales ? 12 : 0
        call.assist.cards = assist ? Data.cards() : sales ? Data.salesCards() : []
        call.assist.answers = assist ? Data.answers() : sales ? Data.salesAnswers() : []
        call.assist.dispositionSuggestion = sales ? "interested" : ""
        page.answers = call.assist.answers
        page.stages = call.assist.stages
        page.cards = call.assist.cards
        call.summaryLoading = false
        call.callSummary = state === "wrapupSales"
            ? "The customer wants a home loan of about 45 lakh for a flat in Pune and found the rate high; "
              + "the balance-transfer option was offered and a callback agreed." : ""
        call.disposition = state === "wrapupPicked" ? "call_back_later" : state === "wrapupNoDetail" ? "interested" : ""
        call.dispositionSub = ""
        incoming.ringing = state === "incoming"
        incoming.incomingCalls = state === "incoming" || state === ""
            ? [{ "callId": "q1", "number": "9123456789", "name": "Meera Iyer" },
               { "callId": "q2", "number": "9000011111", "name": "" }]
            : []

        call.number = "+919876543210"
        call.agentName = "Renewals coach"
        call.mediaPath = live ? "WebRTC · direct" : ""
        call.durationSec = live || board ? 187 : 0
        call.othersHeld = state === "held"
        call.state = state === "incoming" ? "idle"
            : state === "ringing" ? "ringing"
            : board ? "completed" : "in-progress"
        call.backendStatus = board ? "completed" : call.state === "in-progress" ? "in-progress" : ""
        call.endReason = board ? "Completed" : ""
        call.suggestion = simple && live ? "Offer the annual plan: it waives the late fee." : ""
        call.hasProspect = simple
        call.prospectName = simple ? "Priya Sharma" : ""
        call.prospectPhone = simple ? "+919876543210" : ""
        call.prospectData = simple ? [{ "key": "city", "value": "Pune" }, { "key": "plan", "value": "Gold" },
                                      { "key": "notes", "value": "Prefers evenings" }] : []
        call.wrapupRemaining = board ? 20 : 0
        call.wrapupHeld = false
        // A full board: a long label, every kind of field, two values captured.
        call.dataFields = sales ? Data.salesFields() : board ? [
            { "key": "customer_full_legal_name_as_written_on_the_policy_document", "type": "string", "description": "", "value": "" },
            { "key": "plan", "type": "string", "description": "Which plan (Monthly / Annual)", "value": "" },
            { "key": "interested", "type": "boolean", "description": "", "value": "" },
            { "key": "rating", "type": "integer", "description": "Call quality out of 5", "value": "" },
            { "key": "callback_date", "type": "string", "description": "", "value": "" },
            { "key": "city", "type": "string", "description": "", "value": "Pune" },
            { "key": "email", "type": "string", "description": "", "value": "priya@example.com" }
        ] : []
        page.fields = call.dataFields
        page.queued = Array.from(incoming.incomingCalls)
        page.suggestion = call.suggestion
        page.summary = call.callSummary
        call.transcript.clear()
        if (call.state === "in-progress" || board)
            for (const l of page.lines)
                call.transcript.append({ "speaker": l.speaker, "text": l.text, "agent": l.agent,
                                         "interim": l.interim === true && !board, "tail": "" })
        dialer.brief = state === "ringing" || simple
            ? { "phone": "9876543210", "loading": false,
                "calls": [{ "id": "c0", "at": "2024-03-13T10:00:00", "status": "completed", "disposition": "callback",
                            "summary": "Asked for the renewal quote; call back after the 15th." }] }
            : { "phone": "", "loading": false, "calls": [] }
    }

    function findAll(item, name, out) {
        if (item.objectName === name)
            out.push(item)
        for (let i = 0; i < item.children.length; ++i)
            page.findAll(item.children[i], name, out)
        return out
    }
    // The failure toast up on the call page, kept up for the shot.
    function raiseToast() {
        const toasts = page.findAll(win.contentItem, "mergeError", [])
        if (toasts.length === 0) {
            Qt.callLater(page.raiseToast)
            return
        }
        call.mergeFailed("The calling service refused the participant because the destination number is on the account's do-not-call list")
        for (const t of toasts)
            t.timer.stop()
    }

    // Each state is a fresh call: back to idle first, so the in-call screen is built anew.
    function rebuild() {
        call.state = "idle"
        incoming.ringing = false
        page.serve(page.state)
        if (page.state === "assistToast" || page.state === "liveToast")
            Qt.callLater(page.raiseToast)
    }

    Component.onCompleted: page.rebuild()
    onStateChanged: page.rebuild()

    Main {
        id: win
        arguments: ["orvix"]
    }

    states: [
        State { name: "incoming" },
        State { name: "ringing" },
        State { name: "held" },
        State { name: "assist" },
        State { name: "assistSales" },
        State { name: "assistToast" },
        State { name: "liveToast" },
        State { name: "wrapupBoard" },
        State { name: "wrapupPicked" },
        State { name: "wrapupNoDetail" },
        State { name: "wrapupSales" },
        State { name: "simpleLive" },
        State { name: "simpleWrapupBoard" }
    ]
}

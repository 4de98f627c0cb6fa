// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQml
import QtQml.Models

// The call controller: the call in progress, its controls, transcript, assist, data board,
// disposition, wrap-up and prospect, with traffic figures and noise cancellation.
QtObject {
    id: root

    readonly property string contextName: "call"
    // Every function call made on the fake: {"name", "args"}.
    property var calls: []

    // "idle", "connecting", "ringing", "in-progress", "completed" or "error".
    property string state: "idle"
    // The number of the call in progress.
    property string number: ""
    property string agentName: ""
    property string backendStatus: ""
    property string endReason: ""
    property string errorMessage: ""
    property int durationSec: 0
    property string mediaPath: ""
    property string speaker: ""
    property bool muted: false
    property bool autoMicLevel: true
    property bool micTooQuiet: false
    property bool othersHeld: false
    property bool holdPending: false
    property bool merging: false

    // TranscriptLine rows: speaker, text, agent (bool), interim (bool), tail.
    property ListModel transcript: ListModel {}
    property string suggestion: ""
    property bool suggestionPending: false

    // The coaching nudge: kind "hold", "deadair", "monologue", "ratio" or "".
    property QtObject nudge: QtObject {
        property string kind: ""
        property string text: ""
        property var log: []
        function dismiss() { log = log.concat(["dismiss"]); kind = ""; text = "" }
    }
    // The call-assist state.
    property QtObject assist: QtObject {
        property bool received: false
        property bool enabled: false
        property string reason: ""
        property string playbookName: ""
        property var stages: []
        property var cards: []
        property int coveredCount: 0
        property int totalItems: 0
        property var fieldSuggestions: ({})
        property string dispositionSuggestion: ""
        property string dispositionSubSuggestion: ""
        property var answers: []
        property var log: []
        function _log(name, args) { log = log.concat([{ "name": name, "args": args }]) }
        function requestSync() { _log("requestSync", []) }
        function toggleItem(itemId) { _log("toggleItem", [itemId]) }
        function openCard(cardId) { _log("openCard", [cardId]) }
        function dismissCard(cardId) { _log("dismissCard", [cardId]) }
        function search(query) { _log("search", [query]) }
        function dismissAnswer(id) { _log("dismissAnswer", [id]) }
        signal changed()
        signal cardFired(string cardId)
        function settleField(key, accepted, value) { _log("settleField", [key, accepted, value]) }
    }

    property string callSummary: ""
    property bool summaryLoading: false
    // DataField rows: key, value, auto (bool), ...
    property var dataFields: []
    property bool dataSaved: false
    property bool dataSaving: false
    property string disposition: ""
    property string dispositionSub: ""
    property string dispositionNote: ""
    // The outcomes the call is filed with: its owner's catalogue, or what stands in for it.
    property var outcomes: []
    property bool outcomesUnread: false
    property int outcomesLeftOut: 0
    property string outcomesSource: "read"
    property bool outcomesRetrying: false
    property int wrapupSeconds: 30
    property int wrapupRemaining: 0
    property bool wrapupHeld: false
    property string prospectName: ""
    property string prospectPhone: ""
    property string prospectGroup: ""
    property string prospectId: ""
    property var prospectData: []
    property bool hasProspect: false
    property string prospectSaveStatus: ""
    // Keys of stored fields that show an earlier call's edit not stored yet.
    property var prospectUnsaved: []
    // Why the customer's record, or the AI agent's fields, could not be read.
    property string prospectError: ""
    property bool prospectRetrying: false
    property string dataFieldsError: ""
    property bool dataFieldsReading: false
    // Calls whose writes the backend has not stored: id → {"waiting", "error", "superseded"}.
    property var unsavedCalls: ({})
    property bool notSavedYet: false
    property bool hangUpUnconfirmed: false
    property bool hangUpGivenUp: false
    property string saveError: ""
    property bool recordSuperseded: false
    // Where unsent call data that could not be read was kept; "" when nothing to tell.
    property string unreadWritesFile: ""
    property double upKbps: 0
    property double downKbps: 0
    property double totalKbps: 0
    property double legacyKbps: 0
    property int savedPercent: 0
    property string wireFormat: "JSON base64"

    property bool noiseCancellationAllowed: false
    property bool noiseCancellation: true
    property bool noiseCancellationActive: false

    property string transcriptionLanguage: ""
    property bool switchingLanguage: false
    property var transcriptionLanguages: [
        { "k": "English (Indian)", "t": "EN-IN" }, { "k": "Hindi", "t": "हिंदी" },
        { "k": "Marathi", "t": "मराठी" }, { "k": "Bengali", "t": "বাংলা" },
        { "k": "Tamil", "t": "தமிழ்" }, { "k": "Telugu", "t": "తెలుగు" },
        { "k": "Kannada", "t": "ಕನ್ನಡ" }, { "k": "English", "t": "EN" },
        { "k": "Arabic", "t": "العربية" }, { "k": "Bulgarian", "t": "BG" },
        { "k": "Catalan", "t": "CA" }, { "k": "Croatian", "t": "HR" },
        { "k": "Czech", "t": "CS" }, { "k": "Danish", "t": "DA" },
        { "k": "Dutch", "t": "NL" }, { "k": "Estonian", "t": "ET" },
        { "k": "Finnish", "t": "FI" }, { "k": "French", "t": "FR" },
        { "k": "German", "t": "DE" }, { "k": "Greek", "t": "EL" },
        { "k": "Hungarian", "t": "HU" }, { "k": "Indonesian", "t": "ID" },
        { "k": "Italian", "t": "IT" }, { "k": "Japanese", "t": "日本語" },
        { "k": "Korean", "t": "한국어" }, { "k": "Latvian", "t": "LV" },
        { "k": "Lithuanian", "t": "LT" }, { "k": "Malay", "t": "MS" },
        { "k": "Norwegian", "t": "NO" }, { "k": "Polish", "t": "PL" },
        { "k": "Portuguese", "t": "PT" }, { "k": "Romanian", "t": "RO" },
        { "k": "Russian", "t": "RU" }, { "k": "Serbian", "t": "SR" },
        { "k": "Slovak", "t": "SK" }, { "k": "Slovenian", "t": "SL" },
        { "k": "Spanish", "t": "ES" }, { "k": "Swedish", "t": "SV" },
        { "k": "Tagalog", "t": "TL" }, { "k": "Turkish", "t": "TR" },
        { "k": "Ukrainian", "t": "UK" }, { "k": "Vietnamese", "t": "VI" }
    ]

    // Another agent won the answer race.
    signal answeredElsewhere()
    signal mergeFailed(string message)
    signal holdFailed(string message)
    signal fieldAutoFilled(string key)
    signal dataSaveFinished(bool ok)

    function _log(name, args) { root.calls = root.calls.concat([{ "name": name, "args": args }]) }

    // Like the controller: only the wrap-up is finished, back to idle.
    function finishWrapup() {
        _log("finishWrapup", [])
        if (root.state === "completed")
            root.state = "idle"
    }

    // Like the controller: a dial from "idle" moves to "connecting".
    function dial(number, tokenId, agentId, agentName) {
        _log("dial", [number, tokenId, agentId, agentName])
        if (root.state !== "idle")
            return
        root.number = number
        root.state = "connecting"
    }
    function setNoiseCancellation(on) { _log("setNoiseCancellation", [on]) }
    function setTranscriptionLanguage(lang) { _log("setTranscriptionLanguage", [lang]) }

    function hangup() { _log("hangup", []) }
    function holdWrapup() { _log("holdWrapup", []); root.wrapupHeld = true }
    function toggleHold() { _log("toggleHold", []) }
    function setOthersOnHold(held) { _log("setOthersOnHold", [held]) }
    function mergeParticipant(number) { _log("mergeParticipant", [number]) }
    function toggleMute() { _log("toggleMute", []); root.muted = !root.muted }
    function dismissUnreadWrites() { _log("dismissUnreadWrites", []); root.unreadWritesFile = "" }
    function dismissHangUpGivenUp() { _log("dismissHangUpGivenUp", []); root.hangUpGivenUp = false }
    function dismissMicTooQuiet() { _log("dismissMicTooQuiet", []); root.micTooQuiet = false }
    function setAutoMicLevel(on) { _log("setAutoMicLevel", [on]); root.autoMicLevel = on }
    function setProspectField(key, value) { _log("setProspectField", [key, value]) }
    function removeProspectField(key) { _log("removeProspectField", [key]) }
    function saveProspectData() { _log("saveProspectData", []) }
    // The failure stands until a test answers the read.
    function retryProspect() { _log("retryProspect", []); root.prospectRetrying = true }
    function retryDataFields() { _log("retryDataFields", []); root.dataFieldsReading = true }
    function retryBrief() { _log("retryBrief", []) }
    function retryOutcomes() { _log("retryOutcomes", []); root.outcomesRetrying = true }
    function setDataValue(key, value) { _log("setDataValue", [key, value]) }
    function addDataField(key) { _log("addDataField", [key]) }
    function removeDataField(key) { _log("removeDataField", [key]) }
    function saveCollectedData() { _log("saveCollectedData", []); return true }
    function clearAutoFill(key) { _log("clearAutoFill", [key]) }
    function setDisposition(key) { _log("setDisposition", [key]); root.disposition = key }
    function setDispositionSub(key) { _log("setDispositionSub", [key]); root.dispositionSub = key }
    function setDispositionNote(note) { _log("setDispositionNote", [note]); root.dispositionNote = note }
    // What an editor holds while the agent types, before its editing finishes.
    function typeDispositionNote(text) { _log("typeDispositionNote", [text]) }
    function typeDataValue(key, text) { _log("typeDataValue", [key, text]) }
    function typeProspectField(key, text) { _log("typeProspectField", [key, text]) }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQml

// The call controller: traffic figures, noise cancellation and the transcription language.
QtObject {
    id: root

    readonly property string contextName: "call"
    // Every function call made on the fake: {"name", "args"}.
    property var calls: []

    // "idle", "connecting", "ringing", "in-progress", "completed" or "error".
    property string state: "idle"
    // The number of the call in progress.
    property string number: ""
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
}

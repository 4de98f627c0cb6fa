// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import "../../qml/kit/LanguageLogic.js" as Logic

// The rows are the call controller's list as the fake publishes it.
TestCase {
    name: "LanguageLogic"

    function test_labels_data() {
        const expected = [
            ["English (Indian)", "EN-IN"], ["Hindi", "हिंदी"], ["Marathi", "मराठी"], ["Bengali", "বাংলা"],
            ["Tamil", "தமிழ்"], ["Telugu", "తెలుగు"], ["Kannada", "ಕನ್ನಡ"], ["English", "EN"],
            ["Arabic", "العربية"], ["Bulgarian", "BG"], ["Catalan", "CA"], ["Croatian", "HR"],
            ["Czech", "CS"], ["Danish", "DA"], ["Dutch", "NL"], ["Estonian", "ET"], ["Finnish", "FI"],
            ["French", "FR"], ["German", "DE"], ["Greek", "EL"], ["Hungarian", "HU"],
            ["Indonesian", "ID"], ["Italian", "IT"], ["Japanese", "日本語"], ["Korean", "한국어"],
            ["Latvian", "LV"], ["Lithuanian", "LT"], ["Malay", "MS"], ["Norwegian", "NO"],
            ["Polish", "PL"], ["Portuguese", "PT"], ["Romanian", "RO"], ["Russian", "RU"],
            ["Serbian", "SR"], ["Slovak", "SK"], ["Slovenian", "SL"], ["Spanish", "ES"],
            ["Swedish", "SV"], ["Tagalog", "TL"], ["Turkish", "TR"], ["Ukrainian", "UK"],
            ["Vietnamese", "VI"]
        ]
        return expected.map((e, i) => ({ tag: e[0], k: e[0], t: e[1], row: i }))
    }
    function test_labels(data) {
        const rows = call.transcriptionLanguages
        compare(rows.length, 42)
        compare(rows[data.row].k, data.k)
        compare(Logic.shortLabel(rows, data.k, "Language"), data.t)
        compare(Logic.currentRow(rows, data.k), data.row)
    }

    function test_fallbacks_data() {
        return [
            { tag: "empty", k: "", label: "Language", row: 0 },
            { tag: "code from the bridge", k: "hi-IN", label: "hi-IN", row: 0 },
            { tag: "case differs", k: "hindi", label: "hindi", row: 0 },
        ]
    }
    function test_fallbacks(data) {
        const rows = call.transcriptionLanguages
        compare(Logic.shortLabel(rows, data.k, "Language"), data.label)
        compare(Logic.currentRow(rows, data.k), data.row)
    }

    function test_pillText_data() {
        return [
            { tag: "ready", current: "Spanish", pending: false, out: "ES" },
            { tag: "pending", current: "Spanish", pending: true, out: "Switching…" },
            { tag: "none", current: "", pending: false, out: "Language" },
        ]
    }
    function test_pillText(data) {
        compare(Logic.pillText(call.transcriptionLanguages, data.current, data.pending, "Language",
            "Switching…"), data.out)
    }
}

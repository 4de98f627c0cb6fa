// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQml

// Files the agent picks and the CSV reading, answered with canned data set by the tests.
QtObject {
    id: root

    readonly property string contextName: "fileIo"
    // Every function call made on the fake: {"name", "args"}.
    property var calls: []

    // What the next openTextFile gives: the text, or "" with an error or a cancel.
    property string _text: ""
    property string _error: ""
    property bool _cancelled: false
    // What parseCsv gives, whatever its input.
    property var _records: []
    // What saveTextFile gives: the path written, or "".
    property string _savedPath: ""

    property string _lastError: ""
    property bool _lastWasCancelled: false

    function _log(name, args) { root.calls = root.calls.concat([{ "name": name, "args": args }]) }

    function openTextFile(title, filter) {
        _log("openTextFile", [title, filter])
        root._lastError = root._error
        root._lastWasCancelled = root._cancelled
        return root._text
    }
    function saveTextFile(title, suggestedName, filter, text) {
        _log("saveTextFile", [title, suggestedName, filter, text])
        root._lastError = root._error
        root._lastWasCancelled = root._cancelled
        return root._savedPath
    }
    function lastError() { return root._lastError }
    function lastWasCancelled() { return root._lastWasCancelled }
    function parseCsv(text) {
        _log("parseCsv", [text])
        return root._records
    }
    // The number of the latest read readContacts() started.
    property int _reads: 0

    // Like the service: 0 for a cancelled dialog; otherwise the read's number, and the file is
    // read later, when the test emits contactsRead({"read", "count", "skipped", "skipReasons",
    // "error", "rows"}).
    signal contactsRead(var result)
    function readContacts(title, filter) {
        _log("readContacts", [title, filter])
        root._lastError = ""
        root._lastWasCancelled = root._cancelled
        if (root._cancelled)
            return 0
        root._reads += 1
        return root._reads
    }
    function csvEscape(field) {
        _log("csvEscape", [field])
        const s = String(field)
        return /[",\n\r]/.test(s) ? "\"" + s.replace(/"/g, "\"\"") + "\"" : s
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQml

// The stored settings. The real store answers through getter functions, so the values live in
// members starting with "_", the fake's own state, which tests set directly.
QtObject {
    id: root

    readonly property string contextName: "store"
    // Every function call made on the fake: {"name", "args"}.
    property var calls: []

    property bool _darkMode: false
    property string _lastCalledNumber: ""
    property string _lastTokenId: ""
    readonly property bool callingNumberRemembered: root._lastTokenId !== ""
    property var _recentTokenIds: []
    property string _lastAgentMode: ""
    property string _lastAgentId: ""
    property bool _tourCompleted: false

    function _log(name, args) { root.calls = root.calls.concat([{ "name": name, "args": args }]) }

    function darkMode() { _log("darkMode", []); return root._darkMode }
    function setDarkMode(dark) { _log("setDarkMode", [dark]); root._darkMode = dark }
    function lastCalledNumber() { _log("lastCalledNumber", []); return root._lastCalledNumber }
    function setLastCalledNumber(number) { _log("setLastCalledNumber", [number]); root._lastCalledNumber = number }
    function lastTokenId() { _log("lastTokenId", []); return root._lastTokenId }
    function setLastTokenId(id) { _log("setLastTokenId", [id]); root._lastTokenId = id }
    function recentTokenIds() { _log("recentTokenIds", []); return root._recentTokenIds }
    function noteTokenUsed(id) {
        _log("noteTokenUsed", [id])
        root._recentTokenIds = [id].concat(root._recentTokenIds.filter(t => t !== id))
    }
    function lastAgentMode() { _log("lastAgentMode", []); return root._lastAgentMode }
    function setLastAgentMode(mode) { _log("setLastAgentMode", [mode]); root._lastAgentMode = mode }
    function lastAgentId() { _log("lastAgentId", []); return root._lastAgentId }
    function setLastAgentId(id) { _log("setLastAgentId", [id]); root._lastAgentId = id }
    function tourCompleted() { _log("tourCompleted", []); return root._tourCompleted }
    function setTourCompleted(done) { _log("setTourCompleted", [done]); root._tourCompleted = done }
}

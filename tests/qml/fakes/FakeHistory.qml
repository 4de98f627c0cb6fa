// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQml

// The call history, set directly by tests and review pages. The real service's rows are named
// `calls`, so this fake keeps its log of function calls in `_callLog` instead.
QtObject {
    id: root

    readonly property string contextName: "history"
    // Every function call made on the fake: {"name", "args"}.
    property var _callLog: []

    // HistoryCall maps {"id", "phone", "name", "outbound", "status", "createdAt", "durationSec", ...}.
    property var calls: []
    property bool loadingCalls: false
    property bool loadingMore: false
    property bool hasMore: false
    property string callsError: ""
    property string openCallId: ""

    function _log(name, args) { root._callLog = root._callLog.concat([{ "name": name, "args": args }]) }

    function refresh() { _log("refresh", []) }
    function loadMore() { _log("loadMore", []) }
    function openCall(callId) { _log("openCall", [callId]); root.openCallId = callId }
}

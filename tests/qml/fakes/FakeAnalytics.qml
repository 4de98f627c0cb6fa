// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQml

// The call statistics of the chosen range, set directly by tests and review pages.
QtObject {
    id: root

    readonly property string contextName: "analytics"
    // Every function call made on the fake: {"name", "args"}.
    property var calls: []

    property string range: "week"
    property bool loading: false
    property string error: ""
    property bool truncated: false
    // The last load could not read the dispositions; the outcome figures are older ones.
    property bool outcomesFailed: false
    // The last load could not read the calls and held nothing for its window: the figures are empty.
    property bool callsFailed: false
    // Calls of the last load without their id: in no figure.
    property int callsUnread: 0
    // Disposition values of the last load without their call: in no outcome figure.
    property int outcomesUnread: 0
    property int totalCalls: 0
    property int inboundCalls: 0
    property int outboundCalls: 0
    property int connectedCalls: 0
    property int missedCalls: 0
    property int transferredCalls: 0
    property int totalDurationSec: 0
    property int seriesPeak: 0
    property int avgDurationSec: 0
    // AnalyticsBucket maps {"label", "total", "inbound", "outbound", "connected"}, oldest first.
    property var series: []
    // DispositionCount maps {"key", "label", "count"}, most frequent first.
    property var dispositions: []
    property var outcomes: []

    function _log(name, args) { root.calls = root.calls.concat([{ "name": name, "args": args }]) }

    function refresh() { _log("refresh", []) }
}

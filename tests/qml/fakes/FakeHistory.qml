// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQml
import QtQml.Models

// The call history, set directly by tests and review pages. The real service's rows are named
// `calls`, so this fake keeps its log of function calls in `_callLog` instead.
QtObject {
    id: root

    readonly property string contextName: "history"
    // Every function call made on the fake: {"name", "args"}.
    property var _callLog: []

    // HistoryCall maps {"id", "number", "displayLabel", "prospectName", "outbound", "status", "createdAt", "duration", ...}.
    property var calls: []
    property bool loadingCalls: false
    property bool loadingMore: false
    property bool hasMore: false
    property string callsError: ""
    property int callsUnread: 0
    property string openCallId: ""
    // The open call's detail.
    property var messages: []
    property var collectedData: []
    property var prospect: ({})
    property var currentCall: ({})
    property string callSummary: ""
    property bool loadingDetail: false

    function _log(name, args) { root._callLog = root._callLog.concat([{ "name": name, "args": args }]) }

    function refresh() { _log("refresh", []) }
    function loadMore() { _log("loadMore", []) }
    function openCall(callId) { _log("openCall", [callId]); root.openCallId = callId }
    // Like the service: the rows of one number (its last ten digits), newest first as held.
    function callsForNumber(phone) {
        _log("callsForNumber", [phone])
        const key = String(phone).replace(/[^0-9]/g, "").slice(-10)
        return key.length === 0 ? [] : root.calls.filter(
            c => String(c.number || "").replace(/[^0-9]/g, "").slice(-10) === key)
    }

    // The history page's members.
    signal detailChanged()
    // The rows of `calls` as a list model (roles callId, number, outbound, status, createdAt,
    // agentName, prospectName, duration, billDuration), refilled whenever `calls` is set.
    property ListModel callsModel: ListModel {}
    // The rows of `callsModel` whose status is neither "completed" nor "done".
    property ListModel incompleteModel: ListModel {}
    // What follows `calls` here, as in the service: the checks change that one instead.
    readonly property var _derived: ["callsModel", "incompleteModel"]
    // Kept in step with `calls` by key, as the real models are (see _fill).
    // The calls of the number asked for follow the held rows, as the service's do.
    onCallsChanged: {
        if (root.numberCallsPhone !== "")
            root.numberCalls = root._rowsOfNumber(root.numberCallsPhone)
        const rows = (root.calls || []).map((c) => ({
            "callId": String(c.id || ""), "number": String(c.number || ""), "outbound": c.outbound === true,
            "status": String(c.status || ""), "createdAt": String(c.createdAt || ""),
            "agentName": String(c.agentName || ""), "prospectName": String(c.prospectName || ""),
            "duration": Number(c.duration || 0), "billDuration": Number(c.billDuration || 0)
        }))
        root._fill(root.callsModel, rows)
        root._fill(root.incompleteModel, rows.filter((r) => !/^(completed|done)$/i.test(r.status)))
    }
    // By key, as the real models: a row that stays keeps its place in the model (and its row in a
    // list), new rows are inserted where they belong and rows that went are removed.
    function _fill(model, rows) {
        for (let i = 0; i < rows.length; ++i) {
            let at = -1
            for (let k = i; k < model.count && at < 0; ++k)
                at = model.get(k).callId === rows[i].callId ? k : -1
            if (at < 0) {
                model.insert(i, rows[i])
                continue
            }
            if (at > i)
                model.remove(i, at - i)
            model.set(i, rows[i])
        }
        if (model.count > rows.length)
            model.remove(rows.length, model.count - rows.length)
    }

    // The detail pane's members.
    // Why the open call's detail could not be fetched; empty while none failed.
    property string detailError: ""
    // Turns and collected values of the open call left out as unreadable.
    property int detailUnread: 0

    // The contact detail's members: the calls of one number. loadCallsForNumber lists the held
    // rows of the number at once and leaves `loadingNumberCalls` as `_numberLoading` says.
    property string numberCallsPhone: ""
    property var numberCalls: []
    property bool loadingNumberCalls: false
    property string numberCallsError: ""
    property bool numberCallsMore: false
    property int numberCallsUnread: 0
    property bool _numberLoading: false
    function loadCallsForNumber(phone) {
        _log("loadCallsForNumber", [phone])
        root.numberCallsError = ""
        root.numberCallsMore = false
        root.numberCallsUnread = 0
        root.loadingNumberCalls = root._numberLoading && String(phone).replace(/[^0-9]/g, "").length >= 10
        root.numberCallsPhone = String(phone)
        root.numberCalls = root._rowsOfNumber(phone)
    }
    function _rowsOfNumber(phone) {
        const key = String(phone).replace(/[^0-9]/g, "").slice(-10)
        return key.length < 10 ? [] : root.calls.filter(
            c => String(c.number || "").replace(/[^0-9]/g, "").slice(-10) === key)
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQml
import OrvixFakes

// The inbound calls waiting for the agent. The queue itself, `incomingCalls`, is the base's: a
// list as the real service gives it ({"callId", "number", "name", "queuedAt", "unread"} per
// waiting call, oldest first), which a page must not take for a JS array.
QueueShape {
    id: root

    readonly property string contextName: "incoming"
    // Every function call made on the fake: {"name", "args"}.
    property var calls: []

    property bool ringing: root.count > 0
    property int count: root.incomingCalls.length
    property string callerNumber: root.incomingCalls.length > 0 ? root.incomingCalls[0].number : ""
    property string callerName: root.incomingCalls.length > 0 ? root.incomingCalls[0].name : ""
    property bool callerUnread: root.incomingCalls.length > 0 && root.incomingCalls[0].unread === true
    property bool connected: true
    // What follows `incomingCalls` here, as in the service: the checks change that one instead.
    readonly property var _derived: ["ringing", "count", "callerNumber", "callerName", "callerUnread"]

    signal ringStarted(string callerNumber, string callerName)
    signal missedLogged()
    signal pickupLost(string callerNumber)

    function _log(name, args) { root.calls = root.calls.concat([{ "name": name, "args": args }]) }

    // Logged only: what the service then does is the test's to set.
    function accept(callId) { _log("accept", callId === undefined ? [] : [callId]) }
    function reject(callId) { _log("reject", callId === undefined ? [] : [callId]) }
}

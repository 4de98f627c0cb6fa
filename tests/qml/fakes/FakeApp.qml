// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQml

// The session controller: who is signed in, and the shell's commands.
QtObject {
    id: root

    readonly property string contextName: "app"
    // Every function call made on the fake: {"name", "args"}.
    property var calls: []

    property bool loggedIn: true
    property string phone: "+919800000001"
    property bool isMappedMember: true
    property string userName: "Asha Verma"
    property string userEmail: "asha@example.com"
    property string userHandle: "asha"
    property string userRole: "agent"
    property string userAvatarUrl: ""
    property string userId: "u-1"
    property string pendingDialNumber: ""
    // Raw text → what normalizePhone answers for it; anything else comes back unchanged.
    property var _normalized: ({})
    // Raw text → what numberFault answers for it ({name, digits, limit}); anything else is read
    // by the plain rule below, which knows ASCII digits only (digits of other scripts go here).
    property var _faults: ({})

    signal dialNumberRequested(string number)
    signal dialLinkRefused()
    signal signedOut()
    signal reloading()
    signal reloaded()

    function _log(name, args) { root.calls = root.calls.concat([{ "name": name, "args": args }]) }

    function signOut() { _log("signOut", []); root.loggedIn = false; root.signedOut() }
    function clearPendingDial() { _log("clearPendingDial", []); root.pendingDialNumber = "" }
    function hardReload() { _log("hardReload", []) }
    function logsFolder() { _log("logsFolder", []); return "/tmp/orvix-logs" }
    function openLogsFolder() { _log("openLogsFolder", []) }
    function normalizePhone(raw) {
        _log("normalizePhone", [raw])
        return root._normalized.hasOwnProperty(raw) ? root._normalized[raw] : raw
    }
    function numberFault(text) {
        const raw = String(text === undefined || text === null ? "" : text)
        if (root._faults.hasOwnProperty(raw))
            return root._faults[raw]
        let kept = ""
        for (const c of raw) {
            if (c >= "0" && c <= "9")
                kept += c
            else if (c === "+" && kept === "")
                kept += c
        }
        const global = kept.charAt(0) === "+"
        const zeros = /^0*/.exec(kept.slice(global ? 1 : 0))[0].length
        const digits = global ? kept.length - 1 : kept.length - zeros
        const name = digits > 15 ? "long" : (global ? zeros > 0 : zeros > 2) ? "zeros"
                   : digits === 0 ? "nodigits" : digits < 7 ? "short" : ""
        return { "name": name, "digits": digits, "limit": name === "long" ? 15 : name === "short" ? 7 : 0 }
    }
    function requestDial(rawNumber) {
        _log("requestDial", [rawNumber])
        root.pendingDialNumber = rawNumber
        root.dialNumberRequested(rawNumber)
    }
}

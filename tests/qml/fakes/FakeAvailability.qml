// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQml

// The agent's presence and the accounts they can work under.
QtObject {
    id: root

    readonly property string contextName: "availability"
    // Every function call made on the fake: {"name", "args"}.
    property var calls: []

    property string mode: "away"
    property bool updating: false
    property bool showToggle: true
    property bool isAvailable: true
    // Parent accounts {"id", "name"}, sorted by name.
    property var mappedAccounts: []
    property string accountAdminId: ""
    // The discovery is running; a signed-in, settled agent by default.
    property bool loading: false
    property bool dialerAccess: true
    property bool dialerAccessChecked: true
    property bool isAdmin: false
    property bool canDial: true
    property bool liveTranscriptEnabled: false
    property bool copilotChecked: true
    property bool copilotEnabled: false
    property bool noiseCancellationEnabled: false
    // A switch to this account failed; the agent works in their own account meanwhile.
    property string switchFailedId: ""
    property string switchFailedName: ""
    // That switch went through by itself, until OK, a pick or a sign-out. The service sets it in
    // the same announcement as the account: a test sets it before the account.
    property string switchLandedId: ""
    property string switchLandedName: ""
    // A switch waits for the call and its wrap-up to end; the account it goes to ("" for own).
    property bool switchAfterCall: false
    property string switchAfterCallName: ""
    // "Go Available" went again and the account's record still says unavailable.
    property bool stillUnavailable: false
    // "Go Available" went again and the change could not be sent.
    property bool availabilityNotSent: false
    // The account's features could not be read.
    property bool featuresFailed: false
    // "Try again" asked for them again and the answer has not come.
    property bool featuresRetrying: false

    function _log(name, args) { root.calls = root.calls.concat([{ "name": name, "args": args }]) }

    // Like the service: an unknown mode is "away", the same mode changes nothing.
    function setMode(mode) {
        _log("setMode", [mode])
        const m = ["available", "away", "dnd"].indexOf(mode) >= 0 ? mode : "away"
        if (m === root.mode)
            return
        root.mode = m
        root.isAvailable = m !== "dnd"
        root.canDial = root.dialerAccess && (root.isAdmin || root.isAvailable)
    }
    // Like the service: a fetch puts availability back into loading at once.
    function fetch() { _log("fetch", []); root.loading = true }
    // Like the service: any pick answers the word that a switch landed.
    function switchToAccount(adminId) {
        _log("switchToAccount", [adminId])
        root.switchLandedId = ""
        root.switchLandedName = ""
    }
    function retrySwitch() { _log("retrySwitch", []) }
    function dismissSwitchLanded() {
        _log("dismissSwitchLanded", [])
        root.switchLandedId = ""
        root.switchLandedName = ""
    }
    // Like the service: the failure stands until the answer, which the test gives.
    function retryFeatures() {
        _log("retryFeatures", [])
        if (!root.loading && root.featuresFailed && !root.featuresRetrying)
            root.featuresRetrying = true
    }
    // Like the service: "away", or the availability sent again when that is already the mode.
    function goAvailable() {
        _log("goAvailable", [])
        if (root.mode !== "away")
            root.setMode("away")
    }
}

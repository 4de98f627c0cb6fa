// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQml

// The self-updater.
QtObject {
    id: root

    readonly property string contextName: "updater"
    // Every function call made on the fake: {"name", "args"}.
    property var calls: []

    property string currentVersion: "1.5.6"
    property string latestVersion: ""
    property bool updateAvailable: false
    property string releaseNotes: ""
    // "idle", "checking", "checked", "available", "downloading", "ready", "installing",
    // "error" or "check-failed".
    property string state: "idle"
    property int downloadPercent: 0
    property string errorMessage: ""
    property bool canInstall: true

    function _log(name, args) { root.calls = root.calls.concat([{ "name": name, "args": args }]) }

    function checkForUpdates() { _log("checkForUpdates", []) }
    function downloadAndInstall() { _log("downloadAndInstall", []) }
    // Like the updater: the offer goes away until the application restarts.
    function dismiss() {
        _log("dismiss", [])
        root.updateAvailable = false
        root.state = "idle"
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQml

// The microphone check.
QtObject {
    id: root

    readonly property string contextName: "micCheck"
    // Every function call made on the fake: {"name", "args"}.
    property var calls: []

    // "unknown", "checking", "denied", "nomic", "ok" or "silent".
    property string state: "unknown"
    property double level: 0
    property bool ok: false
    property bool metering: false

    function _log(name, args) { root.calls = root.calls.concat([{ "name": name, "args": args }]) }

    function check() { _log("check", []) }
    function startMeter() { _log("startMeter", []); root.metering = true }
    function stopMeter() { _log("stopMeter", []); root.metering = false }
}

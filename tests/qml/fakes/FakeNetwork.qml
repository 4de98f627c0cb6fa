// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQml

// The link-quality probe.
QtObject {
    id: root

    readonly property string contextName: "network"
    // Every function call made on the fake: {"name", "args"}.
    property var calls: []

    property string level: "unknown"
    property int rttMs: 0
    property int jitterMs: 0
    property int bars: 0
    property string label: "Checking connection…"
    property string detail: "Measuring connection quality…"

    function _log(name, args) { root.calls = root.calls.concat([{ "name": name, "args": args }]) }

    function probeNow() { _log("probeNow", []) }
}

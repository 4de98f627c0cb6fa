// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQml

// The application's traffic meter.
QtObject {
    id: root

    readonly property string contextName: "netMeter"
    // Every function call made on the fake: {"name", "args"}.
    property var calls: []

    property double upKbps: 0
    property double downKbps: 0
    property double totalKbps: 0
    property double sessionMB: 0

    function _log(name, args) { root.calls = root.calls.concat([{ "name": name, "args": args }]) }
}

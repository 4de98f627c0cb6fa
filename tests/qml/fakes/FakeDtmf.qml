// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQml

// The key-tone player.
QtObject {
    id: root

    readonly property string contextName: "dtmf"
    // Every function call made on the fake: {"name", "args"}.
    property var calls: []

    property bool enabled: true

    function _log(name, args) { root.calls = root.calls.concat([{ "name": name, "args": args }]) }

    function play(digit) { _log("play", [digit]) }
}

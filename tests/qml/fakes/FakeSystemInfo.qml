// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQml

// Whether this computer is fit for calls.
QtObject {
    id: root

    readonly property string contextName: "systemInfo"
    // Every function call made on the fake: {"name", "args"}.
    property var calls: []

    // {key, label, value, status, detail}; status "pass", "warn" or "fail".
    property var checks: [
        { "key": "os", "label": "System", "value": "Debian 12", "status": "pass", "detail": "" },
        { "key": "ram", "label": "Memory", "value": "16 GB", "status": "pass", "detail": "" },
        { "key": "cpu", "label": "Processor", "value": "8 cores", "status": "pass", "detail": "" },
        { "key": "mic", "label": "Microphone", "value": "Built-in", "status": "pass", "detail": "" },
        { "key": "speaker", "label": "Speakers", "value": "Built-in", "status": "pass", "detail": "" },
        { "key": "net", "label": "Internet", "value": "Online", "status": "pass", "detail": "" }
    ]
    property string overall: "pass"
    property string summary: "Ready for calls"

    function _log(name, args) { root.calls = root.calls.concat([{ "name": name, "args": args }]) }

    function refresh() { _log("refresh", []) }
}

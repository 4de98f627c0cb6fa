// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQml

// What the agent may see: roles per account and the masking of phone numbers.
QtObject {
    id: root

    readonly property string contextName: "dialerPerms"
    // Every function call made on the fake: {"name", "args"}.
    property var calls: []

    property bool settled: true
    property bool hasRole: true
    property bool masked: false
    property bool ownCallsOnly: false
    property bool dispositionEnabled: true
    property bool canImportContacts: true
    property string roleLabel: "Agent"
    // Account id → the agent's role there; the own account also under "".
    property var accountRoles: ({})

    // Like the service, one signal for every change.
    signal changed()
    onMaskedChanged: root.changed()

    function _log(name, args) { root.calls = root.calls.concat([{ "name": name, "args": args }]) }

    // Called from bindings: logged by pushing in place, since reassigning `calls` would make
    // every binding that masks re-evaluate and log again.
    function maskPhone(text) {
        root.calls.push({ "name": "maskPhone", "args": [text] })
        const s = String(text)
        if (!root.masked)
            return s
        if (!/[A-Za-z]/.test(s))
            return _maskWhole(s)
        // Like the service: in text with words each run of seven digits or more is masked.
        return s.replace(/[+(]?[0-9](?:[0-9 .()-]*[0-9])?/g, (run) => _maskWhole(run))
    }
    function _maskWhole(s) {
        const d = s.replace(/[^0-9]/g, "")
        if (d.length <= 6)
            return s
        if (d.length > 10)
            return "+" + d.slice(0, d.length - 10) + " XXX-XXX-XXXX"
        return "(" + d.slice(0, 3) + ") XXX-XXXX"
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQml

// The audio device chooser: the device lists and the saved choices, set directly by tests.
QtObject {
    id: root

    readonly property string contextName: "audioDevices"
    // Every function call made on the fake: {"name", "args"}.
    property var calls: []

    // AudioDeviceEntry maps {"id", "name", "isDefault", "selected"}.
    property var inputs: []
    property var outputs: []
    property string inputId: ""
    property string outputId: ""
    property string inputName: ""
    property string outputName: ""

    signal changed()

    function _log(name, args) { root.calls = root.calls.concat([{ "name": name, "args": args }]) }

    function setInputId(id) {
        _log("setInputId", [id])
        if (id === root.inputId)
            return
        root.inputId = id
        root.changed()
    }
    function setOutputId(id) {
        _log("setOutputId", [id])
        if (id === root.outputId)
            return
        root.outputId = id
        root.changed()
    }
    function refresh() { _log("refresh", []); root.changed() }
}

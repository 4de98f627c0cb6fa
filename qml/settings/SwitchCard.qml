// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls
import OrvixDialer

// A card holding one on/off setting: a description and a stock switch. The switch shows
// `checked` as its owner binds it and reports every toggle through `toggledTo`.
SettingsCard {
    id: root

    // What the setting does.
    property string description: ""
    // The setting's current value, bound to the service.
    property bool checked: false
    readonly property alias control: control

    // The agent flipped the switch to `on`.
    signal toggledTo(bool on)

    SettingRow {
        description: root.description

        Switch {
            id: control
            checked: root.checked
            Accessible.name: root.title

            FocusRing {
                shown: control.visualFocus
                innerRadius: height / 2
            }
            onToggled: {
                const on = control.checked
                // Back on the binding: the service's value is what shows.
                control.checked = Qt.binding(() => root.checked)
                root.toggledTo(on)
            }
        }
    }
}

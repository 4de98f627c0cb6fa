// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer
import "SettingsLogic.js" as Logic

// Presence: the sentence for the current reachability and the status toggle. The toggle only
// reports picks; the status shown is always the service's.
SettingsCard {
    id: root

    // The toggle, for tests and review pages.
    readonly property alias toggle: toggle

    title: qsTr("Availability")
    icon: "check"
    visible: availability.showToggle

    SettingRow {
        description: Logic.availabilitySentence(availability.isAvailable)

        StatusToggle {
            id: toggle
            mode: availability.mode
            updating: availability.updating
            onPick: (mode) => availability.setMode(mode)
        }
    }
}

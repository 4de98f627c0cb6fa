// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// Automatic gain on the microphone, on or off.
SwitchCard {
    title: qsTr("Auto mic level")
    icon: "mic"
    description: qsTr("Raises a quiet microphone so callers hear you clearly. Turn it off only if your voice sounds uneven.")
    checked: call.autoMicLevel
    onToggledTo: (on) => call.autoMicLevel = on
}

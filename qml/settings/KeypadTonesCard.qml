// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// Local touch-tones on the keypad, on or off.
SwitchCard {
    title: qsTr("Keypad tones")
    icon: "keypad"
    description: qsTr("Play a touch-tone when you press a number. You only hear it — it is never sent to the caller.")
    checked: dtmf.enabled
    onToggledTo: (on) => dtmf.enabled = on
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Layouts
import OrvixDialer
import "SettingsLogic.js" as Logic

// Microphone and speaker, chosen together, with one note on when a change applies.
SettingsCard {
    id: root

    readonly property alias microphone: microphone
    readonly property alias speaker: speaker

    title: qsTr("Audio")
    icon: "volume"

    DeviceRow {
        id: microphone
        objectName: "microphoneRow"
        title: qsTr("Microphone")
        devices: audioDevices.inputs
        selectedId: audioDevices.inputId
        onPicked: (id) => audioDevices.setInputId(id)
    }
    DeviceRow {
        id: speaker
        objectName: "speakerRow"
        title: qsTr("Speaker")
        devices: audioDevices.outputs
        selectedId: audioDevices.outputId
        onPicked: (id) => audioDevices.setOutputId(id)
    }
    ReadText {
        objectName: "audioNote"
        Layout.fillWidth: true
        text: Logic.audioNote(call.state)
        color: Theme.textFaint
        font.family: Theme.fontUi
        font.pixelSize: 10
        wrapMode: Text.WordWrap
        textFormat: Text.PlainText
    }
}

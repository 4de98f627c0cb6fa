// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// Where the call logs are, for a support request: the button opens the folder and its tooltip
// names it.
SettingsCard {
    id: root

    readonly property alias button: button

    title: qsTr("Call logs")
    icon: "clipboard"
    // The folder is fixed for the life of the process: read it once.
    Component.onCompleted: button.hint = app.logsFolder()

    SettingRow {
        description: qsTr("Audio problems on a call (choppy voice, silence, lag) are recorded here. Send the latest log file to support if a call sounded wrong.")

        ActionButton {
            id: button
            label: qsTr("Open folder")
            iconName: "folder"
            onClicked: app.openLogsFolder()
        }
    }
}

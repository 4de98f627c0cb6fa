// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// The update banner in each of the updater's states that show it.
Item {
    id: root

    property var shotWidths: [1200, 760, 360]

    implicitWidth: 1200
    implicitHeight: 46

    Component.onCompleted: {
        app.loggedIn = true
        updater.latestVersion = "1.6.0"
        updater.releaseNotes = ""
        updater.errorMessage = ""
        updater.downloadPercent = 0
        updater.updateAvailable = true
        updater.state = "available"
        updater.canInstall = true
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.bg
    }
    UpdateBanner {
        width: root.width
    }

    states: [
        State {
            name: "cannot-install"
            PropertyChanges { target: updater; canInstall: false }
        },
        State {
            name: "notes"
            PropertyChanges {
                target: updater
                releaseNotes: "Faster call set-up, clearer audio on weak networks and a calmer incoming-call sheet"
            }
        },
        State {
            name: "downloading"
            PropertyChanges { target: updater; state: "downloading"; downloadPercent: 42 }
        },
        State {
            name: "waiting-for-call"
            PropertyChanges { target: updater; state: "ready"; downloadPercent: 100 }
        },
        State {
            name: "installing"
            PropertyChanges { target: updater; state: "installing"; downloadPercent: 100 }
        },
        State {
            name: "error"
            PropertyChanges {
                target: updater
                state: "error"
                updateAvailable: false
                errorMessage: "Download failed — please try again"
            }
        },
        State {
            name: "refused"
            PropertyChanges {
                target: updater
                state: "error"
                updateAvailable: false
                errorMessage: "Version 1.6.0 was refused — it won't be offered again"
            }
        }
    ]
}

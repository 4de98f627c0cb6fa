// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// The version card in each of the updater's states, and without an updater.
Item {
    id: root

    property var shotWidths: [640, 300]
    property var animatedStates: ["checking"]

    implicitWidth: 640
    implicitHeight: card.implicitHeight + 32

    Component.onCompleted: {
        updater.latestVersion = "1.6.0"
        updater.releaseNotes = ""
        updater.errorMessage = ""
        updater.downloadPercent = 0
        updater.canInstall = true
        updater.state = "idle"
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.bg
    }
    VersionCard {
        id: card
        x: 16
        y: 16
        width: root.width - 32
    }

    states: [
        State {
            name: "checking"
            PropertyChanges { target: updater; state: "checking" }
        },
        State {
            name: "checked"
            PropertyChanges { target: updater; state: "checked" }
        },
        State {
            name: "check-failed"
            PropertyChanges { target: updater; state: "check-failed"; errorMessage: "Couldn't reach the update server" }
        },
        State {
            name: "available-notes-markup"
            PropertyChanges {
                target: updater
                state: "available"
                releaseNotes: "Faster call set-up and clearer audio on weak networks. <b>Not bold</b> <img src=\"https://example.invalid/x.png\">"
            }
        },
        State {
            name: "downloading"
            PropertyChanges { target: updater; state: "downloading"; downloadPercent: 42 }
        },
        State {
            name: "ready"
            PropertyChanges { target: updater; state: "ready"; downloadPercent: 100 }
        },
        State {
            name: "installing"
            PropertyChanges { target: updater; state: "installing"; downloadPercent: 100 }
        },
        State {
            name: "error"
            PropertyChanges { target: updater; state: "error"; errorMessage: "Update failed verification and was discarded" }
        },
        State {
            name: "cannot-install"
            PropertyChanges {
                target: updater
                state: "available"
                canInstall: false
                releaseNotes: "Faster call set-up and clearer audio on weak networks."
            }
        },
        State {
            name: "no-updater"
            PropertyChanges { target: card; service: null }
        }
    ]
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// The profile page with every claim, with claims missing, for a masked agent and with long
// values; wide, and at the narrowest page.
Item {
    id: root

    property var shotWidths: [1000, 360]

    implicitWidth: 1000
    implicitHeight: 1060

    Component.onCompleted: {
        app.userName = "Asha Verma"
        app.userEmail = "asha@example.com"
        app.userHandle = "asha"
        app.userRole = "agent"
        app.userAvatarUrl = ""
        app.userId = "u-1"
        app.phone = "+919800000078"
        dialerPerms.masked = false
        updater.state = "checked"
        updater.canInstall = true
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.bg
    }
    ProfileScreen {
        anchors.fill: parent
    }

    states: [
        State {
            name: "missing-claims"
            PropertyChanges {
                target: app
                userName: ""
                userHandle: ""
                userRole: ""
                userEmail: ""
                userAvatarUrl: "http://127.0.0.1:9/not-fetched.png"
            }
        },
        State {
            name: "masked"
            PropertyChanges { target: dialerPerms; masked: true }
            PropertyChanges { target: app; userName: "" }
        },
        State {
            name: "long-values"
            PropertyChanges {
                target: app
                userName: "Maximiliana Alexandrovna Konstantinopolskaya-Wolfeschlegelsteinhausen"
                userEmail: "maximiliana.alexandrovna.konstantinopolskaya@customer-support.example.com"
                userHandle: "maximiliana_konstantinopolskaya_support_team_lead"
                userRole: "super_admin <b>markup</b>"
                userId: "6f1c2e0a-93b4-4c8e-bb1f-2a7d9e0c5b31-6f1c2e0a-93b4-4c8e"
            }
            PropertyChanges { target: updater; state: "available"; latestVersion: "1.6.0"; releaseNotes: "Faster call set-up." }
        },
        State {
            name: "downloading"
            PropertyChanges { target: updater; state: "downloading"; latestVersion: "1.6.0"; downloadPercent: 42 }
        },
        State {
            name: "short"
            PropertyChanges { target: root; implicitHeight: 560 }
        }
    ]
}

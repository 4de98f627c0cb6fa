// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// The bar keeps its height while idle; it sweeps while running, in the brand or the sign-in ink.
Item {
    id: root

    property var shotWidths: [240, 120]
    property var animatedStates: ["running", "auth"]

    implicitWidth: 240
    implicitHeight: column.implicitHeight + 24

    Rectangle {
        anchors.fill: parent
        color: Theme.bg
    }

    Column {
        id: column
        x: 12
        y: 12
        width: root.width - 24
        spacing: 12

        LoadingBar {
            id: bar
            width: parent.width
        }
        LoadingBar {
            id: thick
            width: parent.width
            barHeight: 6
        }
    }

    states: [
        State {
            name: "running"
            PropertyChanges { target: bar; running: true }
            PropertyChanges { target: thick; running: true }
        },
        State {
            name: "auth"
            PropertyChanges { target: bar; running: true; tint: Theme.authInk }
            PropertyChanges { target: thick; running: true; tint: Qt.rgba(1, 0, 0, 0.5) }
        }
    ]
}

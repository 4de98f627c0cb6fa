// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// The highlight over a square card and a pill-shaped button, lit where the pointer would be.
Item {
    id: root

    property var animatedStates: ["breathing"]

    implicitWidth: 360
    implicitHeight: 140

    Rectangle {
        anchors.fill: parent
        color: Theme.bg
    }

    Rectangle {
        id: card
        x: 12; y: 12; width: 160; height: 116
        radius: 8
        color: Theme.card
        border.color: Theme.border

        SpotlightOverlay {
            id: squareSpot
            anchors.fill: parent
            cornerRadius: 8
            tint: Theme.brand
            strength: 0.18
            spotRadius: 180
        }
    }

    Rectangle {
        id: pill
        x: 188; y: 42; width: 160; height: 56
        radius: height / 2
        color: Theme.green

        SpotlightOverlay {
            id: pillSpot
            anchors.fill: parent
            cornerRadius: pill.height / 2
            tint: "white"
            strength: 0.16
            spotRadius: 120
        }
    }

    states: [
        State {
            name: "hover"
            PropertyChanges { target: squareSpot; hovered: true; cx: 40; cy: 30 }
            PropertyChanges { target: pillSpot; hovered: true; cx: 120; cy: 20 }
        },
        State {
            name: "breathing"
            PropertyChanges { target: squareSpot; hovered: true; breathing: true }
            PropertyChanges { target: pillSpot; hovered: true; breathing: true; strength: 0.28 }
        }
    ]
}

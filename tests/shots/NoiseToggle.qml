// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// The pill at its default and compact sizes in each state.
Item {
    id: root

    implicitWidth: row.implicitWidth + 24
    implicitHeight: row.implicitHeight + 24

    QtObject {
        id: controller
        property bool noiseCancellationAllowed: false
        property bool noiseCancellation: true
        property bool noiseCancellationActive: false
        function setNoiseCancellation(on) {}
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.bg
    }

    Row {
        id: row
        x: 12
        y: 12
        spacing: 12

        NoiseToggle {
            id: full
            controller: controller
        }
        NoiseToggle {
            id: compact
            anchors.verticalCenter: parent.verticalCenter
            compact: true
            controller: controller
        }
    }

    states: [
        State {
            name: "off"
            PropertyChanges { target: controller; noiseCancellationAllowed: true; noiseCancellation: false }
        },
        State {
            name: "offHover"
            PropertyChanges { target: controller; noiseCancellationAllowed: true; noiseCancellation: false }
            PropertyChanges { target: full; hoverPreview: true }
            PropertyChanges { target: compact; hoverPreview: true }
        },
        State {
            name: "on"
            PropertyChanges { target: controller; noiseCancellationAllowed: true; noiseCancellationActive: true }
        }
    ]
}

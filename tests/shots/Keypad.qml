// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// The dial pad at the widths where its gaps change.
Item {
    id: root

    property var shotWidths: [300, 339, 340, 420]

    implicitWidth: 340
    implicitHeight: 320

    Rectangle {
        anchors.fill: parent
        color: Theme.bg
    }

    Keypad {
        id: pad
        anchors.fill: parent
        anchors.margins: 8
    }

    states: [
        State { name: "tall"; PropertyChanges { target: root; implicitHeight: 420 } },
        State { name: "short"; PropertyChanges { target: root; implicitHeight: 220 } }
    ]
}

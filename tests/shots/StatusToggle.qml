// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// The presence pill in every mode, dimmed while updating, compact, with the keyboard on it, and
// with its popup open.
Item {
    id: root

    property string mode: "away"
    property bool popupRoom: false
    property var shotWidths: [320]
    // The open popup's current mode is heard as chosen.
    readonly property var expectedChecked: ({ "open": ["Away"], "open-dnd": ["Do not disturb"] })

    implicitWidth: 320
    implicitHeight: popupRoom ? 240 : 44

    Rectangle {
        anchors.fill: parent
        color: Theme.bg
    }

    StatusToggle {
        id: toggle
        anchors.right: parent.right
        anchors.rightMargin: 8
        y: 8
        mode: root.mode
        onPick: m => root.mode = m
    }

    states: [
        State { name: "available"; PropertyChanges { target: root; mode: "available" } },
        State { name: "dnd"; PropertyChanges { target: root; mode: "dnd" } },
        State { name: "unknown"; PropertyChanges { target: root; mode: "offline" } },
        State { name: "updating"; PropertyChanges { target: toggle; updating: true } },
        State { name: "compact"; PropertyChanges { target: toggle; compact: true } },
        State {
            name: "focused"
            StateChangeScript { script: toggle.forceActiveFocus(Qt.TabFocusReason) }
        },
        State {
            name: "open"
            PropertyChanges { target: root; popupRoom: true }
            PropertyChanges { target: toggle.popup; visible: true }
        },
        State {
            name: "open-dnd"
            PropertyChanges { target: root; popupRoom: true; mode: "dnd" }
            PropertyChanges { target: toggle.popup; visible: true }
        }
    ]
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// Outlined and primary action buttons side by side in each state; the narrow width elides.
Item {
    id: root

    property var shotWidths: [implicitWidth, 150]
    property var animatedStates: ["busy"]

    implicitWidth: Math.max(outlined.implicitWidth, primary.implicitWidth, bare.implicitWidth) + 24
    implicitHeight: column.implicitHeight + 24

    Rectangle {
        anchors.fill: parent
        color: Theme.bg
    }

    Column {
        id: column
        x: 12
        y: 12
        spacing: 10

        ActionButton {
            id: outlined
            width: Math.min(implicitWidth, root.width - 24)
            label: "Download CSV"
            iconName: "bar-chart"
            hint: "Export the outcomes of this period"
        }
        ActionButton {
            id: primary
            width: Math.min(implicitWidth, root.width - 24)
            label: "Open folder"
            iconName: "folder"
            primary: true
        }
        ActionButton {
            id: bare
            width: Math.min(implicitWidth, root.width - 24)
            label: "No glyph, still a slot"
        }
    }

    states: [
        State {
            name: "hover"
            PropertyChanges { target: outlined; hoverPreview: true }
            PropertyChanges { target: primary; hoverPreview: true }
            PropertyChanges { target: bare; hoverPreview: true }
        },
        State {
            name: "pressed"
            PropertyChanges { target: outlined; down: true; hoverPreview: true }
            PropertyChanges { target: primary; down: true; hoverPreview: true }
            PropertyChanges { target: bare; down: true }
        },
        State {
            name: "focused"
            StateChangeScript { script: outlined.forceActiveFocus(Qt.TabFocusReason) }
        },
        State {
            name: "disabled"
            PropertyChanges { target: outlined; disabledReason: "No outcome list configured for this account yet"; hoverPreview: true }
            PropertyChanges { target: primary; disabledReason: "Not available" }
            PropertyChanges { target: bare; disabledReason: "Not available" }
        },
        State {
            name: "busy"
            PropertyChanges { target: outlined; busy: true; label: "Importing…" }
            PropertyChanges { target: primary; busy: true }
            PropertyChanges { target: bare; busy: true }
        }
    ]
}

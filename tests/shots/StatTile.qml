// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Layouts
import OrvixDialer

// Headline figures as the statistics pages place them: one to four columns.
Item {
    id: root

    property var shotWidths: [260, 720]

    implicitWidth: 720
    implicitHeight: grid.implicitHeight + 16

    Rectangle {
        anchors.fill: parent
        color: Theme.bg
    }

    GridLayout {
        id: grid
        x: 8
        y: 8
        width: root.width - 16
        columns: root.width < 400 ? 1 : 3
        columnSpacing: 10
        rowSpacing: 10

        StatTile { id: total; Layout.fillWidth: true; label: "TOTAL CALLS"; value: "1,284"; sub: "+12% on last week" }
        StatTile { id: connected; Layout.fillWidth: true; label: "CONNECTED"; value: "842"; icon: "check"; accent: Theme.green; sub: "65.6% of calls" }
        StatTile { id: avg; Layout.fillWidth: true; label: "AVERAGE DURATION"; value: "3m 20s"; icon: "clock"; accent: Theme.amber }
    }

    states: [
        State {
            name: "empty"
            PropertyChanges { target: total; value: "0"; sub: "" }
            PropertyChanges { target: connected; value: "0"; sub: "" }
            PropertyChanges { target: avg; value: "0s" }
        },
        State {
            name: "long"
            PropertyChanges { target: total; label: "TOTAL CALLS PLACED AND RECEIVED THIS QUARTER"; value: "1,284,551,902" }
            PropertyChanges { target: connected; sub: "A sub-line far too long to fit beside the figure in a narrow tile" }
            PropertyChanges { target: avg; accent: "#60a5fa"; label: "TRANSFERS" }
        },
        State {
            name: "unknown-icon"
            PropertyChanges { target: total; icon: "no-such-glyph" }
        }
    ]
}

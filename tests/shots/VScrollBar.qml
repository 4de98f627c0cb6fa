// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls.Basic
import OrvixDialer

// A list that overflows shows the bar; one whose rows fit shows none.
Item {
    id: root

    implicitWidth: 220
    implicitHeight: 200

    Rectangle {
        anchors.fill: parent
        color: Theme.bg
    }

    ListView {
        id: list
        anchors.fill: parent
        anchors.margins: 8
        clip: true
        model: 30
        delegate: Text {
            required property int index
            width: ListView.view.width - 12
            height: 24
            text: "Row " + (index + 1)
            textFormat: Text.PlainText
            color: Theme.text
            font.family: Theme.fontUi
            font.pixelSize: 12
            verticalAlignment: Text.AlignVCenter
        }
        ScrollBar.vertical: VScrollBar {}
    }

    states: [
        State {
            name: "scrolled"
            PropertyChanges { target: list; contentY: 300 }
        },
        State {
            name: "fits"
            PropertyChanges { target: list; model: 5 }
        }
    ]
}

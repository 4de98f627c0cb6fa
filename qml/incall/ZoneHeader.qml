// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Layouts
import OrvixDialer

// The heading of a board zone: its label, a count pill and a hairline to the right edge.
RowLayout {
    id: root

    property string title: ""
    property int count: 0
    // The pill's text colour; its fill is the same colour, faint.
    property color pill: Theme.textFaint

    Layout.fillWidth: true
    spacing: 8
    // The zone's label and its count, as one heading.
    Accessible.role: Accessible.StaticText
    Accessible.name: root.count > 0 ? root.title + ", " + root.count : root.title

    Text {
        text: root.title
        color: Theme.textFaint
        font.family: Theme.fontUi
        font.pixelSize: 10
        font.bold: true
        font.letterSpacing: 1.3
    }
    Rectangle {
        visible: root.count > 0
        radius: 999
        color: Qt.rgba(root.pill.r, root.pill.g, root.pill.b, 0.16)
        implicitWidth: zc.implicitWidth + 12
        implicitHeight: 16

        Text {
            id: zc
            anchors.centerIn: parent
            text: root.count
            color: root.pill
            font.family: Theme.fontUi
            font.pixelSize: 10
            font.bold: true
        }
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: Theme.borderSoft
    }
}

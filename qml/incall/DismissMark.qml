// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// The small "x" that dismisses an answer; its click area reaches 5 px past the glyph on every side.
Item {
    id: root

    signal clicked()

    implicitWidth: 11
    implicitHeight: 11

    Icon {
        anchors.fill: parent
        name: "x"
        size: 11
        color: Theme.textFaint
    }
    MouseArea {
        anchors.fill: parent
        anchors.margins: -5
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
}

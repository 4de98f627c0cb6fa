// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls.Basic

// The slim vertical scroll bar of lists and scrolling pages. It stays shown, without fading,
// exactly while the content overflows its view.
ScrollBar {
    id: root

    orientation: Qt.Vertical
    policy: root.size < 1.0 ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
    implicitWidth: 10
    padding: 2
    background: null

    contentItem: Rectangle {
        implicitWidth: 5
        radius: width / 2
        // The same white tints in both modes.
        color: root.pressed ? Theme.textDim : root.hovered ? Qt.rgba(1, 1, 1, 0.42) : Qt.rgba(1, 1, 1, 0.24)
        Behavior on color {
            ColorAnimation { duration: 120 }
        }
    }
}

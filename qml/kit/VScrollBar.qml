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

    // The thumb's wash at alpha `a`: white on the dark surfaces, black on the light ones, where
    // a white thumb would not show.
    function wash(a) { return Theme.dark ? Qt.rgba(1, 1, 1, a) : Qt.rgba(0, 0, 0, a) }

    contentItem: Rectangle {
        implicitWidth: 5
        radius: width / 2
        color: root.pressed ? Theme.textDim : root.hovered ? root.wash(0.42) : root.wash(0.24)
        Behavior on color {
            ColorAnimation { duration: 120 }
        }
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The ring that shows which control the keyboard is on. Placed inside the control (it fills its
// parent and reaches 3 px beyond it), shown while the control has visual focus.
import QtQuick

Rectangle {
    id: root
    /// Whether the ring shows: the control's visualFocus (activeFocus for a plain Item).
    property bool shown: false
    /// The corner radius of the control it surrounds.
    property real innerRadius: Theme.radius

    anchors.fill: parent
    anchors.margins: -3
    radius: root.innerRadius + 3
    color: "transparent"
    border.width: 2
    // The accent's text tint: the plain accent is too dark to see on the dark surfaces.
    border.color: Theme.brandLight
    visible: root.shown
    z: 100
}

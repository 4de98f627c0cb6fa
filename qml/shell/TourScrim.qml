// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// The tour's dim over the window: one sheet while no element is highlighted, else four panels
// round the spot, so the element keeps its own look, and a ring on the spot's edge.
Item {
    id: root

    // The tour overlay, whose spot this dims round.
    property var tour: null

    // Without a spot: one sheet that fades in as the tour starts.
    Rectangle {
        objectName: "tourSheet"
        anchors.fill: parent
        visible: !root.tour.hasSpot
        color: root.tour.scrim
        opacity: root.tour.running ? 1 : 0
        Behavior on opacity { enabled: !Theme.reducedMotion; NumberAnimation { duration: Theme.dur } }
    }
    // With a spot: four panels around it, so the element keeps its own look.
    Rectangle {
        objectName: "tourPanelAbove"
        visible: root.tour.hasSpot
        color: root.tour.scrim
        width: root.width
        height: Math.max(0, root.tour.sy)
    }
    Rectangle {
        objectName: "tourPanelBelow"
        visible: root.tour.hasSpot
        color: root.tour.scrim
        y: root.tour.sy + root.tour.sh
        width: root.width
        height: Math.max(0, root.height - (root.tour.sy + root.tour.sh))
    }
    Rectangle {
        objectName: "tourPanelLeft"
        visible: root.tour.hasSpot
        color: root.tour.scrim
        y: root.tour.sy
        width: Math.max(0, root.tour.sx)
        height: root.tour.sh
    }
    Rectangle {
        objectName: "tourPanelRight"
        visible: root.tour.hasSpot
        color: root.tour.scrim
        x: root.tour.sx + root.tour.sw
        y: root.tour.sy
        width: Math.max(0, root.width - (root.tour.sx + root.tour.sw))
        height: root.tour.sh
    }

    Rectangle {
        objectName: "tourRing"
        visible: root.tour.hasSpot
        x: root.tour.sx
        y: root.tour.sy
        width: root.tour.sw
        height: root.tour.sh
        radius: 12
        color: "transparent"
        border.width: 2
        border.color: Theme.brand
    }
}

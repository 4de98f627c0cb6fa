// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick

// Sees every turn of the wheel and every drag over what it covers and passes it on untouched to
// what lies under it, so the page, a board or a card still scrolls.
Item {
    id: root

    // A turn of the wheel, or a press that travelled far enough to be a drag.
    signal scrolled()

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.NoButton
        onWheel: (wheel) => {
            root.scrolled()
            wheel.accepted = false
        }
    }
    PointHandler {
        id: dragWatch
        // A press that travels is a drag: of the page, a scroll bar or a list.
        readonly property bool dragged: dragWatch.active
            && Math.abs(dragWatch.point.position.y - dragWatch.point.pressPosition.y)
               + Math.abs(dragWatch.point.position.x - dragWatch.point.pressPosition.x)
               >= Qt.styleHints.startDragDistance // qmllint disable
        onDraggedChanged: if (dragWatch.dragged) root.scrolled()
    }
}

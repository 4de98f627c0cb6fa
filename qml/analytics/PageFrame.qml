// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import OrvixDialer

// The scrolling frame of a report page: padded, vertical only, with a gutter for the scroll
// bar while the content overflows so the bar never covers it. Children go into one column.
Rectangle {
    id: root

    default property alias content: col.data
    readonly property alias flick: flick
    readonly property alias column: col
    // The width the content has, the scroll bar's gutter included.
    readonly property real areaWidth: flick.width - 2 * root._ringRoom
    // Keeps what the pointer or the keyboard is on where it is drawn while the page's content
    // changes around it (a note coming or going).
    property alias keepsPlace: anchor.enabled
    // Where the pointer rests on the page: notes that come and go above the content wait for it.
    readonly property alias pointerRest: pageRest

    color: "transparent"

    // The clip stands this far outside the column, in the page's padding: the keyboard's ring
    // round a control at the column's edge shows whole.
    readonly property int _ringRoom: 4

    KeyboardReveal { area: flick }
    PointerRest {
        id: pageRest
        area: root
    }
    // The scroll bar's gutter comes and goes with the overflow, moving what stands at the
    // column's right edge: not while the pointer rests on the page.
    PointerHold {
        id: gutterHold
        rest: pageRest
        value: flick.overflow
    }
    // The page's length: content going near its end would pull a page scrolled there down under
    // the pointer, so the room it leaves stays, empty, until the pointer moves. Only room is kept:
    // what the page shows changes at once.
    PointerHold {
        id: lengthHold
        rest: pageRest
        growsAtOnce: true
        value: col.implicitHeight + 2 * root._ringRoom
    }
    ScrollAnchor {
        id: anchor
        area: flick
        content: col
        enabled: false
        keepsLowestLine: false
    }

    Flickable {
        id: flick

        readonly property bool overflow: flick.contentHeight > flick.height

        anchors.fill: parent
        anchors.leftMargin: Theme.pagePadH - root._ringRoom
        anchors.rightMargin: Theme.pagePadH - root._ringRoom
        anchors.topMargin: Theme.pagePadV - root._ringRoom
        anchors.bottomMargin: Theme.pagePadV - root._ringRoom
        clip: true
        contentWidth: flick.width
        contentHeight: lengthHold.shown
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: VScrollBar {}

        ColumnLayout {
            id: col
            x: root._ringRoom
            y: root._ringRoom
            width: root.areaWidth - (gutterHold.shown ? 14 : 0)
            spacing: 16
        }
    }
}

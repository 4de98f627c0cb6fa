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

    color: "transparent"

    KeyboardReveal { area: flick }

    Flickable {
        id: flick

        readonly property bool overflow: flick.contentHeight > flick.height

        anchors.fill: parent
        anchors.leftMargin: Theme.pagePadH
        anchors.rightMargin: Theme.pagePadH
        anchors.topMargin: Theme.pagePadV
        anchors.bottomMargin: Theme.pagePadV
        clip: true
        contentWidth: flick.width
        contentHeight: col.implicitHeight
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: VScrollBar {}

        ColumnLayout {
            id: col
            width: flick.width - (flick.overflow ? 14 : 0)
            spacing: 16
        }
    }
}

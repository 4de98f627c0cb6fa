// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import OrvixDialer

// The call's outcome, chosen during the wrap-up: the disposition picker in a green-tinted card
// that scrolls inside its own height.
Rectangle {
    id: root

    // The in-call screen whose flags and functions this section reads.
    property Item view: null

    // The height at which the whole picker shows without scrolling.
    readonly property real fullHeight: dispCol.implicitHeight + 28
    // The tallest the card may grow.
    readonly property real capHeight: Math.max(150, 0.45 * (root.view ? root.view.height : 0))
    // Puts the keyboard on the first outcome; false when there is none to choose.
    function focusFirstChip() {
        return picker.focusFirstChip()
    }

    // The picker needs more height than the card has.
    readonly property bool scrolls: dispFlick.contentHeight > dispFlick.height

    visible: call.state === "completed"
    implicitHeight: Math.min(root.fullHeight, root.capHeight)
    Layout.maximumHeight: root.capHeight
    Layout.minimumHeight: Math.min(root.fullHeight, 150)
    clip: true
    radius: Theme.radiusXl
    color: Qt.rgba(Theme.green.r, Theme.green.g, Theme.green.b, 0.07)
    border.color: Qt.rgba(Theme.green.r, Theme.green.g, Theme.green.b, 0.30)
    border.width: 1

    Flickable {
        id: dispFlick
        objectName: "dispFlick"
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 14
        anchors.bottomMargin: 14
        contentWidth: width
        contentHeight: dispCol.implicitHeight
        interactive: root.scrolls
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: VScrollBar {}

        ColumnLayout {
            id: dispCol
            width: dispFlick.width
            spacing: 10

            DispositionPicker {
                id: picker
                objectName: "dispositionPicker"
                Layout.fillWidth: true
            }
        }
    }
}

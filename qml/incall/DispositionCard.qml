// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import OrvixDialer

// The call's outcome, chosen during the wrap-up: the disposition picker in a green-tinted card
// whose chips scroll inside its own height. The sub-dispositions and the note sit under them,
// outside the scroll, so they are in view however many chips there are, and choosing an outcome
// fills the row kept for its sub-dispositions without scrolling the chip under the pointer
// away. Only the keyboard scrolls the chips, to follow the control it moved to.
Rectangle {
    id: root

    // The in-call screen whose flags and functions this section reads.
    property Item view: null

    // The height at which the whole picker shows without scrolling.
    readonly property real fullHeight: dispCol.implicitHeight + dispCol.spacing + pinnedNote.implicitHeight + 28
                                       + (pinnedSub.visible ? pinnedSub.implicitHeight + dispCol.spacing : 0)
    // The tallest the card may grow.
    readonly property real capHeight: Math.max(150, 0.45 * (root.view ? root.view.height : 0))
    // Puts the keyboard on the first outcome; false when there is none to choose.
    function focusFirstChip() {
        return picker.focusFirstChip()
    }

    // The picker needs more height than the card has; a sliver of a pixel is rounding, not a
    // reason to scroll the chips under the pointer.
    readonly property bool scrolls: dispFlick.contentHeight > dispFlick.height + 1

    visible: call.state === "completed"
    implicitHeight: Math.min(root.fullHeight, root.capHeight)
    Layout.maximumHeight: root.capHeight
    Layout.minimumHeight: Math.min(root.fullHeight, 150)
    clip: true
    radius: Theme.radiusXl
    color: Qt.rgba(Theme.green.r, Theme.green.g, Theme.green.b, 0.07)
    border.color: Qt.rgba(Theme.green.r, Theme.green.g, Theme.green.b, 0.30)
    border.width: 1

    // The keyboard scrolls the chips to follow the control it moved to, with room above for the
    // "Suggested" badge that sits over a chip's top edge; a click moves no chip.
    KeyboardReveal {
        area: dispFlick
        margin: 10
    }

    Flickable {
        id: dispFlick
        objectName: "dispFlick"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: pinnedSub.visible ? pinnedSub.top : pinnedNote.top
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 14
        anchors.bottomMargin: dispCol.spacing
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
                noteInside: false
                note: pinnedNote
                subInside: false
            }
        }
    }

    DispositionSubRow {
        id: pinnedSub
        picker: picker
        visible: picker.subShown
        height: pinnedSub.implicitHeight
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: pinnedNote.top
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.bottomMargin: dispCol.spacing
    }

    DispositionNote {
        id: pinnedNote
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.bottomMargin: 14
    }
}

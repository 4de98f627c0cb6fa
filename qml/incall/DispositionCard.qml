// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import OrvixDialer
import "DataFieldLogic.js" as Fields

// The call's outcome, chosen during the wrap-up: the disposition picker in a green-tinted card
// whose chips scroll inside its own height. The note sits under them, outside the scroll, so it
// is in view and under the pointer however many chips and sub-dispositions there are.
Rectangle {
    id: root

    // The in-call screen whose flags and functions this section reads.
    property Item view: null

    // The height at which the whole picker shows without scrolling.
    readonly property real fullHeight: dispCol.implicitHeight + dispCol.spacing + pinnedNote.implicitHeight + 28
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

    // Scrolls the chips so the one the keyboard moved to is in view.
    function _showFocus() {
        const item = root.Window.activeFocusItem
        if (!item || !root.scrolls || !root._inside(item, dispFlick.contentItem))
            return
        const top = item.mapToItem(dispFlick.contentItem, 0, 0).y
        // Room above for the "Suggested" badge that sits over a chip's top edge.
        dispFlick.contentY = Fields.scrollToShow(dispFlick.contentY, dispFlick.height, dispFlick.contentHeight,
                                                 top, item.height, 10)
    }
    function _inside(item, container) {
        for (let p = item; p; p = p.parent) {
            if (p === container)
                return true
        }
        return false
    }
    readonly property Item _focusItem: root.Window.activeFocusItem
    on_FocusItemChanged: Qt.callLater(root._showFocus) // qmllint disable

    // A choice that has sub-dispositions scrolls them into view: they appear under the chips,
    // where a short card would otherwise keep them out of sight. Looked at again once the
    // layout has grown to hold them.
    function _showSubOptions() {
        const block = picker.subBlock
        if (!block || !block.visible || block.height <= 0 || !root.scrolls)
            return
        const top = block.mapToItem(dispFlick.contentItem, 0, 0).y
        dispFlick.contentY = Fields.scrollToShow(dispFlick.contentY, dispFlick.height, dispFlick.contentHeight,
                                                 top, block.height, 0)
    }
    Connections {
        target: picker
        function onSubOptionsChanged() { Qt.callLater(root._showSubOptions) } // qmllint disable
    }
    // Their row has its room kept, so the content does not grow: looked at once they are laid out.
    Connections {
        target: picker.subBlock
        function onHeightChanged() { Qt.callLater(root._showSubOptions) } // qmllint disable
    }

    Flickable {
        id: dispFlick
        objectName: "dispFlick"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: pinnedNote.top
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 14
        anchors.bottomMargin: dispCol.spacing
        contentWidth: width
        contentHeight: dispCol.implicitHeight
        interactive: root.scrolls
        onContentHeightChanged: if (picker.subOptions.length > 0) Qt.callLater(root._showSubOptions) // qmllint disable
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
            }
        }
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

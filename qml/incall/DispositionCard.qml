// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import OrvixDialer

// The call's outcome, chosen during the wrap-up: the disposition picker in a green-tinted card
// as tall as the whole picker. It never scrolls inside: every outcome, the card's heading with
// Clear, the sub-dispositions and the note show together, and where the window is short the
// page scrolls as a whole. Choosing an outcome fills the row kept for its sub-dispositions, so
// the card keeps its height and nothing in it moves under the pointer.
Rectangle {
    id: root

    // The height at which the whole picker shows: the picker plus the card's insets.
    readonly property real fullHeight: dispCol.implicitHeight + 28

    // Puts the keyboard on the first outcome; false when there is none to choose.
    function focusFirstChip() {
        return picker.focusFirstChip()
    }

    visible: call.state === "completed"
    implicitHeight: root.fullHeight
    // The layout may not squeeze it: what it cannot show the page scrolls to.
    Layout.minimumHeight: root.fullHeight
    radius: Theme.radiusXl
    color: Qt.rgba(Theme.green.r, Theme.green.g, Theme.green.b, 0.07)
    border.color: Qt.rgba(Theme.green.r, Theme.green.g, Theme.green.b, 0.30)
    border.width: 1

    // The picker's chips, then the card's own row of sub-dispositions and its note, which the
    // picker is handed.
    ColumnLayout {
        id: dispCol
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 14
        spacing: 10

        DispositionPicker {
            id: picker
            objectName: "dispositionPicker"
            Layout.fillWidth: true
            // The whole card: its chips, sub-dispositions and note all move as the catalogue changes.
            restArea: root
            noteInside: false
            note: pinnedNote
            subInside: false
        }
        DispositionSubRow {
            picker: picker
            visible: picker.subShown
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
        }
        DispositionNote {
            id: pinnedNote
            Layout.fillWidth: true
        }
    }
}

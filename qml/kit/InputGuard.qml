// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick

// Lies over what came under a resting pointer (a strip over the page's edge) and takes every
// press, wheel and hover there without acting: a click the agent aimed at what lay beneath does
// nothing, neither there nor on what came. The page takes it away once the pointer moves.
MouseArea {
    // Tells the resting-pointer check that a press here does nothing: covering the control under
    // the pointer is no move of it.
    readonly property bool guardsRestingPointer: true

    acceptedButtons: Qt.AllButtons
    hoverEnabled: true
    onWheel: (wheel) => wheel.accepted = true
}

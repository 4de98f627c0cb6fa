// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick

// Says above a list how many of the items the backend gave could not be read and are left out
// of it. While the pointer rests on the page (`rest`) the note neither comes, goes nor changes
// until it moves, so nothing moves under it; `waiting` says a change waits (for a WaitCue).
ReadText {
    id: root

    // The page's resting pointer; none: the note follows the count at once.
    property PointerRest rest: null
    // Items left out.
    property int count: 0
    // What the note says of one item, and of more ("%1" the number).
    property string one: ""
    property string many: ""
    // The count as the note shows it.
    readonly property int shownCount: hold.shown || 0
    readonly property bool waiting: hold.waiting

    visible: root.shownCount > 0
    text: root.shownCount === 1 ? root.one : root.many.arg(root.shownCount)
    color: Theme.amber
    font.family: Theme.fontUi
    font.pixelSize: 13
    wrapMode: Text.Wrap

    PointerHold {
        id: hold
        rest: root.rest
        value: root.count
    }
}

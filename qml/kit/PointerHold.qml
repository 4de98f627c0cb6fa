// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick

// What a page shows of a changing value that lays it out (a note above a list, a footer's room,
// a scroll bar's gutter): the value itself, except while the pointer rests on the page, when it
// stays as it was until the pointer moves or leaves (or the agent turns to the keyboard), so
// nothing moves under the pointer.
Item {
    id: root

    // Where the pointer rests (the page's PointerRest).
    property PointerRest rest: null
    // The value as it is.
    property var value
    // A larger number shows at once: room added at a list's end moves nothing above it.
    property bool growsAtOnce: false
    // The value as the page shows it.
    property var shown: root.value
    // A change waits for the pointer: the page may say so (WaitCue) without moving anything.
    // Compared by content: a list or record built anew alike is no change.
    readonly property bool waiting: root._pending && root.shown !== root.value && !root._alike(root.shown, root.value)

    // Two lists alike row by row, a row the same object or alike written out; two records alike
    // written out. (A list's rows are mostly the same objects: no need to write them all out.)
    function _alike(a, b) {
        if (typeof a !== "object" || a === null || typeof b !== "object" || b === null)
            return false
        if (!Array.isArray(a) || !Array.isArray(b))
            return JSON.stringify(a) === JSON.stringify(b)
        if (a.length !== b.length)
            return false
        for (let i = 0; i < a.length; ++i) {
            if (a[i] !== b[i] && JSON.stringify(a[i]) !== JSON.stringify(b[i]))
                return false
        }
        return true
    }

    // The value changed since it was last shown.
    property bool _pending: false

    // Shows the value as it is now, whatever the pointer does: the agent's own action.
    function take() {
        root._pending = false
        if (root.shown !== root.value)
            root.shown = root.value
    }

    width: 0
    height: 0
    // Takes no room, not even a layout's spacing.
    visible: false
    onValueChanged: {
        if (!root.rest || !root.rest.resting || (root.growsAtOnce && root.value > root.shown))
            root.take()
        else
            root._pending = true
    }
    Component.onCompleted: root.shown = root.value
    // Nowhere left for the pointer to rest: what waited shows.
    onRestChanged: if (!root.rest) root.take()

    Connections {
        target: root.rest
        enabled: root._pending
        function onReleased() { root.take() }
    }
}

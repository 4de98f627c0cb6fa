// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// The strips under the header (the update banner and the notices, each with a `shown`), stacked
// in their order, and the room they take above the page. While the pointer rests on the page
// below the header nothing there moves: a strip that goes leaves its room empty, one that comes
// shows at once over the page's top edge below the others, and the room follows once the pointer
// moves or leaves, a key is pressed, the keyboard moves or the window is left. What lies over the
// page takes no press, wheel or hover until then: a click aimed at the page beneath, or at where
// a strip's button came, does nothing.
Item {
    id: root

    // What the pointer rests over when it rests on the page: the window's root, so that a popup
    // over the page counts too.
    property Item restArea: null
    // The page the strips lie over while the pointer rests: a control of it that has the keyboard
    // is never covered, since keys would still act on it unseen. The room is made at once instead,
    // before what the pointer rests on.
    property Item page: null
    // The height the strips take above the page.
    readonly property real room: root._room

    property real _room: 0
    // What lies over the page's edge while the pointer rests.
    property real _over: 0
    // The room each strip holds, in the strips' order.
    property var _rooms: []
    // Read so that any strip coming, going or changing its height places them again.
    readonly property var _wanted: root._strips().map(s => s.shown === true ? s.implicitHeight : 0)

    height: root._room + root._over
    on_WantedChanged: root._place(false)
    Component.onCompleted: root._place(true)

    function _strips() {
        const out = []
        for (let i = 0; i < root.children.length; ++i) {
            if (root.children[i].shown !== undefined)
                out.push(root.children[i])
        }
        return out
    }
    // Whether the pointer rests on the page below the strips' top.
    function _restsBelow() {
        if (!rest.resting)
            return false
        const at = root.mapFromItem(null, rest.at.x, rest.at.y)
        return at.x >= 0 && at.x < root.width && at.y >= 0
    }
    // Whether the control that shows it has the keyboard (its ring, or the cursor in a field),
    // in the page, lies in the band from `top` down `height` pixels of the stack. A control given
    // the keyboard without its ring (End as a call starts by the pointer) shows nothing a strip
    // could hide, unless `ringOrNot`.
    function _keyboardUnder(top, height, ringOrNot) {
        const w = root.Window.window
        const f = w ? w.activeFocusItem : null
        // A pane holding the keyboard (half the page or more) shows round the strips.
        if (!f || !root.page || height <= 0 || !f.visible || f.height > root.page.height / 2)
            return false
        if (!ringOrNot && f.visualFocus === false && !(f instanceof TextInput) && !(f instanceof TextEdit))
            return false
        let inPage = false
        for (let p = f; p && !inPage; p = p.parent)
            inPage = p === root.page
        if (!inPage)
            return false
        const at = f.mapToItem(root, 0, 0)
        return at.y < top + height && at.y + f.height > top && at.x < root.width && at.x + f.width > 0
    }
    function _place(released) {
        const strips = root._strips()
        const wanted = root._wanted
        let holds = !released && root._restsBelow() && root._rooms.length === strips.length
        if (holds) {
            // What would lie over the page's edge: the strips that come, below the room kept.
            let over = 0
            let kept = 0
            for (let i = 0; i < strips.length; ++i) {
                if (root._rooms[i] > 0)
                    kept += root._rooms[i]
                else if (strips[i].shown === true)
                    over += strips[i].implicitHeight
            }
            holds = !root._keyboardUnder(kept, over)
        }
        // Released with nothing waiting: a move of the pointer changes nothing.
        if (released && root._over === 0 && String(root._rooms) === String(wanted))
            return
        if (!holds)
            root._rooms = wanted
        let y = 0
        for (let i = 0; i < strips.length; ++i) {
            const s = strips[i]
            s.visible = s.shown === true && root._rooms[i] > 0
            if (root._rooms[i] > 0) {
                s.y = y
                y += root._rooms[i]
            }
        }
        root._room = y
        for (let i = 0; i < strips.length; ++i) {
            const s = strips[i]
            if (s.shown === true && !(root._rooms[i] > 0)) {
                s.y = y
                s.visible = true
                y += s.implicitHeight
            }
        }
        root._over = y - root._room
    }

    PointerRest {
        id: rest
        area: root.restArea
        onReleased: root._place(true)
    }
    // A key while what lies over the page's edge covers the control with the keyboard (one that
    // took it without its ring: End as a call starts by the pointer): the key makes the room, as
    // any key does, and goes no further, so it never acts on a control it cannot be seen on.
    KeyWatch {
        id: coveredKeys
        ahead: true
        window: root.Window.window
        onPressed: {
            if (root._over > 0 && root._keyboardUnder(root._room, root._over, true))
                coveredKeys.swallow()
        }
    }

    // Under what lies over the page: the page does not show through.
    Rectangle {
        y: root._room
        z: -1
        width: root.width
        height: root._over
        visible: root._over > 0
        color: Theme.bgTop
    }
    // Over it: no press, wheel or hover reaches the strips or the page beneath before the
    // pointer moves.
    InputGuard {
        objectName: "stripsOverPage"
        y: root._room
        z: 1
        width: root.width
        height: root._over
        visible: root._over > 0
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// The strips under the header (the update banner and the notices, each with a `shown`), stacked
// in their order, and the room they take above the page. While the pointer rests on the page
// below the header nothing there moves: a strip that goes leaves its room empty, one that comes
// lies over the page's top edge below the others (and waits while the pointer rests where it
// would lie); the room follows once the pointer moves or leaves.
Item {
    id: root

    // What the pointer rests over when it rests on the page: the window's root, so that a popup
    // over the page counts too.
    property Item restArea: null
    // The height the strips take above the page.
    readonly property real room: root._room

    property real _room: 0
    // What comes while the pointer rests, drawn over the page's edge.
    property real _over: 0
    // The room each strip holds, in the strips' order.
    property var _rooms: []
    // Read so that any strip coming or going places them again.
    readonly property var _shown: root._strips().map(s => s.shown === true)

    height: root._room + root._over
    on_ShownChanged: root._place(false)
    Component.onCompleted: root._place(true)

    function _strips() {
        const out = []
        for (let i = 0; i < root.children.length; ++i) {
            if (root.children[i].shown !== undefined)
                out.push(root.children[i])
        }
        return out
    }
    // The pointer rests on the page at this height below the strips' top, or -1 when it does not
    // rest there.
    function _restingAt() {
        if (!rest.resting)
            return -1
        const at = root.mapFromItem(null, rest.at.x, rest.at.y)
        return at.x >= 0 && at.x < root.width && at.y >= 0 ? at.y : -1
    }
    function _place(released) {
        const strips = root._strips()
        const at = released ? -1 : root._restingAt()
        if (at < 0 || root._rooms.length !== strips.length)
            root._rooms = strips.map(s => s.shown === true ? s.implicitHeight : 0)
        let y = 0
        const coming = []
        for (let i = 0; i < strips.length; ++i) {
            const s = strips[i]
            if (root._rooms[i] > 0) {
                s.y = y
                s.visible = s.shown === true
                y += root._rooms[i]
            } else {
                s.visible = false
                if (s.shown === true)
                    coming.push(s)
            }
        }
        root._room = y
        let over = 0
        for (const s of coming)
            over += s.implicitHeight
        const waits = at >= y && at < y + over
        for (const s of coming) {
            s.y = y
            s.visible = !waits
            y += s.implicitHeight
        }
        root._over = waits ? 0 : over
    }

    PointerRest {
        id: rest
        area: root.restArea
        onReleased: root._place(true)
    }

    // Under what lies over the page: the page does not show through, nor take its clicks.
    Rectangle {
        objectName: "stripsOverPage"
        y: root._room
        z: -1
        width: root.width
        height: root._over
        visible: root._over > 0
        color: Theme.bgTop

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            onWheel: (wheel) => wheel.accepted = true
        }
    }
}

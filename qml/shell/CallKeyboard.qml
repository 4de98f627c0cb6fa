// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import "../kit/FocusReturn.js" as FocusReturn

// Where the keyboard goes around a call. As a call starts (from the dialer, a call back, a
// follow-up, an answer) it goes to the call's End, or Cancel while it rings: whatever started the
// call is gone or hidden under the call's page. Once the call is over it goes back to the control
// the call was started from, when that is still there and showing, else to the dialer's number
// field with the number selected. The ring shows where keys started the call.
Item {
    id: root

    // The window: its focused item, its pages and its number field.
    property var win: null

    // The control that last had the keyboard while no call was up, and whether the agent was on
    // the keys there (its ring showed, or it is a field being typed in).
    property Item _origin: null
    property bool _originRing: false
    // A call's page came and the keyboard is not yet back; what is focused meanwhile (the dialer
    // built again as the call goes, say) is not noted.
    property bool _returning: false
    // The page the origin lives on, while it fades in again.
    property Item _waitFor: null

    readonly property var _body: root.win ? root.win.body : null
    readonly property var _callPage: root._body ? root._body.slots["incall"] : null

    width: 0
    height: 0

    function _note() {
        if (call.state !== "idle" || root._returning || !root.win)
            return
        let f = root.win.activeFocusItem
        if (f === root.win.contentItem)
            f = null
        root._origin = f
        root._originRing = !!f && (f.visualFocus === true || f instanceof TextInput || f instanceof TextEdit)
    }

    // The page slot of the body that holds `item`, or null outside the body.
    function _slotOf(item) {
        for (let p = item; p; p = p.parent) {
            if (p.parent === root._body)
                return p
        }
        return null
    }

    // Still in the window. A list hidden under the call leaves its model's changes for its next
    // layout: the row of a call that has gone would still stand there, and be deleted once the
    // list shows. Laid out now, a list drops such a row's item from the window at once.
    function _inWindow(item) {
        let top = item
        for (let p = item; p; p = p.parent) {
            if (typeof p.forceLayout === "function")
                p.forceLayout()
        }
        while (top.parent)
            top = top.parent
        return top === root.win.contentItem.parent
    }

    function _giveBack() {
        if (!root._returning || call.state !== "idle" || !root.win)
            return
        // A call ringing in as this one goes: its overlay holds the keyboard until it goes.
        if (root.win.incomingSlot.active)
            return
        let o = root._origin
        const slot = o ? root._slotOf(o) : null
        const current = root._body ? root._body.slots[root.win.currentView] : null
        // A page the agent is on comes back with a fade: wait for it to show.
        if (o && slot && slot === current && !slot.visible) {
            root._waitFor = slot
            return
        }
        if (o && !root._inWindow(o))
            o = null
        root._waitFor = null
        root._returning = false
        if (o && o.visible && (!slot || slot === current)) {
            FocusReturn.restore({ "item": o, "ring": root._originRing })
        } else {
            root.win.currentView = "dialer"
            root.win.focusNumberField()
        }
        root._note()
    }

    Connections {
        target: root.win
        function onActiveFocusItemChanged() { root._note() }
    }
    Connections {
        target: root._origin
        ignoreUnknownSignals: true
        function onVisualFocusChanged() { root._note() }
    }
    // The call's page comes as a call starts and goes once it is over (filed, or ended unanswered).
    Connections {
        target: root._callPage
        function onItemChanged() {
            root._returning = true
            Qt.callLater(root._callPage.item ? root._toEnd : root._giveBack) // qmllint disable
        }
    }
    Connections {
        target: root._waitFor
        function onVisibleChanged() { root._giveBack() }
    }
    Connections {
        target: root.win ? root.win.incomingSlot : null
        function onActiveChanged() { Qt.callLater(root._giveBack) } // qmllint disable
    }

    function _toEnd() {
        const page = root._callPage ? root._callPage.item : null
        if (page && call.state !== "idle")
            page.takeKeyboard(root._originRing)
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick

// Keeps the keyboard on the call's controls when the bar they are in changes. The window resized
// across the wide threshold, or the bar pinned under a short page, hides one bar and shows
// another; a control hidden with its bar keeps the keyboard unseen, where Return still presses it
// and Tab goes on from it. The keyboard moves to the same control in the bar now shown, by what
// it does, with its ring when the keys had put it there; to that bar's End where the control has
// no counterpart there that takes the keyboard. The in-call screen puts one beside its bars.
Item {
    id: root

    // Every place the call's controls can be, each with `controls`: what each control does, and
    // the control.
    property var bars: []
    // End (Cancel while the call rings) in the bar shown.
    property Item end: null
    // Moves the keyboard only while the call is up: once it ends the wrap-up takes it.
    property bool live: true

    readonly property string _shown: root.bars.map(b => b.visible).join()

    function _inside(item, container) {
        for (let p = item; p; p = p.parent) {
            if (p === container)
                return true
        }
        return false
    }
    function _follow() {
        const f = root.Window.activeFocusItem
        if (!f || f.visible || !root.live)
            return
        let role = ""
        for (const b of root.bars) {
            for (const r in b.controls) {
                if (root._inside(f, b.controls[r]))
                    role = r
            }
        }
        if (role === "")
            return
        let to = null
        for (const b of root.bars) {
            const c = b.controls[role]
            if (b.visible && c && c.visible && c.enabled)
                to = c
        }
        to = to || root.end
        if (!to || !to.visible)
            return
        const keys = f.visualFocus === undefined || f.visualFocus === true
        to.forceActiveFocus(keys ? Qt.TabFocusReason : Qt.OtherFocusReason)
    }

    width: 0
    height: 0
    // Once every bar has taken its new visibility.
    on_ShownChanged: Qt.callLater(root._follow) // qmllint disable
}

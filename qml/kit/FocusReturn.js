// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Where the keyboard was when a sheet opened, and putting it back when the sheet closes: on the
// same control, with its ring when it showed one.
.pragma library

// The window's focused item and whether it showed its keyboard ring.
function capture(win) {
    const item = win ? win.activeFocusItem : null
    return { "item": item, "ring": !!item && item.visualFocus === true }
}

// Gives the keyboard back. The closing popup may already have handed it to the same item for
// another reason, so the reason is written too: that is what decides whether its ring shows.
function restore(saved) {
    if (!saved || !saved.item)
        return
    const reason = saved.ring ? Qt.TabFocusReason : Qt.OtherFocusReason
    saved.item.forceActiveFocus(reason)
    if (saved.item.focusReason !== undefined)
        saved.item.focusReason = reason
}

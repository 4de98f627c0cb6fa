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
    give(saved.item, reason)
    if (saved.item.focusReason !== undefined)
        saved.item.focusReason = reason
}

// Puts the keyboard on `item`, the way the item asks to be given it when it says (the dialer's
// number field selects its number, so what is typed next replaces it).
function give(item, reason) {
    if (!item)
        return
    if (typeof item.takeKeyboard === "function")
        item.takeKeyboard(reason)
    else
        item.forceActiveFocus(reason)
}

// A hidden item keeps the keyboard: when `item` hides while it has it, the keyboard moves on to
// the next stop, with its ring.
function handOn(item) {
    if (!item || !item.activeFocus)
        return
    const next = item.nextItemInFocusChain(true)
    if (next && next !== item)
        next.forceActiveFocus(Qt.TabFocusReason)
}

// A list that is one Tab stop, its current row's button the stop after it, hands the keyboard
// back to whatever last had it inside: Tab into it would land on that button, where Space acts on
// the contact or call instead of opening it. Called as the button loses the keyboard: once it has
// gone beyond the list, the list keeps the row as what it comes back to.
function rowKeptByList(row, list) {
    if (row && list && !list.activeFocus)
        row.focus = true
}

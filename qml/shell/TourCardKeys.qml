// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick

// The keyboard on the tour's card: it stays on a button of the card shown, with its ring, and
// Tab and Shift+Tab go round that card's buttons without leaving the tour. Takes no room.
Item {
    id: root

    // What holds the cards shown (the welcome card and a step's popover).
    property var cards: null
    // The welcome card shows, else a step's.
    property bool welcome: true
    // The tour shows: only then does the keyboard go to its card.
    property bool running: false

    width: 0
    height: 0
    visible: false

    // The buttons of the card shown, in their order, that take a press.
    function buttons() {
        if (!root.cards)
            return []
        const names = root.welcome ? ["tourStart", "tourSkipWelcome"] : ["tourSkip", "tourBack", "tourNext"]
        const out = []
        const walk = (it) => {
            for (let i = 0; i < it.children.length; ++i) {
                const c = it.children[i]
                if (names.indexOf(c.objectName) >= 0 && c.visible && c.enabled)
                    out.push(c)
                walk(c)
            }
        }
        walk(root.cards)
        return out.sort((a, b) => names.indexOf(a.objectName) - names.indexOf(b.objectName))
    }
    // The keyboard stays on a button of the card shown: the one it is on while it can be pressed,
    // else the card's first action (Start tour, Next or Finish).
    function toCard() {
        if (!root.running)
            return
        const buttons = root.buttons()
        const w = root.Window.window
        const f = w ? w.activeFocusItem : null
        if (buttons.indexOf(f) >= 0)
            return
        const first = buttons.find(b => b.objectName === "tourStart" || b.objectName === "tourNext")
        if (first)
            first.forceActiveFocus(Qt.TabFocusReason)
    }
    // Tab (`forward`) and Shift+Tab go round the card's buttons.
    function tab(forward) {
        const buttons = root.buttons()
        if (buttons.length === 0)
            return
        const w = root.Window.window
        const at = buttons.indexOf(w ? w.activeFocusItem : null)
        const to = at < 0 ? 0 : (at + (forward ? 1 : buttons.length - 1)) % buttons.length
        buttons[to].forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
    }
}

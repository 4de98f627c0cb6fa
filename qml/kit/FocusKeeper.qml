// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls
import "FocusReveal.js" as FocusReveal
import "FocusReturn.js" as FocusReturn

// Keeps the keyboard where the agent sees it, for the whole window. The window puts one in it.
// - A scroll area around the focused control that changes size (the window resized, a panel or a
//   footer come or gone) can leave the control beyond its fold, where the agent would type into
//   a field they cannot see: once the change is drawn, the control is brought back into view.
//   One already in view stays where it is.
// - A sheet, dialog or picker that closes gives the keyboard back to the control it was opened
//   from, with the ring that control showed: the popup hands it back for a reason of its own,
//   which leaves a control opened from the keys without its ring.
// - A control that hides or is built anew while it has the keyboard (the window resized across a
//   threshold swaps a panel for its twin, a list handed anew builds its rows again) would keep it
//   unseen, or drop it: the keyboard goes to the same control now shown (its twin: same name, in
//   the same kind of part), else on to the next control, with the ring it showed.
// - A resize can also swap a pane for a sheet and back (a contact beside the list, or in a sheet
//   on a narrow window): a sheet closed by it hands the keyboard to the twin of the control it
//   had; one opened by it takes the keyboard onto that control's twin in it, else onto its first
//   control, with the ring the control showed.
Item {
    id: root

    // The scroll areas around the focused control, watched for their size.
    property var _areas: []
    property bool _pending: false
    // The control the keyboard was on outside any popup, and whether its ring showed.
    property Item _last: null
    property bool _lastRing: false
    property bool _inPopup: false
    // The control the keyboard is on, and what tells it apart, as when it last had it.
    property Item _held: null
    property var _heldInfo: null
    // A control that lost the keyboard, waiting for its new home.
    property var _lost: null

    readonly property Item _focused: root.Window.activeFocusItem

    width: 0
    height: 0

    function _insidePopup(item) {
        return root._popupOf(item) !== null
    }
    // The popup's own item that `item` is in, or null. A part laid over the window that holds
    // the keyboard while shown (`holdsKeyboard`, the menu's drawer) counts as one.
    function _popupOf(item) {
        const overlay = root.Overlay.overlay
        for (let p = item; p; p = p.parent) {
            if (p.parent === overlay || p.holdsKeyboard === true)
                return p
        }
        return null
    }
    function _ringOf(item) {
        return item.visualFocus === undefined || item.visualFocus === true
    }

    function _areaChanged() {
        root._pending = true
    }
    function _watch(item) {
        // An area gone with its page has no signals left to let go of.
        for (const a of root._areas.filter(a => a && a.widthChanged)) {
            a.widthChanged.disconnect(root._areaChanged)
            a.heightChanged.disconnect(root._areaChanged)
        }
        const areas = item ? FocusReveal.areasOf(item) : []
        for (const a of areas) {
            a.widthChanged.connect(root._areaChanged)
            a.heightChanged.connect(root._areaChanged)
        }
        root._areas = areas
        root._pending = false
    }
    function _keepInView() {
        if (!root._pending)
            return
        root._pending = false
        const item = root._focused
        if (item && item.visible && !FocusReveal.inView(item))
            FocusReveal.reveal(item)
    }

    function _ringBack(item) {
        // The window or a scope holding the keyboard for a moment, as a popup goes, is no control.
        if (!item || !(item.activeFocusOnTab || item instanceof TextInput || item instanceof TextEdit))
            return
        const inPopup = root._insidePopup(item)
        if (!inPopup && root._inPopup && item === root._last && root._lastRing && !root._ringOf(item)
                && item.focusReason !== undefined)
            item.focusReason = Qt.TabFocusReason
        root._inPopup = inPopup
        if (!inPopup) {
            root._last = item
            root._lastRing = root._ringOf(item)
        }
    }

    function _isControl(item) {
        return !!item && (item.activeFocusOnTab || item instanceof TextInput || item instanceof TextEdit
                          || root._isListRow(item))
    }
    // A row of a list that is one Tab stop: the keyboard on the list sits on its current row.
    function _isListRow(item) {
        const list = item.parent ? item.parent.parent : null
        return list instanceof ListView && list.contentItem === item.parent && list.activeFocusOnTab
    }
    // `item` is one of the parts that held the saved control, or a row of a list that did once
    // the control has gone: the list takes the keyboard back onto a row as its rows are built anew.
    function _heldBy(saved, item) {
        return saved.holders.indexOf(item) >= 0
            || (root._isListRow(item) && saved.holders.indexOf(item.parent.parent) >= 0
                && !(saved.item && root._inWindow(saved.item)))
    }
    // The kind of part a control is in: the nearest component of the module's or Qt's own files
    // (a plain item given properties of its own is none).
    function _partOf(item) {
        for (let p = item ? item.parent : null; p; p = p.parent) {
            const m = /^([A-Za-z]+)_QML(TYPE)?_\d+/.exec(String(p))
            if (m && !m[1].startsWith("QQuick"))
                return m[1]
        }
        return ""
    }
    function _nameOf(item) {
        return item.Accessible.name || ""
    }
    function _inWindow(item) {
        let top = item
        while (top.parent)
            top = top.parent
        const w = root.Window.window
        return !!w && (top === w.contentItem || top === w.contentItem.parent)
    }
    function _save(item) {
        const holders = []
        // A row is no holder of its own button: the keyboard goes between them by the keys.
        for (let p = item.parent; p; p = p.parent) {
            if (root._isControl(p) && !root._isListRow(p))
                holders.push(p)
        }
        return { "item": item, "name": root._nameOf(item), "objectName": item.objectName,
                 "part": root._partOf(item), "ring": root._ringOf(item), "inPopup": root._insidePopup(item),
                 "holders": holders, "size": root._sizeNow() }
    }
    // The shown control that stands for `saved` now (inside `within` when given), or null.
    function _twinOf(saved, within) {
        const w = root.Window.window
        if (!w || (saved.name === "" && saved.objectName === ""))
            return null
        // The window's whole scene: a twin may be in a sheet that opened in its place.
        const stack = [within || w.contentItem.parent || w.contentItem]
        while (stack.length) {
            const it = stack.pop()
            if (!it.visible)
                continue
            if (it !== saved.item && root._isControl(it) && it.enabled && it.objectName === saved.objectName
                    && root._nameOf(it) === saved.name && root._partOf(it) === saved.part)
                return it
            for (let i = 0; i < it.children.length; ++i)
                stack.push(it.children[i])
        }
        return null
    }
    // A control still shown that lost the keyboard was left on purpose (the keyboard put on the
    // window itself, or on the list that holds it): nothing to find a home for.
    function _keptShown() {
        const lost = root._lost
        if (lost && !lost.into && lost.item && lost.item !== root._focused && lost.item.visible
                && root._inWindow(lost.item))
            root._lost = null
    }
    function _rehome() {
        root._keptShown()
        const saved = root._lost
        root._lost = null
        if (!saved)
            return
        const f = root._focused
        // The window has no keyboard at all (another window is active): nothing to give.
        if (!f)
            return
        // Back on a control shown (its own, or one the part it was in chose: the call's bars swap
        // their own controls). A list that held the control takes the keyboard back as its rows
        // go: that is no choice. A popup that closes hands the keyboard back itself, unless its
        // control shows on the page now (a sheet the resize turned back into a pane).
        const into = saved.into && root._popupOf(f) === saved.into ? saved.into : null
        if (f && root._isControl(f) && f.visible && !root._heldBy(saved, f) && !saved.inPopup && !into)
            return
        const twin = root._twinOf(saved, into)
        if (twin) {
            FocusReturn.restore({ "item": twin, "ring": saved.ring })
            return
        }
        if (saved.inPopup)
            return
        // Into a sheet the resize opened: where the sheet puts it, else its first control.
        if (into) {
            const to = root._isControl(f) && f.visible ? f : root._firstIn(into)
            if (to)
                FocusReturn.restore({ "item": to, "ring": saved.ring })
            return
        }
        if (saved.item && root._inWindow(saved.item) && f === saved.item) {
            const next = root._nextShown(saved.item)
            if (next)
                FocusReturn.restore({ "item": next, "ring": saved.ring })
        }
    }
    // Where `item` lies in the window's tree, as the child indexes down to it.
    function _pathOf(item) {
        const path = []
        for (let p = item; p && p.parent; p = p.parent) {
            const kids = p.parent.children
            let i = 0
            while (i < kids.length && kids[i] !== p)
                ++i
            path.unshift(i)
        }
        return path
    }
    function _before(a, b) {
        for (let i = 0; i < Math.min(a.length, b.length); ++i) {
            if (a[i] !== b[i])
                return a[i] < b[i]
        }
        return a.length < b.length
    }
    // The control Tab would reach next from where the hidden `item` lies, among those shown, else
    // the one before it: the keyboard stays where the agent was rather than going round to the
    // window's first control (as Tab does from a hidden item).
    function _nextShown(item) {
        const w = root.Window.window
        if (!w)
            return null
        const at = root._pathOf(item)
        const first = w.contentItem.nextItemInFocusChain(true)
        let before = null
        for (let it = first, i = 0; it && i < 1000; it = it.nextItemInFocusChain(true), ++i) {
            if (i > 0 && it === first)
                break
            if (it === item || !it.visible || !it.enabled || !root._isControl(it))
                continue
            if (root._before(at, root._pathOf(it)))
                return it
            before = it
        }
        return before
    }
    // The first control shown inside a popup's item.
    function _firstIn(popupItem) {
        let it = popupItem
        for (let i = 0; i < 500; ++i) {
            it = it.nextItemInFocusChain(true)
            if (!it || it === popupItem || root._popupOf(it) !== popupItem)
                return null
            if (root._isControl(it) && it.visible && it.enabled)
                return it
        }
        return null
    }
    // The window's size now, against when the held control took the keyboard: a sheet that opens
    // over it once the window changed size is the layout's doing, not the agent's.
    function _sizeNow() {
        const w = root.Window.window
        return w ? w.width + "x" + w.height : ""
    }
    function _resized() {
        return !!root._heldInfo && root._heldInfo.size !== root._sizeNow()
    }
    function _lose(to) {
        // The first control lost in a change is the one to find a home for.
        const resized = root._resized()
        if (!root._heldInfo || root._lost)
            return
        // Once the change is drawn: a part that moves the keyboard itself (the call's bars) has
        // done so by then. A sheet the resize opened over the control holds the keyboard now.
        const into = resized && !root._heldInfo.inPopup ? root._popupOf(to) : null
        root._lost = Object.assign({}, root._heldInfo, { "into": into })
    }

    on_FocusedChanged: {
        const f = root._focused
        // The keyboard fell off its control onto no control, or back onto the list that held it:
        // the row it was in may be built anew. A sheet a resize opens takes it onto its own.
        if (!root._isControl(f) || (root._heldInfo && root._heldBy(root._heldInfo, f))
                || (root._heldInfo && !root._heldInfo.inPopup && root._insidePopup(f) && root._resized()))
            root._lose(f)
        root._watch(f)
        root._ringBack(f)
        if (root._isControl(f)) {
            root._held = f
            root._heldInfo = root._save(f)
        }
    }
    Connections {
        target: root._held
        ignoreUnknownSignals: true
        function onVisibleChanged() {
            if (root._held && !root._held.visible && root._held.activeFocus)
                root._lose(root._held)
        }
        // The ring it shows can change while it keeps the keyboard (a key pressed on it).
        function onVisualFocusChanged() {
            if (root._held && root._held.activeFocus && root._heldInfo)
                root._heldInfo.ring = root._ringOf(root._held)
        }
    }
    Connections {
        target: root._last
        ignoreUnknownSignals: true
        // The ring a control shows can change while it keeps the keyboard (a key pressed on it).
        function onVisualFocusChanged() {
            if (root._last && root._last.activeFocus)
                root._lastRing = root._ringOf(root._last)
        }
    }
    // Layouts take their sizes as a frame is prepared: the control's place is known once drawn.
    Connections {
        target: root.Window.window
        function onFrameSwapped() {
            root._keptShown()
            // After what the parts themselves schedule on the change (the call's bars).
            if (root._lost)
                Qt.callLater(root._rehome) // qmllint disable
            root._keepInView()
        }
    }
}


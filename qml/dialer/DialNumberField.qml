// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls.Basic
import OrvixDialer
import "DialPadLogic.js" as DialPadLogic

// The number to call. A number written by code (the load, a dial request, a redial) shows
// masked to an agent who may not see numbers; the real one stays in `value`. The first edit of
// a masked display clears it, so no digit of the hidden number ever reaches the screen.
TextField {
    id: root

    // The dialer screen whose `number` mirrors the value.
    property Item screen: null
    // The same screen untyped, for reading its own members.
    readonly property var _s: root.screen
    // Return and Enter place the call only while this holds (the Call button's rule).
    property bool callEnabled: false
    // True while the field shows the masked form of a number written by code.
    readonly property bool masking: root._masking
    // The real number: what is dialled, whatever the field shows.
    readonly property string value: root._masking ? root._real : root.text

    // The number is whole: written by code, or tried with Call. Too few digits, or none, is said
    // only then; the agent's next edit clears it.
    property bool checked: false

    property bool _masking: false
    property string _real: ""
    property bool _writing: false

    // The value changed, by an edit or by code; emitted after the screen has been told.
    signal edited()

    // Writes a number as code does; a masked agent sees its masked form until they edit.
    function setValue(n) {
        const s = String(n === undefined || n === null ? "" : n)
        const shown = root._masked() ? DialPadLogic.shownText(s, true, x => dialerPerms.maskPhone(x)) : s
        root._writing = true
        root._real = s
        root._masking = shown !== s
        root.text = shown
        root.cursorPosition = root.length
        root._writing = false
        root._changed()
        root.checked = true
    }

    // Puts the keyboard here with the number selected, as Tab does: used wherever the window
    // itself brings the agent back to the field, so digits typed next replace the number left
    // from the last call instead of running on from it.
    function takeKeyboard(reason) {
        root.forceActiveFocus(reason === undefined ? Qt.OtherFocusReason : reason)
        root.selectAll()
    }

    // Deletes the character before the cursor, or the last one with the cursor at the start.
    // A masked display is cleared whole: removing hidden digits one by one would at last show
    // the few that the mask leaves readable.
    function removeOne() {
        if (root._masking) {
            root._unmask()
            return
        }
        if (root.cursorPosition > 0)
            root.remove(root.cursorPosition - 1, root.cursorPosition)
        else if (root.length > 0)
            root.remove(root.length - 1, root.length)
    }

    // Inserts keypad characters at the cursor; on a masked display they start a new number.
    function insertAtCursor(s) {
        if (root._masking)
            root._unmask()
        root.insert(root.cursorPosition, s)
    }

    function _masked() {
        return typeof dialerPerms !== "undefined" && dialerPerms !== null && dialerPerms.masked // qmllint disable
    }

    function _unmask() {
        root.checked = false
        root._writing = true
        root._masking = false
        root._real = ""
        root.text = ""
        root._writing = false
        root._changed()
    }

    function _changed() {
        if (root.screen) {
            root._s.number = root.value
            root._s.numberEdited()
        }
        root.edited()
    }

    objectName: "numberField"
    focus: true
    selectByMouse: true
    placeholderText: qsTr("Enter number")
    placeholderTextColor: Theme.textFaint
    color: Theme.text
    selectionColor: Theme.brandSoft
    selectedTextColor: Theme.text
    font.family: Theme.fontMono
    font.pixelSize: root.screen && root._s.mode === 3 ? 20 : 22
    horizontalAlignment: TextInput.AlignHCenter
    verticalAlignment: TextInput.AlignVCenter
    inputMethodHints: Qt.ImhDialableCharactersOnly
    validator: RegularExpressionValidator { regularExpression: /[0-9+*#]*/ }
    leftPadding: 0
    rightPadding: 0
    background: null
    Accessible.name: qsTr("Number to call")

    // Tabbing in selects the number, as desktop line edits do: typing then replaces the number
    // left from the last call instead of running on from it.
    onActiveFocusChanged: {
        if (root.activeFocus && (root.focusReason === Qt.TabFocusReason
                                 || root.focusReason === Qt.BacktabFocusReason
                                 || root.focusReason === Qt.ShortcutFocusReason))
            root.selectAll()
    }
    onValueChanged: {
        if (root._writing)
            return
        root.checked = false
        root._changed()
    }
    // Any other change of a masked display (a drop, an input method, an undo) also starts over.
    onTextChanged: if (root._masking && !root._writing) root._unmask()

    // Once the agent may see numbers, the hidden one is shown as it is. Selected whole, it stays
    // selected whole (the permissions often arrive after the window has given the field the
    // keyboard), so what is typed next still replaces it.
    Connections {
        target: typeof dialerPerms !== "undefined" ? dialerPerms : null // qmllint disable
        ignoreUnknownSignals: true
        function onChanged() {
            if (root._masking && !root._masked()) {
                const whole = root.length > 0 && root.selectedText === root.text
                root._writing = true
                root._masking = false
                root.text = root._real
                root._writing = false
                if (whole)
                    root.selectAll()
            }
        }
    }

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            event.accepted = true
            if (root.callEnabled && root.screen)
                root._s.placeCall()
            return
        }
        if (root._masking) {
            const command = event.matches(StandardKey.Paste) ? "paste"
                : (event.matches(StandardKey.Cut) ? "cut" : "")
            if (DialPadLogic.editsText(event.text, event.key, command, Qt.Key_Backspace, Qt.Key_Delete)) {
                root._unmask()
                // The deletion is done; a typed or pasted character goes into the empty field.
                if (event.key === Qt.Key_Backspace || event.key === Qt.Key_Delete || command === "cut") {
                    event.accepted = true
                    return
                }
            } else if (event.text.length > 0 && event.text >= " ") {
                // Refused anyway; kept from the field so the masked display stands.
                event.accepted = true
                return
            }
        }
        if (DialPadLogic.isToneKey(event.text) && typeof dtmf !== "undefined" && dtmf) // qmllint disable
            dtmf.play(event.text) // qmllint disable
        event.accepted = false
    }
}

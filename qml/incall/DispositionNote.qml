// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls.Basic
import OrvixDialer

// The wrap-up's free-text note. Focusing it holds the countdown; the text reaches the controller
// when editing finishes (what is typed before then, as typing), and the stored note shows again
// while the agent is not typing.
TextField {
    id: root

    // Hands the typed text to the controller now.
    function commit() {
        call.setDispositionNote(root.text)
    }
    // Takes the keyboard with `text` typed at the end, for keys meant for the note that reached
    // another control of the form first.
    function typeIn(text) {
        root.forceActiveFocus(Qt.OtherFocusReason)
        root.deselect()
        root.cursorPosition = root.length
        root.insert(root.length, text)
        call.typeDispositionNote(root.text)
    }

    objectName: "noteField"
    placeholderText: qsTr("Add a note (optional)…")
    placeholderTextColor: Theme.textFaint
    color: Theme.text
    font.family: Theme.fontUi
    font.pixelSize: 12
    leftPadding: 12
    rightPadding: 12
    Accessible.name: qsTr("Disposition note")
    background: Rectangle {
        implicitHeight: 36
        radius: 9
        color: Theme.cardInput
        border.color: root.activeFocus ? Theme.brand : Theme.borderHard
    }

    // The stored note shows while the agent is not typing; typing is never overwritten.
    Component.onCompleted: root.text = call.dispositionNote
    Connections {
        target: call
        function onDispositionChanged() {
            if (!root.activeFocus)
                root.text = call.dispositionNote
        }
    }

    onActiveFocusChanged: if (root.activeFocus) call.holdWrapup()
    // Every key reaches the controller, which keeps it on disk and files it should the client
    // quit or stop before editing finishes.
    onTextEdited: call.typeDispositionNote(root.text)
    // Focus loss included: the wrap-up bar takes the focus away just before it files.
    onEditingFinished: {
        root.commit()
        if (!root.activeFocus)
            root.text = call.dispositionNote
    }
    onAccepted: root.focus = false
}

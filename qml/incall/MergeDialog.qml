// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrvixDialer

// Asks for a number to dial into the call. Modal on the window's overlay: nothing beneath takes
// a click or a key while it is open, and the keyboard focus goes back where it was when it
// closes. A number typed and then cancelled is kept for the next opening.
Item {
    id: root

    // The in-call screen whose flags and functions this section reads.
    property Item view: null
    // The dialog itself, for hosts and review pages.
    readonly property alias popup: dialog
    readonly property alias numberField: mergeNumberField
    // Says under the field why Add sent nothing.
    readonly property alias refusal: refusal
    readonly property bool opened: dialog.opened

    function open() { dialog.open() }
    function close() { dialog.close() }

    // Hands the number over, normalised as the dialer's Call button does it (the country code
    // added), and closes; an entry that no phone number can be (the dialer's rule) keeps the
    // dialog open and says why.
    function doMerge() {
        const typed = mergeNumberField.text.trim()
        if (typed === "")
            return
        refusal.shown = app.numberFault(typed).name !== ""
        if (refusal.shown) {
            // Back in the field to mend the entry, where a screen reader reads why.
            mergeNumberField.forceActiveFocus()
            return
        }
        call.mergeParticipant(app.normalizePhone(typed))
        mergeNumberField.text = ""
        dialog.close()
    }

    Popup {
        id: dialog

        // The item that had the focus when the dialog opened.
        property Item _returnFocus: null

        objectName: "mergeDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(340, parent ? parent.width - 24 : 340)
        padding: 0
        modal: true
        focus: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

        onAboutToShow: dialog._returnFocus = dialog.parent && dialog.parent.Window.window
            ? dialog.parent.Window.window.activeFocusItem : null
        onOpened: mergeNumberField.forceActiveFocus()
        onClosed: {
            if (dialog._returnFocus)
                dialog._returnFocus.forceActiveFocus()
            dialog._returnFocus = null
        }

        Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.6) }

        background: Rectangle {
            radius: Theme.radiusXl
            color: Theme.bgTop
            border.width: 1
            border.color: Theme.borderHover
        }

        contentItem: FocusScope {
            implicitHeight: column.implicitHeight
            focus: true

            // Keys stop here: the screen beneath never sees them.
            Keys.onPressed: (event) => {
                if (event.key === Qt.Key_Escape)
                    dialog.close()
                event.accepted = true
            }

            ColumnLayout {
                id: column
                anchors.fill: parent
                spacing: 14

                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 18
                    Layout.rightMargin: 18
                    Layout.topMargin: 18
                    spacing: 2

                    Label {
                        Layout.fillWidth: true
                        text: qsTr("Add someone to this call")
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Theme.text
                        font.family: Theme.fontUi
                        font.pixelSize: 15
                        font.bold: true
                    }
                    Label {
                        Layout.fillWidth: true
                        text: qsTr("They'll be dialled and joined to the conversation — everyone will hear each other.")
                        textFormat: Text.PlainText
                        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                        color: Theme.textDim
                        font.family: Theme.fontUi
                        font.pixelSize: 11
                    }
                }

                Rectangle {
                    objectName: "numberBox"
                    Layout.fillWidth: true
                    Layout.leftMargin: 18
                    Layout.rightMargin: 18
                    implicitHeight: 42
                    radius: 10
                    color: Theme.cardInput
                    border.width: 1
                    border.color: mergeNumberField.activeFocus ? Theme.brand : Theme.borderHard

                    // The field fills the whole box, its text inset by padding: the field a
                    // screen reader places, and the area a click focuses, is the box drawn.
                    TextField {
                        id: mergeNumberField
                        objectName: "mergeNumberField"
                        anchors.fill: parent
                        placeholderText: qsTr("Phone number")
                        placeholderTextColor: Theme.textFaint
                        color: Theme.text
                        selectionColor: Theme.brand
                        selectedTextColor: "white"
                        font.family: Theme.fontMono
                        font.pixelSize: 14
                        leftPadding: 12
                        rightPadding: 12
                        background: Item {}
                        inputMethodHints: Qt.ImhDialableCharactersOnly
                        Accessible.name: qsTr("Phone number")
                        Accessible.description: refusal.shown ? refusal.Accessible.name : ""
                        onAccepted: root.doMerge()
                        onTextEdited: refusal.shown = false
                    }
                }

                // Why Add sent nothing. Its line is always kept, so the buttons under the pointer
                // that pressed Add do not move.
                Label {
                    id: refusal
                    objectName: "mergeRefusal"
                    property bool shown: false
                    // The dialer's words for what no phone number can be (any edit hides them).
                    readonly property var words: DialRule.refusalWords(app.numberFault(mergeNumberField.text.trim()))
                    Layout.fillWidth: true
                    Layout.leftMargin: 18
                    Layout.rightMargin: 18
                    Layout.topMargin: -6
                    opacity: refusal.shown ? 1 : 0
                    text: refusal.words.line
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.red
                    font.family: Theme.fontUi
                    font.pixelSize: 12
                    Accessible.role: Accessible.AlertMessage
                    Accessible.name: refusal.words.spoken
                    Accessible.ignored: !refusal.shown
                }

                RowLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 18
                    Layout.rightMargin: 18
                    Layout.bottomMargin: 18
                    spacing: 10

                    Item { Layout.fillWidth: true }

                    Button {
                        id: cancelBtn
                        objectName: "mergeCancel"
                        implicitHeight: 34
                        leftPadding: 14
                        rightPadding: 14
                        hoverEnabled: true
                        text: qsTr("Cancel")
                        Accessible.name: cancelBtn.text
                        onClicked: dialog.close()
                        contentItem: Label {
                            text: cancelBtn.text
                            textFormat: Text.PlainText
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            color: Theme.textDim
                            font.family: Theme.fontUi
                            font.pixelSize: 12
                        }
                        background: Rectangle {
                            radius: 9
                            color: cancelBtn.hovered ? Theme.card : "transparent"
                            border.width: 1
                            border.color: Theme.borderHard
                        }
                    }
                    Button {
                        id: addBtn
                        objectName: "mergeAdd"
                        implicitHeight: 34
                        leftPadding: 14
                        rightPadding: 14
                        enabled: mergeNumberField.text.trim() !== ""
                        text: qsTr("Add to call")
                        Accessible.name: addBtn.text
                        onClicked: root.doMerge()
                        contentItem: Label {
                            text: addBtn.text
                            textFormat: Text.PlainText
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            color: "white"
                            font.family: Theme.fontUi
                            font.pixelSize: 12
                            font.bold: true
                        }
                        background: Rectangle {
                            radius: 9
                            opacity: addBtn.enabled ? 1 : 0.45
                            gradient: Gradient {
                                GradientStop { position: 0; color: Theme.brand }
                                GradientStop { position: 1; color: Theme.brandDark }
                            }
                        }
                    }
                }
            }
        }
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import OrvixDialer
import "ContactLogic.js" as Contact
import "ProspectLogic.js" as Prospect
import "../kit/PhoneFormat.js" as PhoneFormat

// The caller's stored record beside the call: every stored field in an editor with a remove
// button, a pinned row for adding a field, and Save, which replaces the stored fields.
Rectangle {
    id: root

    // The in-call screen whose flags and functions this section reads.
    property Item view: null

    readonly property var rows: call.prospectData || []
    // The keyboard focus is in one of this panel's editors.
    readonly property bool editing: root._owns(root.Window.activeFocusItem)
    // While the wrap-up counts down, typing here holds it, so the countdown cannot file the call
    // under the agent's hands. During the live call there is nothing to hold yet.
    readonly property bool _holds: root.editing && call.state === "completed"
    // Whether the pointer rests on the contact: the brief above keeps its room meanwhile.
    readonly property PointerRest pointerRest: rest
    // Save waits for the resting pointer to turn on or off.
    readonly property bool waiting: known.waiting

    function prettyKey(k) {
        return Contact.prettyKey(k)
    }
    function shownValue(key, value) {
        return Contact.shownValue(key, value, call.prospectPhone)
    }
    // What a value field shows: numbers masked for agents who may not see them.
    function maskedValue(text) {
        return PhoneFormat.masked(text, dialerPerms)
    }
    // Adds the field of the add row, or sets it when the key is stored already.
    function addField() {
        const key = newKey.text.trim()
        if (key === "")
            return
        call.setProspectField(key, newVal.text)
        newKey.clear()
        newVal.clear()
    }
    function _owns(item) {
        for (let p = item; p; p = p.parent) {
            if (p === root)
                return true
        }
        return false
    }

    on_HoldsChanged: if (root._holds) call.holdWrapup()

    PointerRest {
        id: rest
        area: root
    }
    // Whether the service knows the record, which Save needs: under a resting pointer the button
    // neither turns off nor on.
    PointerHold {
        id: known
        rest: rest
        value: call.prospectId !== ""
    }

    radius: Theme.radiusXl
    color: Theme.surfacePanel
    border.width: 1
    border.color: Theme.borderSoft
    implicitWidth: 300
    implicitHeight: col.implicitHeight + 32

    component FieldBox: Rectangle {
        property Item field
        implicitHeight: 30
        radius: 7
        color: Theme.cardInput
        border.color: field && field.activeFocus ? Theme.brand : Theme.borderHard
    }

    ColumnLayout {
        id: col
        anchors.fill: parent
        anchors.margins: 16
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            ReadText {
                objectName: "contactHeader"
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                text: root.rows.length > 0 ? qsTr("CONTACT · %1 FIELDS").arg(root.rows.length) : qsTr("CONTACT")
                color: Theme.textFaint
                font.family: Theme.fontUi
                font.pixelSize: 10
                font.bold: true
                font.letterSpacing: 1.3
                elide: Text.ElideRight
            }
            Button {
                id: saveBtn
                objectName: "saveBtn"

                readonly property string st: call.prospectSaveStatus
                readonly property var look: Contact.saveLook(saveBtn.st, known.shown, saveBtn.hovered)
                readonly property string label: saveBtn.look.label === "saving" ? qsTr("Saving…")
                                               : saveBtn.look.label === "saved" ? qsTr("Saved")
                                               : saveBtn.look.label === "failed" ? qsTr("Failed") : qsTr("Save")

                enabled: saveBtn.look.enabled
                implicitHeight: 28
                leftPadding: 10
                rightPadding: 11
                Accessible.name: saveBtn.label

                contentItem: RowLayout {
                    spacing: 5
                    Icon {
                        name: saveBtn.look.icon
                        size: 11
                        color: "white"
                    }
                    Text {
                        text: saveBtn.label
                        color: "white"
                        font.family: Theme.fontUi
                        font.pixelSize: 11
                        font.bold: true
                        Layout.alignment: Qt.AlignVCenter
                    }
                }
                background: Rectangle {
                    objectName: "saveFill"
                    radius: 8
                    color: Theme[saveBtn.look.fill]
                    opacity: known.shown ? 1 : 0.5
                }

                onClicked: call.saveProspectData()
            }
        }

        ReadText {
            objectName: "emptyNote"
            Layout.fillWidth: true
            visible: root.rows.length === 0
            text: qsTr("Nothing stored for this contact yet. Add a detail below.")
            color: Theme.textDim
            font.family: Theme.fontUi
            font.pixelSize: 12
            wrapMode: Text.WordWrap
        }

        Flickable {
            id: flick
            objectName: "fieldsFlick"

            // The rows need more height than the list has.
            readonly property bool overflow: flick.contentHeight > flick.height

            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: root.rows.length > 0
            contentWidth: width
            contentHeight: fieldsCol.implicitHeight
            clip: true
            flickableDirection: Flickable.VerticalFlick
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: VScrollBar {}

            ColumnLayout {
                id: fieldsCol
                width: flick.overflow ? flick.width - 14 : flick.width
                spacing: 6

                Repeater {
                    model: root.rows

                    delegate: RowLayout {
                        id: fieldRow

                        required property var modelData
                        readonly property string key: String(fieldRow.modelData.key || "")
                        readonly property string pretty: root.prettyKey(fieldRow.key)
                        // The value as it reads, and as this agent may see it.
                        readonly property string real: root.shownValue(fieldRow.key, fieldRow.modelData.value)
                        // A disposition shows its label, read-only, so Save keeps the key.
                        readonly property string shown: root.maskedValue(
                            Contact.readable(fieldRow.key, fieldRow.real, call.outcomes))

                        Layout.fillWidth: true
                        spacing: 6

                        ReadText {
                            Layout.preferredWidth: 96
                            text: fieldRow.pretty
                            textFormat: Text.PlainText
                            color: Theme.textDim
                            font.family: Theme.fontUi
                            font.pixelSize: 12
                            elide: Text.ElideRight
                        }
                        TextField {
                            id: valueField
                            objectName: "value:" + fieldRow.key
                            // Shows an earlier call's edit that the backend has not stored yet.
                            readonly property bool unsaved: Prospect.unsaved(call.prospectUnsaved, fieldRow.key)
                            // A masked number cannot be edited: its text is not the number.
                            readonly property bool hidden: fieldRow.shown !== fieldRow.real

                            Layout.fillWidth: true
                            Layout.minimumWidth: 0
                            text: fieldRow.shown
                            readOnly: valueField.hidden
                            color: Theme.text
                            font.family: Theme.fontUi
                            font.pixelSize: 12
                            leftPadding: 8
                            rightPadding: valueField.unsaved ? unsavedMark.implicitWidth + 14 : 8
                            // In the name: a text field's description is its placeholder's.
                            Accessible.name: fieldRow.pretty + ": " + fieldRow.shown
                                             + (valueField.unsaved ? ", " + unsavedMark.text : "")
                            background: FieldBox { field: valueField }

                            UnsavedMark {
                                id: unsavedMark
                                visible: valueField.unsaved
                                anchors.right: parent.right
                                anchors.rightMargin: 8
                                anchors.verticalCenter: parent.verticalCenter
                            }

                            // The call record keeps what is typed here should the client quit first.
                            onTextEdited: call.typeProspectField(fieldRow.key, valueField.text)
                            onEditingFinished: call.setProspectField(fieldRow.key,
                                                                     valueField.hidden ? fieldRow.real : valueField.text)
                            // A long value reads from its start while the field is not edited.
                            onActiveFocusChanged: if (!valueField.activeFocus) valueField.cursorPosition = 0
                            onTextChanged: if (!valueField.activeFocus) valueField.cursorPosition = 0
                        }
                        Button {
                            id: removeBtn
                            objectName: "remove:" + fieldRow.key
                            implicitWidth: 22
                            implicitHeight: 22
                            Accessible.name: qsTr("Remove %1").arg(fieldRow.pretty)
                            contentItem: Item {
                                Icon {
                                    anchors.centerIn: parent
                                    name: "trash"
                                    size: 11
                                    color: Theme.red
                                }
                            }
                            background: Rectangle {
                                radius: 6
                                color: removeBtn.hovered ? Qt.rgba(1, 1, 1, 0.06) : "transparent"
                            }
                            onClicked: call.removeProspectField(fieldRow.key)
                        }
                    }
                }
            }
        }

        Item {
            Layout.fillHeight: true
            visible: !flick.visible
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 6

            TextField {
                id: newKey
                objectName: "newKey"
                Layout.preferredWidth: 96
                placeholderText: qsTr("field")
                placeholderTextColor: Theme.textFaint
                color: Theme.text
                font.family: Theme.fontUi
                font.pixelSize: 12
                leftPadding: 8
                background: FieldBox { field: newKey }
            }
            TextField {
                id: newVal
                objectName: "newVal"
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                placeholderText: qsTr("value")
                placeholderTextColor: Theme.textFaint
                color: Theme.text
                font.family: Theme.fontUi
                font.pixelSize: 12
                leftPadding: 8
                background: FieldBox { field: newVal }
                onAccepted: root.addField()
            }
            Button {
                id: addBtn
                objectName: "addBtn"
                implicitWidth: 30
                implicitHeight: 30
                enabled: newKey.text.trim() !== ""
                Accessible.name: qsTr("Add field")
                contentItem: Item {
                    Icon {
                        anchors.centerIn: parent
                        name: "plus"
                        size: 13
                        color: "white"
                    }
                }
                background: Rectangle {
                    radius: 7
                    color: !addBtn.enabled ? Theme.card : addBtn.hovered ? Theme.brandDark : Theme.brand
                    opacity: addBtn.enabled ? 1 : 0.5
                }
                onClicked: root.addField()
            }
        }
    }
}

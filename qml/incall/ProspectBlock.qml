// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import OrvixDialer
import "ContactLogic.js" as Contact
import "../kit/PhoneFormat.js" as PhoneFormat
import "ProspectLogic.js" as Prospect

// The stored contact on the data panel: who is on the line, and, opened, every stored field as
// an editor with a remove button, a row for adding a field, and Save, which replaces the stored
// fields. Edits stay local to the call until Save (filing the call saves one left unsaved); the
// panel places two copies (above the board and below it) that share the open state and the add
// row's draft.
ColumnLayout {
    id: root

    // The separating rule goes under the block (top copy) or above it (bottom copy).
    property bool ruleBelow: false
    // The data panel whose prospectOpen, prettyKey, shownValue and height this block reads;
    // found among the block's ancestors when not given.
    property Item panel: null

    readonly property var _p: root.panel ? root.panel : root._foundPanel
    property Item _foundPanel: null
    // Open or closed: the panel's, shared by both copies; the block's own without a panel.
    property bool _ownOpen: true
    readonly property bool open: root._p ? !!root._p.prospectOpen : root._ownOpen
    // The add row's text, shared by the copies placed in one panel.
    readonly property QtObject draft: root._p ? Prospect.draftFor(root._p, () => draftC.createObject(root._p))
                                              : ownDraft
    readonly property var _d: root.draft
    // The stored fields and whether the service knows the record (Save needs it): as the service
    // has them, or as a host holds them under a resting pointer.
    property var rows: call.prospectData || []
    property bool known: call.prospectId !== ""
    // The agent changed the record here.
    signal edited()
    readonly property real listCap: root._p ? 0.32 * root._p.height : Infinity

    function toggle() {
        if (root._p)
            root._p.prospectOpen = !root._p.prospectOpen
        else
            root._ownOpen = !root._ownOpen
    }
    function prettyKey(k) {
        return root._p ? root._p.prettyKey(k) : Contact.prettyKey(k)
    }
    function shownValue(key, value) {
        return root._p ? root._p.shownValue(key, value) : Contact.shownValue(key, value, call.prospectPhone)
    }
    // Numbers as this agent may see them.
    function masked(text) {
        return PhoneFormat.masked(text, dialerPerms)
    }
    // Adds the add row's field (or sets it when the key is stored already) and empties the row.
    function addField() {
        const a = Prospect.addition(root._d.key, root._d.value)
        if (!a)
            return
        call.setProspectField(a.key, a.value)
        root._d.key = ""
        root._d.value = ""
        root.edited()
    }
    // Typing in the wrap-up means the agent is not done: the countdown must not file under them.
    function touch() {
        if (call.state === "completed")
            call.holdWrapup()
    }
    // The add row commits when the focus leaves it, not when it moves between its two fields.
    function _addRowLeft() {
        if (!pNewKey.activeFocus && !pNewVal.activeFocus)
            root.addField()
    }

    objectName: "prospectBlock"
    spacing: 7

    Component.onCompleted: {
        for (let p = root.parent; p && !root.panel; p = p.parent) {
            if (p.prospectOpen !== undefined && typeof p.prettyKey === "function"
                    && typeof p.shownValue === "function") {
                root._foundPanel = p
                break
            }
        }
        Prospect.syncRows(rowModel, root.rows)
    }
    onRowsChanged: Prospect.syncRows(rowModel, root.rows)

    component Draft: QtObject {
        id: draftObj
        property string key: ""
        property string value: ""
        Component.onDestruction: Prospect.forgetDraft(draftObj)
    }
    component FieldBox: Rectangle {
        property Item field
        implicitHeight: 26
        radius: 6
        color: Theme.cardInput
        border.color: field && field.activeFocus ? Theme.brand : Theme.borderHard
    }

    Component {
        id: draftC
        Draft {}
    }
    Draft {
        id: ownDraft
    }
    ListModel {
        id: rowModel
    }

    Rectangle {
        visible: !root.ruleBelow
        Layout.fillWidth: true
        Layout.preferredHeight: 1
        color: Theme.border
    }

    Item {
        id: identity
        objectName: "identityRow"
        Layout.fillWidth: true
        Layout.preferredHeight: 38

        // A tap on a button inside the row stays the button's: Save does not also close it.
        TapHandler {
            onTapped: function(point) {
                // Nor does a tap on a disabled Save, which lets the press through.
                const p = pSaveBtn.mapFromItem(identity, point.position)
                if (!pSaveBtn.visible || !pSaveBtn.contains(p))
                    root.toggle()
            }
        }
        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }

        RowLayout {
            anchors.fill: parent
            spacing: 9

            Rectangle {
                Layout.preferredWidth: 28
                Layout.preferredHeight: 28
                radius: 14
                color: Theme.brandSoft

                Icon {
                    anchors.centerIn: parent
                    name: "user"
                    size: 14
                    color: Theme.brandLight
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                spacing: 0

                Label {
                    objectName: "nameLabel"
                    Layout.fillWidth: true
                    // A contact saved without a name carries its number as the name.
                    text: call.prospectName !== "" ? PhoneFormat.masked(call.prospectName, dialerPerms) : qsTr("Unknown")
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.family: Theme.fontUi
                    font.pixelSize: 13
                    font.bold: true
                    elide: Text.ElideRight
                }
                Label {
                    objectName: "phoneLabel"
                    Layout.fillWidth: true
                    visible: call.prospectPhone !== ""
                    text: PhoneFormat.shown(call.prospectPhone, dialerPerms)
                    textFormat: Text.PlainText
                    color: Theme.textDim
                    font.family: Theme.fontMono
                    font.pixelSize: 11
                    elide: Text.ElideRight
                }
            }
            Label {
                objectName: "countLabel"
                visible: !root.open && root.rows.length > 0
                text: qsTr("%1 fields").arg(root.rows.length)
                color: Theme.textFaint
                font.family: Theme.fontUi
                font.pixelSize: 10
            }
            Button {
                id: pSaveBtn
                objectName: "pSaveBtn"

                readonly property string st: call.prospectSaveStatus
                readonly property var look: Prospect.saveLook(pSaveBtn.st, root.known, pSaveBtn.hovered)
                readonly property string label: pSaveBtn.look.state === "saving" ? qsTr("Saving…")
                                              : pSaveBtn.look.state === "saved" ? qsTr("Saved")
                                              : pSaveBtn.look.state === "failed"
                                                ? (root.width < 360 ? qsTr("Retry") : qsTr("Not saved · Retry"))
                                              : qsTr("Save")

                visible: root.open
                enabled: pSaveBtn.look.enabled
                implicitHeight: 26
                leftPadding: 9
                rightPadding: 10
                Accessible.name: pSaveBtn.look.state === "failed" ? qsTr("Not saved, retry") : pSaveBtn.label

                contentItem: RowLayout {
                    spacing: 5
                    Icon {
                        name: pSaveBtn.look.icon
                        size: 11
                        color: "white"
                    }
                    Text {
                        objectName: "pSaveLabel"
                        text: pSaveBtn.label
                        color: "white"
                        font.family: Theme.fontUi
                        font.pixelSize: 11
                        font.bold: true
                        Layout.alignment: Qt.AlignVCenter
                    }
                }
                background: Rectangle {
                    objectName: "pSaveFill"
                    radius: 7
                    color: Theme[pSaveBtn.look.fill]
                    opacity: root.known ? 1 : 0.5
                }

                PlainToolTip {
                    objectName: "pSaveTip"
                    visible: (pSaveBtn.hovered || pSaveBtn.visualFocus) && pSaveBtn.look.state === "failed"
                    delay: 300
                    text: qsTr("Not saved. Press to try again.")
                }

                onClicked: call.saveProspectData()
            }
            Icon {
                objectName: "chevron"
                name: root.open ? "chevron-down" : "chevron-up"
                size: 13
                color: Theme.textFaint
            }
        }
    }

    Flickable {
        id: pFlick
        objectName: "pFlick"

        // The rows need more height than the list has.
        readonly property bool overflow: pFlick.contentHeight > pFlick.height

        visible: root.open && (root.rows.length > 0 || root.known)
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(pCol.implicitHeight, root.listCap)
        contentWidth: width
        contentHeight: pCol.implicitHeight
        clip: true
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: VScrollBar {}

        ColumnLayout {
            id: pCol
            width: pFlick.overflow ? pFlick.width - 14 : pFlick.width
            spacing: 5

            Repeater {
                model: rowModel

                delegate: RowLayout {
                    id: fieldRow

                    required property string key
                    required property string value
                    readonly property string pretty: root.prettyKey(fieldRow.key)
                    // The value as it reads (a mangled phone shows the prospect's), then as this
                    // agent may see it.
                    readonly property string real: root.shownValue(fieldRow.key, fieldRow.value)
                    // A disposition shows its label and stays read-only, so its key is kept.
                    readonly property var view: Prospect.valueView(fieldRow.real, root.masked(
                        Contact.readable(fieldRow.key, fieldRow.real, call.outcomes)))

                    Layout.fillWidth: true
                    spacing: 6

                    ReadText {
                        Layout.preferredWidth: 88
                        text: fieldRow.pretty
                        textFormat: Text.PlainText
                        color: Theme.textFaint
                        font.family: Theme.fontUi
                        font.pixelSize: 11
                        elide: Text.ElideRight
                    }
                    TextField {
                        id: valueField
                        objectName: "value:" + fieldRow.key
                        // Shows an earlier call's edit that the backend has not stored yet.
                        readonly property bool unsaved: Prospect.unsaved(call.prospectUnsaved, fieldRow.key)

                        Layout.fillWidth: true
                        Layout.minimumWidth: 0
                        readOnly: fieldRow.view.readOnly
                        color: valueField.readOnly ? Theme.textDim : Theme.text
                        font.family: Theme.fontUi
                        font.pixelSize: 12
                        leftPadding: 8
                        rightPadding: valueField.unsaved ? unsavedMark.implicitWidth + 14 : 8
                        // In the name: a text field's description is its placeholder's.
                        Accessible.name: fieldRow.pretty + (valueField.unsaved ? ", " + unsavedMark.text : "")
                        background: FieldBox { field: valueField }

                        UnsavedMark {
                            id: unsavedMark
                            visible: valueField.unsaved
                            anchors.right: parent.right
                            anchors.rightMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                        }

                        // The stored value shows while the agent is not typing here.
                        function refresh() {
                            valueField.text = fieldRow.view.text
                            valueField.cursorPosition = 0
                        }
                        Component.onCompleted: valueField.refresh()
                        Connections {
                            target: fieldRow
                            function onViewChanged() {
                                if (!valueField.activeFocus)
                                    valueField.refresh()
                            }
                        }
                        onActiveFocusChanged: if (valueField.activeFocus) root.touch()
                        // The call record keeps what is typed here should the client quit first.
                        onTextEdited: call.typeProspectField(fieldRow.key, valueField.text)
                        onEditingFinished: {
                            const t = Prospect.commitText(valueField.text, fieldRow.view.readOnly)
                            const key = fieldRow.key
                            if (t !== null) {
                                call.setProspectField(key, t)
                                root.edited()
                            }
                            if (!valueField.activeFocus)
                                valueField.refresh()
                        }
                    }
                    Button {
                        id: removeBtn
                        objectName: "remove:" + fieldRow.key
                        implicitWidth: 20
                        implicitHeight: 20
                        Accessible.name: qsTr("Remove %1").arg(fieldRow.pretty)
                        contentItem: Item {
                            Icon {
                                anchors.centerIn: parent
                                name: "trash"
                                size: 10
                                color: Theme.red
                            }
                        }
                        background: Rectangle {
                            radius: 5
                            color: removeBtn.hovered ? Qt.rgba(1, 1, 1, 0.06) : "transparent"
                        }
                        onClicked: {
                            call.removeProspectField(fieldRow.key)
                            root.edited()
                        }
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 6

                TextField {
                    id: pNewKey
                    objectName: "pNewKey"
                    Layout.preferredWidth: 88
                    text: root._d.key
                    placeholderText: qsTr("field")
                    placeholderTextColor: Theme.textFaint
                    color: Theme.text
                    font.family: Theme.fontUi
                    font.pixelSize: 11
                    leftPadding: 8
                    Accessible.name: qsTr("New field name")
                    background: FieldBox { field: pNewKey }
                    onTextEdited: root._d.key = pNewKey.text
                    onActiveFocusChanged: if (pNewKey.activeFocus) root.touch()
                    onEditingFinished: Qt.callLater(root._addRowLeft) // qmllint disable
                }
                TextField {
                    id: pNewVal
                    objectName: "pNewVal"
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    text: root._d.value
                    placeholderText: qsTr("value")
                    placeholderTextColor: Theme.textFaint
                    color: Theme.text
                    font.family: Theme.fontUi
                    font.pixelSize: 11
                    leftPadding: 8
                    Accessible.name: qsTr("New field value")
                    background: FieldBox { field: pNewVal }
                    onTextEdited: root._d.value = pNewVal.text
                    onActiveFocusChanged: if (pNewVal.activeFocus) root.touch()
                    onAccepted: root.addField()
                    onEditingFinished: Qt.callLater(root._addRowLeft) // qmllint disable
                }
                Button {
                    id: addBtn
                    objectName: "pAddBtn"
                    implicitWidth: 26
                    implicitHeight: 26
                    enabled: String(root._d.key).trim() !== ""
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
                        radius: 6
                        color: !addBtn.enabled ? Theme.card : addBtn.hovered ? Theme.brandDark : Theme.brand
                        opacity: addBtn.enabled ? 1 : 0.5
                    }
                    onClicked: root.addField()
                }
            }
        }
    }

    Rectangle {
        visible: root.ruleBelow
        Layout.fillWidth: true
        Layout.preferredHeight: 1
        color: Theme.border
    }
}

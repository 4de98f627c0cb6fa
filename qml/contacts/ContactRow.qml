// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls.Basic
import OrvixDialer
import "ContactsLogic.js" as ContactsLogic
import "../kit/PhoneFormat.js" as PhoneFormat
import "../kit/FocusReturn.js" as FocusReturn

// One contact of the list: initials, name over number, and a call button of its own so that
// opening a contact can never dial by accident.
Rectangle {
    id: root

    // The row's contact, as the list model's roles.
    required property string name
    required property string phone
    // The disc's letters, before masking.
    readonly property string initials: Initials.avatar(root.name, root.phone)

    // The number of the selected contact; empty for none.
    property string selectedPhone: ""
    // The row is the list's current row: its call button is the next Tab stop.
    property bool keyCurrent: false
    // The keyboard is on this row (the current row while the list has the focus).
    property bool keyboardOn: false

    readonly property bool current: root.selectedPhone !== "" && root.phone === root.selectedPhone
    readonly property bool hovered: clickArea.containsMouse
    readonly property string nameText: root.name !== "" ? PhoneFormat.masked(root.name, dialerPerms) : qsTr("Unnamed contact")
    readonly property string numberText: PhoneFormat.shown(root.phone, dialerPerms)
    // The disc's letters; none for a masked agent when they are digits of the number.
    readonly property string discText: ContactsLogic.avatarText(root.initials, dialerPerms.masked)

    // The row's click area was clicked: select it, or clear the selection when it is current.
    signal toggled(string phone, string name, string initials)
    // The call button was pressed: the number as stored.
    signal callRequested(string number)

    height: 58
    radius: 10
    color: root.current ? Theme.brandSoft : root.hovered ? Theme.surfaceHover : "transparent"
    Behavior on color {
        ColorAnimation { duration: Theme.durFast }
    }

    // The row itself is what the keyboard lands on (the list hands its focus to the current
    // row), so that is what a screen reader names.
    Accessible.role: Accessible.Button
    Accessible.name: root.numberText !== "" ? root.nameText + ", " + root.numberText : root.nameText
    Accessible.onPressAction: clickArea.toggle()

    MouseArea {
        id: clickArea
        objectName: "rowClickArea"
        anchors.fill: parent
        anchors.rightMargin: 48
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: clickArea.toggle()

        function toggle() {
            if (root.current)
                root.toggled("", "", "")
            else
                root.toggled(root.phone, root.name, root.initials)
        }
    }

    // Inside the row: the list clips what lies beyond it.
    FocusRing {
        anchors.margins: 1
        innerRadius: 9
        // The call button shows its own.
        shown: root.keyboardOn && !callButton.activeFocus
    }

    // Select it, or clear the selection when it is current (the keyboard's Return and Space).
    function toggle() {
        clickArea.toggle()
    }
    // Select it; an open one stays open.
    function open() {
        if (!root.current)
            clickArea.toggle()
    }

    Rectangle {
        objectName: "selectionEdge"
        width: 2
        height: parent.height
        radius: 1
        color: Theme.brand
        visible: root.current
    }

    Row {
        id: content
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12

        Rectangle {
            id: disc
            width: 36
            height: 36
            radius: 18
            anchors.verticalCenter: parent.verticalCenter
            color: Theme.brandSoft

            ReadText {
                objectName: "initialsText"
                anchors.centerIn: parent
                visible: root.discText !== ""
                text: root.discText
                textFormat: Text.PlainText
                color: Theme.brandLight
                font.family: Theme.fontUi
                font.pixelSize: 12
                font.bold: true
            }
            Icon {
                objectName: "initialsGlyph"
                anchors.centerIn: parent
                visible: root.discText === ""
                size: 16
                name: "user"
                color: Theme.brandLight
            }
        }

        Column {
            width: Math.max(0, content.width - disc.width - callButton.width - 2 * content.spacing)
            anchors.verticalCenter: parent.verticalCenter
            spacing: 1

            Text {
                objectName: "nameText"
                width: parent.width
                // Left, by the disc, also for a name written right to left.
                horizontalAlignment: Text.AlignLeft
                text: root.nameText
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: root.name !== "" ? Theme.text : Theme.textDim
                font.family: Theme.fontUi
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }
            Text {
                objectName: "numberText"
                width: parent.width
                horizontalAlignment: Text.AlignLeft
                text: root.numberText
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.textDim
                font.family: Theme.fontMono
                font.pixelSize: 12
            }
        }

        Button {
            id: callButton
            objectName: "callButton"
            width: 34
            height: 34
            padding: 0
            anchors.verticalCenter: parent.verticalCenter
            hoverEnabled: true
            // The current row's button is the Tab stop after the list; a click leaves the focus.
            focusPolicy: root.keyCurrent ? Qt.TabFocus : Qt.NoFocus
            // It dials nothing: the number goes into the dialer's field.
            Accessible.name: root.name !== "" ? qsTr("Put the number of %1 in the number field").arg(root.nameText)
                                              : qsTr("Put %1 in the number field").arg(root.numberText)
            onClicked: root.callRequested(root.phone)
            Keys.onReturnPressed: root.callRequested(root.phone)
            Keys.onEnterPressed: root.callRequested(root.phone)
            // Back to its row, the stop before it (the list would pass over itself).
            Keys.onBacktabPressed: root.forceActiveFocus(Qt.BacktabFocusReason)
            onActiveFocusChanged: if (!callButton.activeFocus) FocusReturn.rowKeptByList(root, root.ListView.view) // qmllint disable

            FocusRing {
                shown: callButton.visualFocus
                innerRadius: 17
            }

            contentItem: Item {
                Icon {
                    objectName: "callGlyph"
                    anchors.centerIn: parent
                    size: 14
                    name: "phone-fill"
                    filled: true
                    color: callButton.hovered ? "white" : Theme.green
                }
            }
            background: Rectangle {
                radius: 17
                color: callButton.hovered ? Theme.green
                    : Qt.rgba(Theme.green.r, Theme.green.g, Theme.green.b, 0.16)
                Behavior on color {
                    ColorAnimation { duration: Theme.durFast }
                }
            }

            PlainToolTip {
                visible: callButton.hovered || callButton.visualFocus
                delay: 400
                text: qsTr("Load into dialpad")
            }
        }
    }
}

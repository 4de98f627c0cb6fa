// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import OrvixDialer
import "ContactsLogic.js" as ContactsLogic
import "../kit/PhoneFormat.js" as PhoneFormat

// One contact: who it is, a Call button, and the calls with its number that the history
// service already holds. Draws no background; its container does.
Item {
    id: root

    // The contacts page whose state this reads.
    property Item page: null
    // The contact's number as stored; empty means no contact.
    property string phone: ""
    // The contact's name; may be empty.
    property string name: ""
    // The letters shown in the disc.
    property string initials: ""
    // The calls with this number, newest first, as the history service lists them for the
    // number the page asked about (the backend's and the held ones).
    readonly property bool _asked: root.phone !== "" && history.numberCallsPhone === root.phone
    readonly property var callLog: root._asked ? (history.numberCalls || []) : []
    // "loading", "failed" or "" (the list, or no calls).
    readonly property string logState: !root._asked || history.loadingNumberCalls === true
                                       || (history.loadingCalls === true && root.callLog.length === 0) ? "loading"
                                       : (history.numberCallsError || "") !== "" ? "failed" : ""

    readonly property string nameText: root.name !== "" ? PhoneFormat.masked(root.name, dialerPerms) : qsTr("Unnamed contact")
    readonly property string numberText: PhoneFormat.shown(root.phone, dialerPerms)
    // The disc's letters; none for a masked agent when they are digits of the number.
    readonly property string discText: ContactsLogic.avatarText(root.initials, dialerPerms.masked)

    // The agent pressed Call: the number as stored.
    signal callRequested(string number)
    // The agent pressed the close button.
    signal closeRequested()

    // The keyboard enters the detail on its first control.
    function focusFirst() {
        closeButton.forceActiveFocus(Qt.TabFocusReason)
    }

    implicitWidth: 360
    implicitHeight: 480

    // No contact.
    Column {
        objectName: "emptyState"
        visible: root.phone === ""
        anchors.centerIn: parent
        width: Math.max(0, root.width - 60)
        spacing: 8

        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            size: 30
            name: "user"
            color: Theme.textFaint
            opacity: 0.7
        }
        ReadText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("Select a contact")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.textDim
            font.family: Theme.fontUi
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
        ReadText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("Their details and call history appear here.")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.textFaint
            font.family: Theme.fontUi
            font.pixelSize: 11
        }
    }

    ColumnLayout {
        objectName: "contactColumn"
        visible: root.phone !== ""
        anchors.fill: parent
        anchors.margins: 16
        spacing: 14

        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            Rectangle {
                Layout.preferredWidth: 44
                Layout.preferredHeight: 44
                radius: 22
                color: Theme.brandSoft

                ReadText {
                    objectName: "detailInitials"
                    anchors.centerIn: parent
                    visible: root.discText !== ""
                    text: root.discText
                    textFormat: Text.PlainText
                    color: Theme.brandLight
                    font.family: Theme.fontUi
                    font.pixelSize: 14
                    font.bold: true
                }
                Icon {
                    anchors.centerIn: parent
                    visible: root.discText === ""
                    size: 18
                    name: "user"
                    color: Theme.brandLight
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2

                ReadText {
                    objectName: "detailName"
                    Layout.fillWidth: true
                    // Left, by the disc, also for a name written right to left.
                    horizontalAlignment: Text.AlignLeft
                    text: root.nameText
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: Theme.text
                    font.family: Theme.fontUi
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                }
                ReadText {
                    objectName: "detailNumber"
                    Layout.fillWidth: true
                    // Left, by the disc, also for a name written right to left.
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
                id: closeButton
                objectName: "closeButton"
                Layout.preferredWidth: 26
                Layout.preferredHeight: 26
                Layout.alignment: Qt.AlignTop
                padding: 0
                hoverEnabled: true
                focusPolicy: Qt.StrongFocus
                Accessible.name: qsTr("Close contact")
                onClicked: root.closeRequested()
                Keys.onReturnPressed: root.closeRequested()
                Keys.onEnterPressed: root.closeRequested()

                FocusRing {
                    shown: closeButton.visualFocus
                    innerRadius: 7
                }

                contentItem: Item {
                    Icon {
                        anchors.centerIn: parent
                        size: 12
                        name: "x"
                        color: Theme.textDim
                    }
                }
                background: Rectangle {
                    radius: 7
                    color: closeButton.hovered ? Theme.card : "transparent"
                }
            }
        }

        Button {
            id: callButton
            objectName: "detailCallButton"
            Layout.fillWidth: true
            Layout.preferredHeight: 40
            padding: 0
            hoverEnabled: true
            focusPolicy: Qt.StrongFocus
            Accessible.name: qsTr("Call %1").arg(root.name !== "" ? root.nameText : root.numberText)
            // It dials nothing: a screen reader says where the number goes.
            Accessible.description: qsTr("Puts the number in the number field; nothing is dialled")
            onClicked: root.callRequested(root.phone)
            Keys.onReturnPressed: root.callRequested(root.phone)
            Keys.onEnterPressed: root.callRequested(root.phone)

            FocusRing {
                shown: callButton.visualFocus
            }

            contentItem: Item {
                Row {
                    anchors.centerIn: parent
                    spacing: 8

                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        size: 15
                        name: "phone-fill"
                        filled: true
                        color: "white"
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("Call")
                        textFormat: Text.PlainText
                        color: "white"
                        font.family: Theme.fontUi
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                    }
                }
            }
            background: Rectangle {
                radius: Theme.radius
                color: callButton.hovered ? Theme.brandDark : Theme.brand
                Behavior on color {
                    ColorAnimation { duration: Theme.durFast }
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Theme.border
        }

        ReadText {
            objectName: "sectionTitle"
            Layout.fillWidth: true
            text: root.callLog.length === 0 ? qsTr("CALL HISTORY")
                : history.numberCallsMore === true ? qsTr("CALL HISTORY · %1+").arg(root.callLog.length)
                : qsTr("CALL HISTORY · %1").arg(root.callLog.length)
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.textFaint
            font.family: Theme.fontUi
            font.pixelSize: 9
            font.bold: true
            font.letterSpacing: 1.1
        }

        // Calls of the number the backend gave without their id are left out, and said; they
        // come with the backend's calls, as the rows they join do.
        UnreadNote {
            objectName: "numberCallsUnread"
            Layout.fillWidth: true
            count: root._asked ? (history.numberCallsUnread || 0) : 0 // qmllint disable
            one: qsTr("1 call could not be read and is not listed.")
            many: qsTr("%1 calls could not be read and are not listed.")
            font.pixelSize: 11
        }

        ListView {
            id: callList
            objectName: "callList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: root.callLog.length > 0
            clip: true
            spacing: 2
            interactive: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds
            model: root.callLog
            ScrollBar.vertical: VScrollBar {}

            delegate: ContactCallRow {
                width: callList.width
                required property var modelData
                callRow: modelData
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: root.callLog.length === 0

            Column {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.topMargin: 4
                spacing: 8

                Text {
                    objectName: "noCallsText"
                    width: parent.width
                    text: root.logState === "loading" ? qsTr("Reading call history…")
                        : root.logState === "failed" ? qsTr("Couldn't read this contact's calls.")
                        : qsTr("No calls with this contact yet.")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: root.logState === "failed" ? Theme.text : Theme.textFaint
                    font.family: Theme.fontUi
                    font.pixelSize: 11
                    Accessible.role: root.logState === "failed" ? Accessible.AlertMessage : Accessible.StaticText
                    Accessible.name: text
                }
                ReadText {
                    objectName: "callsErrorText"
                    width: parent.width
                    visible: root.logState === "failed"
                    text: PhoneFormat.masked(history.numberCallsError, dialerPerms)
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    color: Theme.textDim
                    font.family: Theme.fontUi
                    font.pixelSize: 11
                }
                ActionButton {
                    objectName: "retryCalls"
                    visible: root.logState === "failed"
                    label: qsTr("Try again")
                    iconName: "refresh"
                    onClicked: history.loadCallsForNumber(root.phone)
                }
            }
        }
    }
}

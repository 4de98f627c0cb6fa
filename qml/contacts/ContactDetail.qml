// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import OrvixDialer
import "ContactsLogic.js" as ContactsLogic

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
    // The calls with this number, newest first; recomputed whenever the number or history's
    // rows change.
    readonly property var callLog: root._log
    property var _log: []

    readonly property string nameText: root.name !== "" ? root.mask(root.name) : qsTr("Unnamed contact")
    readonly property string numberText: root.mask(root.phone)

    // The agent pressed Call: the number as stored.
    signal callRequested(string number)
    // The agent pressed the close button.
    signal closeRequested()

    // Numbers as this agent may see them. Reading `masked` makes the bindings that call this
    // follow a permission that arrives later.
    function mask(text) {
        return dialerPerms.masked ? dialerPerms.maskPhone(text) : text
    }
    // Set rather than bound: the lookup is a service call, and no binding should depend on
    // what the call touches besides the rows.
    function _relog() {
        // A number of fewer than ten digits can never be told apart from other numbers.
        const digits = root.phone.replace(/[^0-9]/g, "")
        root._log = digits.length < 10 ? [] : history.callsForNumber(root.phone)
    }

    onPhoneChanged: root._relog()
    Component.onCompleted: root._relog()

    Connections {
        target: history
        function onCallsChanged() { root._relog() }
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
        Text {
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
        Text {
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

                Text {
                    objectName: "detailInitials"
                    anchors.centerIn: parent
                    text: root.initials
                    textFormat: Text.PlainText
                    color: Theme.brandLight
                    font.family: Theme.fontUi
                    font.pixelSize: 14
                    font.bold: true
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2

                Text {
                    objectName: "detailName"
                    Layout.fillWidth: true
                    text: root.nameText
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: Theme.text
                    font.family: Theme.fontUi
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                }
                Text {
                    objectName: "detailNumber"
                    Layout.fillWidth: true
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
                Accessible.name: qsTr("Close contact")
                onClicked: root.closeRequested()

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
            Accessible.name: root.mask(qsTr("Call %1").arg(root.name !== "" ? root.name : root.phone))
            onClicked: root.callRequested(root.phone)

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

        Text {
            objectName: "sectionTitle"
            Layout.fillWidth: true
            text: root.callLog.length > 0 ? qsTr("CALL HISTORY · %1").arg(root.callLog.length) : qsTr("CALL HISTORY")
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.textFaint
            font.family: Theme.fontUi
            font.pixelSize: 9
            font.bold: true
            font.letterSpacing: 1.1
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
                call: modelData
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: root.callLog.length === 0

            Text {
                objectName: "noCallsText"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.topMargin: 4
                text: history.loadingCalls === true ? qsTr("Reading call history…") : qsTr("No calls with this contact yet.")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.textFaint
                font.family: Theme.fontUi
                font.pixelSize: 11
            }
        }
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrvixDialer
import "../kit/FocusReturn.js" as FocusReturn

// Asks before signing out; during a call, says the call will be ended. Modal: nothing beneath
// takes a click or a key while it is open, and the keyboard focus goes back where it was when it
// closes.
Popup {
    id: root

    // A call is up (dialling, ringing or talking): signing out ends it.
    property bool callLive: false

    // The agent confirmed.
    signal confirmed()

    // Where the keyboard was when the dialog opened.
    property var _returnFocus: null

    objectName: "logoutConfirm"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(320, parent ? parent.width - 24 : 320)
    padding: 0
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    // Named for a screen reader: the popup's own item is the dialog it meets.
    readonly property string _title: root.callLive ? qsTr("End the call and sign out") : qsTr("Sign out")
    Component.onCompleted: root.contentItem.parent.title = Qt.binding(() => root._title)
    onAboutToShow: root._returnFocus = FocusReturn.capture(root.parent ? root.parent.Window.window : null) // qmllint disable
    onClosed: {
        FocusReturn.restore(root._returnFocus) // qmllint disable
        root._returnFocus = null
    }

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.78) }

    background: Rectangle {
        radius: 16
        color: Theme.bgTop
        border.width: 1
        border.color: Theme.borderHover
    }

    contentItem: FocusScope {
        implicitHeight: column.implicitHeight
        focus: true

        // Keys stop here: the page beneath never sees them.
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Escape)
                root.close()
            event.accepted = true
        }

        ColumnLayout {
            id: column
            anchors.fill: parent
            spacing: 16

            // The dialog's own title says it.
            Text {
                Layout.fillWidth: true
                Layout.topMargin: 22
                Layout.leftMargin: 22
                Layout.rightMargin: 22
                objectName: "signOutTitle"
                text: root.callLive ? qsTr("End the call and sign out?") : qsTr("Sign out?")
                textFormat: Text.PlainText
                color: Theme.text
                font.family: Theme.fontUi
                font.pixelSize: 18
                font.bold: true
            }
            ReadText {
                Layout.fillWidth: true
                Layout.leftMargin: 22
                Layout.rightMargin: 22
                objectName: "signOutDetail"
                text: root.callLive
                      ? qsTr("Your call with the customer will be ended. You'll need to sign in again with your phone number.")
                      : qsTr("You'll need to sign in again with your phone number.")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.textDim
                font.family: Theme.fontUi
                font.pixelSize: 13
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.margins: 18
                spacing: 10

                Item { Layout.fillWidth: true }
                Button {
                    id: cancel
                    objectName: "cancelSignOut"
                    Layout.preferredWidth: 90
                    Layout.preferredHeight: 38
                    hoverEnabled: true
                    text: qsTr("Cancel")
                    onClicked: root.close()
                    contentItem: Text {
                        text: cancel.text
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        color: Theme.text
                        font.family: Theme.fontUi
                    }
                    background: Rectangle {
                        radius: 10
                        color: cancel.hovered ? Theme.cardAlt : Theme.card
                        border.width: 1
                        border.color: Theme.borderHard
                    }
                }
                Button {
                    id: confirm
                    objectName: "confirmSignOut"
                    text: root.callLive ? qsTr("End call and sign out") : qsTr("Sign out")
                    Layout.preferredWidth: root.callLive ? 170 : 110
                    Layout.preferredHeight: 38
                    onClicked: {
                        root.close()
                        root.confirmed()
                    }
                    contentItem: Text {
                        text: confirm.text
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        color: "white"
                        font.family: Theme.fontUi
                        font.bold: true
                    }
                    background: Rectangle {
                        radius: 10
                        color: Theme.red
                    }
                }
            }
        }
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import OrvixDialer
import "FollowUpsLogic.js" as FollowUpsLogic
import "../kit/PhoneFormat.js" as PhoneFormat

// One open follow-up: the promise, when it is due and the customer's number (masked for
// agents who may not see numbers), with Call and Done.
Rectangle {
    id: root

    // The FollowUp map as the service holds it.
    property var followUp: ({})
    // The row sits in the overdue group.
    property bool overdue: false
    // The instant due times are read against.
    property var now: new Date()
    // Calls may be placed (no call is up).
    property bool callEnabled: true
    // Call dials at once; otherwise it only puts the number in the dialer's field, which a
    // screen reader is told.
    property bool dialsAtOnce: true

    // Names the row to the page's scroll anchor, which finds it again when the groups are built
    // anew around it.
    readonly property string anchorKey: root.followUp.id ? String(root.followUp.id) : ""
    readonly property string phone: root.followUp.phone ? String(root.followUp.phone) : ""
    readonly property string dueLine: FollowUpsLogic.dueText(root.followUp.due_at, root.now)
        + (root.phone === "" ? "" : "  ·  " + PhoneFormat.shown(root.phone, dialerPerms))
    readonly property string title: PhoneFormat.shown(root.followUp.text, dialerPerms)
    // What the dialer's rule says of the number: Call hands a number it refuses to the dialer,
    // which says why, and is off for text with no digit to call.
    readonly property var fault: app.numberFault(root.phone)
    readonly property bool hasDigits: root.fault.name !== "nodigits"
    // Why "Mark done" did not go through; empty when it was not refused.
    readonly property string refusal: root.followUp.error ? String(root.followUp.error) : ""

    // The agent wants to call the stored number.
    signal callRequested(string number)
    // The agent marked the follow-up done.
    signal doneRequested(string id)

    implicitHeight: row.implicitHeight + 20
    color: Theme.surfaceDeep
    radius: Theme.radiusLg
    border.width: 1
    border.color: root.overdue ? Theme.amber : Theme.borderSoft

    // Narrow cards put the buttons under the text so the promise keeps its width.
    GridLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.margins: 10
        columns: root.width < 440 ? 1 : 2
        rowSpacing: 10
        columnSpacing: 12

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 3
            ReadText {
                objectName: "rowTitle"
                Layout.fillWidth: true
                text: root.title
                textFormat: Text.PlainText
                color: Theme.text
                font.family: Theme.fontUi
                font.pixelSize: 14
                font.bold: true
                wrapMode: Text.WordWrap
            }
            ReadText {
                objectName: "dueLine"
                Layout.fillWidth: true
                text: root.dueLine
                textFormat: Text.PlainText
                color: root.overdue ? Theme.amber : Theme.textDim
                font.family: Theme.fontUi
                font.pixelSize: 12
                wrapMode: Text.Wrap
            }
            // Said on the row the agent used, not only by the row coming back.
            Text {
                objectName: "refusalLine"
                Layout.fillWidth: true
                visible: root.refusal !== ""
                text: PhoneFormat.masked(root.refusal, dialerPerms)
                textFormat: Text.PlainText
                color: Theme.red
                font.family: Theme.fontUi
                font.pixelSize: 12
                wrapMode: Text.Wrap
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
            spacing: 12

            AbstractButton {
                id: callButton
                objectName: "callButton"
                implicitWidth: Math.max(72, callContent.implicitWidth + 24)
                implicitHeight: 32
                hoverEnabled: true
                enabled: root.callEnabled && root.hasDigits
                focusPolicy: Qt.StrongFocus
                text: qsTr("Call")
                Accessible.role: Accessible.Button
                Accessible.name: qsTr("Call %1").arg(PhoneFormat.shown(root.phone, dialerPerms))
                Accessible.description: !root.hasDigits ? qsTr("%1. There is no phone number to call").arg(root.title)
                    : root.dialsAtOnce && root.fault.name === "" ? root.title
                    : qsTr("%1. Puts the number in the number field; nothing is dialled").arg(root.title)
                Keys.onReturnPressed: callButton.clicked()
                Keys.onEnterPressed: callButton.clicked()
                onClicked: root.callRequested(root.phone)

                FocusRing {
                    shown: callButton.visualFocus
                    innerRadius: 8
                }

                background: Rectangle {
                    radius: 8
                    color: !callButton.enabled ? Theme.cardAlt : callButton.hovered ? Theme.brandLight : Theme.brand
                }
                contentItem: Item {
                    Row {
                        id: callContent
                        anchors.centerIn: parent
                        spacing: 5
                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "phone"
                            size: 13
                            color: "white"
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: qsTr("Call")
                            color: "white"
                            font.family: Theme.fontUi
                            font.pixelSize: 12
                            font.bold: true
                        }
                    }
                }
            }

            AbstractButton {
                id: doneButton
                objectName: "doneButton"
                implicitWidth: Math.max(72, doneContent.implicitWidth + 24)
                implicitHeight: 32
                hoverEnabled: true
                focusPolicy: Qt.StrongFocus
                text: qsTr("Done")
                Accessible.role: Accessible.Button
                Accessible.name: qsTr("Mark done: %1").arg(root.title)
                Keys.onReturnPressed: doneButton.clicked()
                Keys.onEnterPressed: doneButton.clicked()
                onClicked: root.doneRequested(String(root.followUp.id))

                FocusRing {
                    shown: doneButton.visualFocus
                    innerRadius: 8
                }

                background: Rectangle {
                    radius: 8
                    color: doneButton.hovered ? Theme.surfaceHover : "transparent"
                    border.width: 1
                    border.color: Theme.green
                }
                contentItem: Item {
                    Row {
                        id: doneContent
                        anchors.centerIn: parent
                        spacing: 5
                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "check"
                            size: 13
                            color: Theme.green
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: qsTr("Done")
                            color: Theme.green
                            font.family: Theme.fontUi
                            font.pixelSize: 12
                            font.bold: true
                        }
                    }
                }

                PlainToolTip {
                    visible: doneButton.hovered || doneButton.visualFocus
                    text: qsTr("Mark done")
                }
            }
        }
    }
}

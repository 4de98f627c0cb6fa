// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import OrvixDialer
import "WrapupLogic.js" as Wrapup

// The wrap-up countdown and its two buttons: "Add call data" holds the countdown and sends the
// cursor to the data panel, "Done" saves the collected data and files the call at once.
RowLayout {
    id: root

    // The in-call screen whose flags and functions this section reads.
    property Item view: null
    readonly property var _v: root.view

    // The hold was already made when the call ended; it does not stop the countdown the
    // controller starts then.
    // The countdown is really stopped by a hold made in the wrap-up.
    readonly property bool holdShown: Wrapup.holdShown(call.wrapupHeld)
    readonly property bool filingNext: Wrapup.filingNext(call.state, call.wrapupRemaining, root.holdShown)

    // Moves the keyboard focus out of whatever editor holds it, so that its editingFinished
    // handler hands its text over: a focused field destroyed with the page does not.
    function commitPendingEdits() {
        const w = root.Window.window
        const f = w ? w.activeFocusItem : null
        if (f instanceof TextInput || f instanceof TextEdit)
            root.forceActiveFocus()
    }

    // Puts the keyboard on Done, its ring shown.
    function focusDone() {
        doneBtn.forceActiveFocus(Qt.TabFocusReason)
    }

    // The controller sets the state before the countdown length: look once both are in.
    function _checkFiling() {
        if (root.filingNext)
            root.commitPendingEdits()
    }

    visible: call.state === "completed"
    spacing: 12
    Layout.alignment: Qt.AlignHCenter
    Layout.bottomMargin: 4

    onFilingNextChanged: if (root.filingNext) Qt.callLater(root._checkFiling) // qmllint disable
    Component.onCompleted: if (root.filingNext) Qt.callLater(root._checkFiling) // qmllint disable

    Button {
        id: addDataBtn
        objectName: "addDataBtn"
        implicitHeight: 46
        implicitWidth: wrapRow.implicitWidth + 30
        scale: addDataBtn.pressed ? 0.97 : 1
        Accessible.name: qsTr("Add call data") + ", " + countdown.text
        activeFocusOnTab: true
        // Return and Enter press it too, not only Space.
        Keys.onReturnPressed: addDataBtn.clicked()
        Keys.onEnterPressed: addDataBtn.clicked()
        FocusRing {
            shown: addDataBtn.visualFocus
            innerRadius: 12
        }

        Behavior on scale {
            NumberAnimation { duration: 90; easing.type: Easing.OutCubic }
        }

        contentItem: Item {
            implicitWidth: wrapRow.implicitWidth
            implicitHeight: wrapRow.implicitHeight

            RowLayout {
                id: wrapRow
                anchors.centerIn: parent
                spacing: 9

                Icon {
                    name: "clipboard"
                    size: 17
                    color: Theme.amber
                }
                ColumnLayout {
                    spacing: 0

                    Text {
                        text: qsTr("Add call data")
                        color: Theme.text
                        font.family: Theme.fontUi
                        font.pixelSize: 13
                        font.bold: true
                    }
                    Text {
                        id: countdown
                        objectName: "countdown"
                        text: root.holdShown ? qsTr("Take your time") : qsTr("%1s left").arg(call.wrapupRemaining)
                        color: Theme.amber
                        font.family: root.holdShown ? Theme.fontUi : "monospace"
                        font.pixelSize: 11
                    }
                }
            }
        }
        background: Rectangle {
            radius: 12
            color: addDataBtn.pressed ? Theme.cardAlt : addDataBtn.hovered ? Theme.surfaceHover : Theme.card
            border.color: Theme.amber
            Behavior on color {
                ColorAnimation { duration: Theme.durFast }
            }
        }

        onClicked: {
            call.holdWrapup()
            if (root._v)
                root._v.focusDataEntry()
        }
    }

    Button {
        id: doneBtn
        objectName: "doneBtn"
        implicitHeight: 46
        implicitWidth: 130
        Accessible.name: qsTr("Done")
        activeFocusOnTab: true
        // Return and Enter press it too, not only Space.
        Keys.onReturnPressed: doneBtn.clicked()
        Keys.onEnterPressed: doneBtn.clicked()
        FocusRing {
            shown: doneBtn.visualFocus
            innerRadius: 12
        }

        contentItem: RowLayout {
            spacing: 8

            Item {
                Layout.fillWidth: true
            }
            Icon {
                name: "check"
                size: 17
                color: "white"
            }
            Text {
                text: qsTr("Done")
                color: "white"
                font.family: Theme.fontUi
                font.bold: true
                font.pixelSize: 14
                Layout.alignment: Qt.AlignVCenter
            }
            Item {
                Layout.fillWidth: true
            }
        }
        background: Rectangle {
            radius: 12
            // The deep green carries the white word in both modes.
            color: doneBtn.hovered ? Qt.darker(Theme.greenDark, 1.12) : Theme.greenDark
        }

        onClicked: {
            call.saveCollectedData()
            call.finishWrapup()
        }
    }
}

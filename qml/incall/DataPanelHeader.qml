// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrvixDialer
import "DataFieldLogic.js" as Logic

// The data board's pinned header: the fields still to capture and the Save button, which shows
// what the service confirmed: saving, saved, or not saved with a retry.
RowLayout {
    id: root

    // The data board: openFields, fieldCount, saveFailed, save().
    property var panel: null
    readonly property bool hasFields: root.panel.fieldCount > 0
    readonly property var look: Logic.saveLook(root.hasFields, call.dataSaving, call.dataSaved,
                                               root.panel.saveFailed, saveBtn.hovered)

    Layout.fillWidth: true
    spacing: 8

    Icon {
        id: boardIcon
        name: "clipboard"
        size: 15
        color: Theme.textFaint
    }
    Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        text: qsTr("CAPTURE")
        color: Theme.textFaint
        font.family: Theme.fontUi
        font.pixelSize: 10
        font.bold: true
        font.letterSpacing: 1.5
    }
    // The cue lies in the room the header has to spare, taking none; on a board too narrow to
    // spare it, it is a badge on the board's icon.
    Item {
        id: spare
        Layout.fillWidth: true
        implicitHeight: cue.implicitHeight

        WaitCue {
            id: cue
            readonly property bool tight: spare.width < cue.implicitWidth
            parent: cue.tight ? boardIcon : spare
            compact: cue.tight
            x: cue.tight ? boardIcon.width - 7 : 0
            y: cue.tight ? -7 : (spare.height - cue.implicitHeight) / 2
            width: cue.tight ? 14 : cue.implicitWidth
            height: cue.tight ? 14 : cue.implicitHeight
            count: root.panel.waitingCount
        }
    }
    Text {
        objectName: "leftCount"
        visible: root.hasFields
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        text: root.panel.openFields.length === 0 ? qsTr("all captured")
                                                 : qsTr("%1 left").arg(root.panel.openFields.length)
        color: root.panel.openFields.length === 0 ? Theme.green : Theme.amber
        font.family: Theme.fontUi
        font.pixelSize: 12
        font.bold: true
    }
    Button {
        id: saveBtn
        objectName: "saveBtn"
        readonly property string label: root.look.label === "saving" ? qsTr("Saving…")
                                      : root.look.label === "saved" ? qsTr("Saved")
                                      : root.look.label === "retry" ? qsTr("Retry") : qsTr("Save")

        enabled: root.hasFields
        implicitHeight: 28
        leftPadding: 10
        rightPadding: 12
        Accessible.name: root.look.label === "retry" ? qsTr("Not saved. Retry") : saveBtn.label
        Accessible.onPressAction: if (saveBtn.enabled) saveBtn.clicked()
        // A Basic button takes Space only; Return and Enter press it too.
        Keys.onReturnPressed: if (saveBtn.enabled) saveBtn.clicked()
        Keys.onEnterPressed: if (saveBtn.enabled) saveBtn.clicked()

        FocusRing {
            shown: saveBtn.visualFocus
            innerRadius: 8
        }
        contentItem: RowLayout {
            spacing: 6
            Icon {
                name: root.look.icon
                size: 13
                color: "white"
            }
            // As wide as its widest word: saving or saved moves nothing beside the button, nor
            // the button's own edge under the pointer.
            Text {
                Layout.preferredWidth: Math.ceil(Math.max(saveWords.advanceWidth(qsTr("Save")),
                                                          saveWords.advanceWidth(qsTr("Saving…")),
                                                          saveWords.advanceWidth(qsTr("Saved")),
                                                          saveWords.advanceWidth(qsTr("Retry"))))
                text: saveBtn.label
                color: "white"
                font: saveWords.font
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }
        FontMetrics {
            id: saveWords
            font.family: Theme.fontUi
            font.pixelSize: 12
            font.bold: true
        }
        background: Rectangle {
            radius: 8
            color: Theme[root.look.fill]
            opacity: saveBtn.enabled ? 1 : 0.5
        }
        onClicked: root.panel.save()

        PlainToolTip {
            objectName: "retryTip"
            visible: (saveBtn.hovered || saveBtn.visualFocus) && root.look.label === "retry"
            text: qsTr("Not saved: the data did not reach the server. Click to try again.")
        }
    }
}

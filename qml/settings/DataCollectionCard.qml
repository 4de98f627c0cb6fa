// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrvixDialer
import "SettingsLogic.js" as Logic

// How long the agent keeps entering data after a call: a stepper in 5-second steps within
// 0..600, writing at every click, and a note on what the value means.
SettingsCard {
    id: root

    readonly property alias decrease: decrease
    readonly property alias increase: increase

    // One click: the new value from the value as the service holds it now.
    function step(direction) {
        call.wrapupSeconds = Logic.stepWrapup(call.wrapupSeconds, direction)
    }

    title: qsTr("Data collection after call")
    icon: "clipboard"

    component StepButton: Button {
        id: btn
        property string glyph: ""
        implicitWidth: 34
        implicitHeight: 34
        padding: 0
        hoverEnabled: true
        autoRepeat: false
        focusPolicy: Qt.StrongFocus
        Keys.onReturnPressed: btn.clicked()
        Keys.onEnterPressed: btn.clicked()

        FocusRing {
            shown: btn.visualFocus
            innerRadius: 8
        }
        contentItem: Text {
            text: btn.glyph
            color: Theme.text
            font.family: Theme.fontUi
            font.pixelSize: 18
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            radius: 8
            color: btn.hovered ? Theme.cardAlt : "transparent"
        }
    }

    SettingRow {
        description: qsTr("Keep entering data for this long after a call ends.")

        Rectangle {
            objectName: "stepper"
            implicitWidth: stepRow.implicitWidth + 6
            implicitHeight: 38
            radius: 9
            color: Theme.cardInput
            border.width: 1
            border.color: Theme.borderHard

            Row {
                id: stepRow
                anchors.centerIn: parent
                spacing: 0

                StepButton {
                    id: decrease
                    glyph: "\u2212"
                    Accessible.name: qsTr("Shorter")
                    // The value it changes, heard again as it changes.
                    Accessible.description: wrapupValue.Accessible.name
                    onClicked: root.step(-1)
                }
                ReadText {
                    id: wrapupValue
                    objectName: "wrapupValue"
                    Accessible.name: qsTr("Data collection after call: %1").arg(wrapupValue.text)
                    width: 54
                    height: 34
                    text: Logic.wrapupText(call.wrapupSeconds)
                    color: Theme.text
                    font.family: "monospace"
                    font.pixelSize: 14
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                StepButton {
                    id: increase
                    glyph: "+"
                    Accessible.name: qsTr("Longer")
                    Accessible.description: wrapupValue.Accessible.name
                    onClicked: root.step(1)
                }
            }
        }
    }
    ReadText {
        objectName: "wrapupNote"
        Layout.fillWidth: true
        text: Logic.wrapupNote(call.wrapupSeconds)
        color: Theme.textFaint
        font.family: Theme.fontUi
        font.pixelSize: 10
        wrapMode: Text.WordWrap
        textFormat: Text.PlainText
    }
}

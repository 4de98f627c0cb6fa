// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import OrvixDialer
import "DispositionLogic.js" as Disp

// The sub-dispositions of the chosen outcome. While the catalogue has any, the row keeps one
// row of room and says why it is empty, so choosing an outcome fills it in place: nothing else
// of the form grows or moves under the pointer.
Item {
    id: root

    // The disposition picker whose choice this row refines: its catalogue, its sub-dispositions
    // and how it handles a touch and keys.
    property var picker: null

    readonly property var _options: root.picker ? root.picker.options : []
    readonly property var _subOptions: root.picker ? root.picker.subOptions : []
    readonly property bool _reserves: root.picker ? root.picker.reservesSub : false

    objectName: "subSlot"
    // One row of sub-dispositions at least while the catalogue has any.
    implicitHeight: Math.max(subBlock.visible ? subBlock.implicitHeight : 0,
                             root._reserves ? subHeading.implicitHeight + subBlock.spacing + 28 : 0)

    // The kept row says why it is empty rather than showing a blank band.
    Label {
        id: subHint
        objectName: "subHint"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        visible: root._reserves && !subBlock.visible
        text: Disp.subHint(call.disposition, root._options, qsTr("Pick an outcome to see its details"),
                           qsTr("No further detail for this outcome"))
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
        color: Theme.textDim
        font.family: Theme.fontUi
        font.pixelSize: 11
        font.italic: true
    }

    ColumnLayout {
        id: subBlock
        objectName: "subBlock"
        width: parent.width
        spacing: 6
        visible: root._subOptions.length > 0

        Label {
            id: subHeading
            text: qsTr("SUB DISPOSITION")
            color: Theme.textFaint
            font.family: Theme.fontUi
            font.pixelSize: 10
            font.bold: true
            font.letterSpacing: 1.5
        }
        Flow {
            Layout.fillWidth: true
            spacing: 6

            Repeater {
                model: root._subOptions

                delegate: Rectangle {
                    id: subChip

                    required property var modelData
                    readonly property string key: String(subChip.modelData.key || "")
                    readonly property bool sel: call.dispositionSub !== "" && call.dispositionSub === subChip.key

                    function pick() {
                        root.picker.touch()
                        call.setDispositionSub(Disp.tapValue(call.dispositionSub, subChip.key))
                    }

                    objectName: "sub:" + subChip.key
                    height: 28
                    // As wide as the bold label of the chosen chip either way, so choosing one
                    // moves none after it; never wider than the row, so a long label elides.
                    width: Math.min(boldTwin.implicitWidth + 20, parent ? parent.width : Infinity)
                    radius: 8
                    color: subChip.sel ? Qt.rgba(0.486, 0.227, 0.929, 0.18)
                                       : subMouse.containsMouse ? Qt.rgba(1, 1, 1, 0.05) : Theme.cardInput
                    border.width: 1
                    border.color: subChip.sel ? Theme.brandLight : Theme.borderHard
                    activeFocusOnTab: true
                    Accessible.role: Accessible.Button
                    Accessible.name: subLabel.text
                    Accessible.checkable: true
                    Accessible.checked: subChip.sel
                    Accessible.onPressAction: subChip.pick()
                    Keys.onPressed: (event) => root.picker.chipKey(event, subChip.pick)
                    FocusRing {
                        shown: subChip.activeFocus
                        innerRadius: 8
                    }

                    // Sizes the chip; never drawn.
                    Text {
                        id: boldTwin
                        visible: false
                        text: subLabel.text
                        textFormat: Text.PlainText
                        font.family: subLabel.font.family
                        font.pixelSize: subLabel.font.pixelSize
                        font.bold: true
                    }
                    Label {
                        id: subLabel
                        anchors.centerIn: parent
                        width: Math.min(subLabel.implicitWidth, subChip.width - 20)
                        text: String(subChip.modelData.label || "")
                        textFormat: Text.PlainText
                        color: subChip.sel ? Theme.text : Theme.textDim
                        font.family: Theme.fontUi
                        font.pixelSize: 11
                        font.bold: subChip.sel
                        elide: Text.ElideRight
                    }
                    MouseArea {
                        id: subMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: subChip.pick()
                    }
                }
            }
        }
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrvixDialer
import "SettingsLogic.js" as Logic

// One audio direction: a sub-label and the device field. The row never writes the saved device:
// it reports the agent's choice through `picked` and shows whatever its owner binds back.
ColumnLayout {
    id: root

    // Which device this is ("Microphone", "Speaker").
    property string title: ""
    // The choices, AudioDeviceEntry maps {"id", "name", "isDefault", "selected"}.
    property var devices: []
    // The saved device id; empty while the system default is used.
    property string selectedId: ""
    // The field, for tests and review pages.
    readonly property alias combo: combo

    // The agent chose the device with this id.
    signal picked(string id)

    // Shows the saved device, else the default, else the first.
    function sync() {
        combo.currentIndex = Logic.deviceIndex(root.devices, root.selectedId)
    }
    // The accent violet, written out: the same in both modes.
    function violet(a) { return Qt.rgba(0.486, 0.227, 0.929, a) }

    Layout.fillWidth: true
    spacing: 6
    Component.onCompleted: sync()

    ReadByText {
        Layout.fillWidth: true
        readBy: combo
        text: root.title
        color: Theme.textDim
        font.family: Theme.fontUi
        font.pixelSize: 11
        font.weight: Font.DemiBold
        elide: Text.ElideRight
        textFormat: Text.PlainText
    }

    ComboBox {
        id: combo

        readonly property bool pointerOver: combo.hovered
        readonly property string shownText: Logic.fieldText(root.devices, combo.currentIndex)

        Layout.fillWidth: true
        model: root.devices
        textRole: "name"
        valueRole: "id"
        hoverEnabled: true
        leftPadding: 12
        rightPadding: 30
        displayText: combo.shownText
        Accessible.name: root.title + ": " + combo.shownText

        FocusRing {
            shown: combo.visualFocus
            innerRadius: 9
        }

        // A list replaced in the same notice as the saved id: choose once both have landed.
        onModelChanged: Qt.callLater(root.sync) // qmllint disable
        onActivated: (index) => {
            const id = Logic.pickedId(root.devices, index)
            if (id !== "")
                root.picked(id)
        }

        contentItem: Text {
            text: combo.displayText
            color: Theme.text
            font.family: Theme.fontUi
            font.pixelSize: 13
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }

        indicator: Icon {
            x: combo.width - width - 12
            y: (combo.height - height) / 2
            name: "chevron-down"
            size: 16
            color: Theme.textDim
        }

        background: Rectangle {
            implicitHeight: 42
            radius: 9
            color: combo.pointerOver ? root.violet(0.10) : Theme.cardInput
            border.width: 1
            border.color: combo.popup.visible ? Theme.brand
                : combo.pointerOver ? root.violet(0.45) : Theme.borderHard

            Behavior on color {
                ColorAnimation { duration: Theme.dur; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeCurve }
            }
            Behavior on border.color {
                ColorAnimation { duration: Theme.dur; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeCurve }
            }

            SpotlightOverlay {
                anchors.fill: parent
                cornerRadius: 9
                tint: Theme.brand
                strength: 0.16
                spotRadius: 200
            }
        }

        popup: Popup {
            y: combo.height + 4
            width: combo.width
            height: Math.min(list.contentHeight + 8, 260)
            padding: 4

            background: Rectangle {
                radius: 10
                color: Theme.bgTop
                border.width: 1
                border.color: Theme.borderHover
            }

            contentItem: ListView {
                id: list
                clip: true
                implicitHeight: list.contentHeight
                model: combo.popup.visible ? combo.delegateModel : null
                currentIndex: combo.highlightedIndex
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: VScrollBar {}
            }
        }

        delegate: ItemDelegate {
            id: dd

            required property var modelData
            required property int index
            readonly property bool pointerOver: dd.hovered
            // Reached with the keyboard while the pointer is elsewhere.
            readonly property bool keyed: combo.highlightedIndex === dd.index && !dd.pointerOver

            width: combo.width - 8
            hoverEnabled: true
            leftPadding: 12
            rightPadding: 10
            Accessible.name: Logic.optionText(dd.modelData)

            contentItem: RowLayout {
                spacing: 8

                Text {
                    Layout.fillWidth: true
                    text: Logic.optionText(dd.modelData)
                    color: dd.pointerOver || dd.keyed ? Theme.text : Theme.textDim
                    font.family: Theme.fontUi
                    font.pixelSize: 13
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    Behavior on color { ColorAnimation { duration: Theme.durFast } }
                }
                Icon {
                    objectName: "checkMark"
                    visible: dd.modelData.selected === true
                    name: "check"
                    size: 15
                    color: Theme.brandLight
                }
            }

            background: Rectangle {
                radius: 7
                border.width: 1
                color: dd.pointerOver ? root.violet(0.14) : dd.keyed ? Qt.rgba(1, 1, 1, 0.04) : "transparent"
                border.color: dd.pointerOver ? root.violet(0.32) : "transparent"
                Behavior on color { ColorAnimation { duration: Theme.durFast } }
                Behavior on border.color { ColorAnimation { duration: Theme.durFast } }

                Rectangle {
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    width: dd.pointerOver ? 3 : 0
                    height: parent.height * 0.55
                    radius: 2
                    color: Theme.brand
                    Behavior on width {
                        NumberAnimation { duration: Theme.dur; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeCurve }
                    }
                }
            }
        }
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import OrvixDialer
import "../kit/KeyActivation.js" as KeyActivation

// The range switch, the loading label and the refresh button. The range lives on the service,
// so every page that shows these figures follows the switch.
RowLayout {
    id: root

    spacing: 10

    readonly property var segments: [
        { "k": "week", "t": qsTr("This week") },
        { "k": "month", "t": qsTr("By week") }
    ]

    Rectangle {
        objectName: "rangeSwitch"
        Layout.preferredWidth: segRow.implicitWidth + 6
        Layout.preferredHeight: 34
        radius: 9
        color: Theme.card
        border.width: 1
        border.color: Theme.borderHard

        Row {
            id: segRow
            anchors.centerIn: parent

            Repeater {
                model: root.segments

                Rectangle {
                    id: rangeItem

                    required property var modelData
                    readonly property bool active: analytics.range === rangeItem.modelData.k // qmllint disable

                    objectName: "rangeSegment_" + rangeItem.modelData.k
                    width: 96
                    height: 28
                    radius: 7
                    color: rangeItem.active ? Theme.brand
                         : rangeMouse.containsMouse ? Theme.surfaceHover : "transparent"
                    Accessible.role: Accessible.RadioButton
                    Accessible.name: rangeItem.modelData.t
                    Accessible.checked: rangeItem.active
                    Accessible.onPressAction: rangeItem.choose()
                    activeFocusOnTab: true
                    Keys.onPressed: (event) => KeyActivation.press(event, rangeItem.choose)

                    function choose() { analytics.range = rangeItem.modelData.k } // qmllint disable

                    FocusRing {
                        shown: rangeItem.activeFocus
                        innerRadius: 7
                    }

                    Behavior on color {
                        enabled: !Theme.reducedMotion
                        ColorAnimation { duration: Theme.durFast }
                    }

                    Text {
                        anchors.centerIn: parent
                        text: rangeItem.modelData.t
                        color: rangeItem.active ? "white" : Theme.textDim
                        font.family: Theme.fontUi
                        font.pixelSize: 12
                        font.bold: rangeItem.active
                    }

                    MouseArea {
                        id: rangeMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: rangeItem.choose()
                    }
                }
            }
        }
    }

    Item { Layout.fillWidth: true }

    ReadText {
        objectName: "loadingLabel"
        visible: analytics.loading // qmllint disable
        text: qsTr("Loading…")
        color: Theme.textDim
        font.family: Theme.fontUi
        font.pixelSize: 12
    }

    Button {
        id: refreshBtn
        objectName: "refreshButton"
        Layout.preferredWidth: 34
        Layout.preferredHeight: 34
        hoverEnabled: true
        padding: 0
        Accessible.name: qsTr("Refresh")
        focusPolicy: Qt.StrongFocus
        Keys.onReturnPressed: refreshBtn.clicked()
        Keys.onEnterPressed: refreshBtn.clicked()
        onClicked: analytics.refresh() // qmllint disable

        FocusRing {
            shown: refreshBtn.visualFocus
            innerRadius: 9
        }

        contentItem: Item {
            Icon {
                anchors.centerIn: parent
                name: "refresh"
                size: 16
                color: refreshBtn.hovered ? Theme.text : Theme.textDim
            }
        }
        background: Rectangle {
            radius: 9
            color: refreshBtn.hovered ? Theme.card : "transparent"
            border.width: 1
            border.color: Theme.borderHard
        }
    }
}

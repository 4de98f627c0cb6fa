// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrvixDialer
import "DataFieldLogic.js" as Logic

// Values call assist heard in the conversation: one tap accepts ("Right") or sends the field
// back to the agent ("Change").
ColumnLayout {
    id: root

    // The data board: gridColumns, and hold() from handlers.
    // Functions of the board are not called through `panel` from bindings: on Qt 6.4 such
    // lookups crash once boards have been created and destroyed a few times.
    property var panel: null
    // Keyed rows (key, value, ...) of the fields to confirm.
    property ListModel model: null
    readonly property alias repeater: confirmRepeater

    Layout.fillWidth: true
    visible: confirmRepeater.count > 0
    spacing: 8

    ZoneHeader {
        title: qsTr("CONFIRM")
        count: confirmRepeater.count
        pill: Theme.brand
    }

    Flow {
        id: board
        // Equal cells, as a grid would give: a wide tile takes the whole row, and starts a new
        // row when it does not fit in what is left of the current one.
        readonly property int columns: root.panel ? root.panel.gridColumns : 1
        readonly property real cell: Math.floor((board.width - (board.columns - 1) * 7) / board.columns)
        Layout.fillWidth: true
        spacing: 7

        Repeater {
            id: confirmRepeater
            model: root.model

            delegate: Rectangle {
                id: confirmRow

                required property string key
                required property string value
                readonly property var modelData: ({ "key": confirmRow.key, "value": confirmRow.value, "auto": true })
                readonly property string heard: Logic.oneLine(Logic.shownText(dialerPerms, call.prospectPhone, confirmRow.key, confirmRow.value))

                objectName: "confirm:" + confirmRow.key
                width: board.cell
                implicitHeight: confCol.implicitHeight + 20
                radius: 11
                color: Theme.brandSoft
                border.width: 1
                border.color: Qt.rgba(Theme.brand.r, Theme.brand.g, Theme.brand.b, 0.42)

                ColumnLayout {
                    id: confCol
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.margins: 11
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 7

                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 7

                        Label {
                            Layout.fillWidth: true
                            text: Logic.prettyKey(confirmRow.key)
                            textFormat: Text.PlainText
                            color: Theme.text
                            font.family: Theme.fontUi
                            font.pixelSize: 11
                            font.bold: true
                            elide: Text.ElideRight
                        }
                        Rectangle {
                            radius: 5
                            color: Theme.brandSoft
                            implicitWidth: heardTag.implicitWidth + 9
                            implicitHeight: 15

                            Text {
                                id: heardTag
                                anchors.centerIn: parent
                                text: "✦"
                                color: Theme.brandLight
                                font.pixelSize: 9
                                font.bold: true
                            }
                            HoverHandler { id: heardHover }
                            PlainToolTip {
                                visible: heardHover.hovered
                                text: qsTr("Filled by Call Assist from the conversation")
                            }
                        }
                    }
                    Label {
                        objectName: "heard"
                        Layout.fillWidth: true
                        text: confirmRow.heard
                        textFormat: Text.PlainText
                        color: Theme.text
                        font.family: Theme.fontUi
                        font.pixelSize: 13
                        font.bold: true
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 6

                        Button {
                            id: changeBtn
                            objectName: "changeBtn"
                            Layout.fillWidth: true
                            Layout.preferredWidth: 0
                            implicitHeight: 26
                            leftPadding: 6
                            rightPadding: 6
                            Accessible.name: qsTr("Change %1").arg(Logic.prettyKey(confirmRow.key))
                            contentItem: Text {
                                text: qsTr("Change")
                                color: Theme.textDim
                                font.family: Theme.fontUi
                                font.pixelSize: 12
                                verticalAlignment: Text.AlignVCenter
                                elide: Text.ElideRight
                            }
                            background: Rectangle {
                                radius: 8
                                color: changeBtn.hovered ? Theme.surfaceHover : "transparent"
                                border.width: 1
                                border.color: Theme.borderHard
                            }
                            onClicked: {
                                const c = call
                                const k = confirmRow.key
                                root.panel.hold()
                                c.clearAutoFill(k)
                            }
                        }
                        Button {
                            id: rightBtn
                            objectName: "rightBtn"
                            Layout.fillWidth: true
                            Layout.preferredWidth: 0
                            implicitHeight: 26
                            leftPadding: 6
                            rightPadding: 6
                            Accessible.name: qsTr("Confirm %1").arg(Logic.prettyKey(confirmRow.key))
                            Accessible.description: qsTr("Right")
                            contentItem: RowLayout {
                                spacing: 5
                                Icon {
                                    name: "check"
                                    size: 13
                                    color: "white"
                                }
                                Text {
                                    Layout.fillWidth: true
                                    text: qsTr("Right")
                                    color: "white"
                                    font.family: Theme.fontUi
                                    font.pixelSize: 12
                                    font.bold: true
                                    verticalAlignment: Text.AlignVCenter
                                    elide: Text.ElideRight
                                }
                            }
                            background: Rectangle {
                                radius: 8
                                // The deep green carries the white word in both modes.
                                color: rightBtn.hovered ? Qt.darker(Theme.greenDark, 1.12) : Theme.greenDark
                            }
                            // The stored text is settled, never the text shown (it may be masked).
                            onClicked: {
                                const c = call
                                const k = confirmRow.key
                                const v = confirmRow.value
                                root.panel.hold()
                                c.assist.settleField(k, true, v)
                                c.setDataValue(k, v)
                            }
                        }
                    }
                }
            }
        }
    }
}

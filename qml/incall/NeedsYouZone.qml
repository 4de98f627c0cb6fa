// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrvixDialer
import "DataFieldLogic.js" as Logic
import "../kit/KeyActivation.js" as KeyActivation

// The empty fields, the agent's work list: each tile carries the control its kind calls for.
// Tiles are keyed by field, so text typed into one survives changes to the others.
ColumnLayout {
    id: root

    // The data board: gridColumns and flashKey, and hold(), save(), focusAway() from handlers.
    // Focus on a value field holds the wrap-up through the board, which watches the focus.
    // Functions of the board are not called through `panel` from bindings: on Qt 6.4 such
    // lookups crash once boards have been created and destroyed a few times.
    property var panel: null
    // Keyed rows (key, type, description, value, custom) of the open fields.
    property ListModel model: null
    readonly property alias repeater: openRepeater

    Layout.fillWidth: true
    visible: openRepeater.count > 0
    spacing: 8

    ZoneHeader {
        title: qsTr("NEEDS YOU")
        count: openRepeater.count
        pill: Theme.amber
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
            id: openRepeater
            model: root.model

            delegate: Rectangle {
                id: fieldRow

                required property int index
                required property string key
                required property string type
                required property string description
                required property string value
                required property bool custom
                readonly property var modelData: ({ "key": fieldRow.key, "type": fieldRow.type,
                                                    "description": fieldRow.description,
                                                    "value": fieldRow.value, "custom": fieldRow.custom })
                readonly property alias valueInput: valueField
                readonly property string kind: Logic.uiKind(fieldRow.modelData)
                readonly property var choices: fieldRow.kind === "choice" ? Logic.choicesFor(fieldRow.modelData) : []
                readonly property bool flashing: root.panel.flashKey !== "" && root.panel.flashKey === fieldRow.key
                readonly property bool isNow: fieldRow.index === 0
                readonly property bool wide: Logic.wideTile(fieldRow.modelData)
                readonly property bool lit: fieldRow.isNow || fieldRow.flashing
                readonly property string pretty: Logic.prettyKey(fieldRow.key)

                // Stores a value picked with a chip or a strip cell.
                function pick(v) {
                    const c = call
                    const k = fieldRow.key
                    root.panel.hold()
                    c.setDataValue(k, v)
                }

                objectName: "open:" + fieldRow.key
                width: fieldRow.wide ? board.width : board.cell
                implicitHeight: Math.max(56, rowCol.implicitHeight + 16)
                radius: 9
                color: fieldRow.lit ? Theme.brandSoft : Theme.surface
                border.width: 1
                border.color: fieldRow.lit ? Theme.brand : Qt.rgba(Theme.amber.r, Theme.amber.g, Theme.amber.b, 0.3)

                Behavior on border.color {
                    ColorAnimation { duration: 300 }
                }

                ColumnLayout {
                    id: rowCol
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.margins: 10
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 5

                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 7

                        Label {
                            Layout.fillWidth: true
                            text: fieldRow.pretty.toUpperCase()
                            textFormat: Text.PlainText
                            color: Theme.amber
                            font.family: Theme.fontUi
                            font.pixelSize: 10
                            font.weight: Font.DemiBold
                            font.letterSpacing: 0.7
                            elide: Text.ElideRight
                        }
                        Rectangle {
                            objectName: "descMarker"
                            visible: fieldRow.description !== ""
                            Layout.preferredWidth: 15
                            Layout.preferredHeight: 15
                            radius: 8
                            color: descHover.hovered ? Theme.brandSoft : Qt.rgba(1, 1, 1, 0.05)

                            Label {
                                anchors.centerIn: parent
                                text: "i"
                                color: descHover.hovered ? Theme.brandLight : Theme.textFaint
                                font.pixelSize: 9
                                font.weight: Font.DemiBold
                            }
                            HoverHandler { id: descHover }
                            PlainToolTip {
                                visible: descHover.hovered
                                text: Logic.maskText(dialerPerms, fieldRow.description)
                            }
                        }
                        Button {
                            id: removeBtn
                            objectName: "removeBtn"
                            visible: fieldRow.custom
                            implicitWidth: 24
                            implicitHeight: 24
                            Accessible.name: qsTr("Remove %1").arg(fieldRow.pretty)
                            contentItem: Item {
                                Icon {
                                    anchors.centerIn: parent
                                    name: "trash"
                                    size: 13
                                    color: Theme.red
                                }
                            }
                            background: Rectangle {
                                radius: 6
                                color: removeBtn.hovered ? Qt.rgba(1, 1, 1, 0.06) : "transparent"
                            }
                            onClicked: {
                                call.removeDataField(fieldRow.key)
                                root.panel.showNow()
                            }
                        }
                    }

                    RowLayout {
                        visible: fieldRow.kind === "bool"
                        spacing: 8
                        OptionChip {
                            objectName: "chip:Yes"
                            text: qsTr("Yes")
                            onPicked: fieldRow.pick("true")
                        }
                        OptionChip {
                            objectName: "chip:No"
                            text: qsTr("No")
                            onPicked: fieldRow.pick("false")
                        }
                    }

                    RowLayout {
                        visible: fieldRow.kind === "scale"
                        Layout.fillWidth: true
                        spacing: 3
                        Repeater {
                            model: fieldRow.kind === "scale" ? Logic.scaleMax(fieldRow.modelData) : 0
                            delegate: Rectangle {
                                id: sc
                                required property int index
                                objectName: "cell:" + (sc.index + 1)
                                Layout.fillWidth: true
                                Layout.preferredWidth: 0
                                Layout.preferredHeight: 32
                                radius: 6
                                color: scArea.containsMouse ? Theme.surfaceHover : Theme.cardInput
                                border.width: 1
                                border.color: Theme.borderHard
                                activeFocusOnTab: true
                                Accessible.role: Accessible.Button
                                Accessible.name: String(sc.index + 1)
                                Accessible.onPressAction: fieldRow.pick(String(sc.index + 1))
                                Keys.onPressed: (event) => KeyActivation.press(event, () => fieldRow.pick(String(sc.index + 1)))
                                Text {
                                    anchors.centerIn: parent
                                    text: sc.index + 1
                                    color: Theme.textDim
                                    font.family: Theme.fontUi
                                    font.pixelSize: 12
                                }
                                MouseArea {
                                    id: scArea
                                    anchors.fill: parent
                                    hoverEnabled: true
                                    cursorShape: Qt.PointingHandCursor
                                    onClicked: fieldRow.pick(String(sc.index + 1))
                                }
                                FocusRing {
                                    shown: sc.activeFocus
                                    innerRadius: sc.radius
                                }
                            }
                        }
                    }

                    Flow {
                        visible: fieldRow.kind === "choice"
                        Layout.fillWidth: true
                        width: rowCol.width
                        spacing: 6
                        Repeater {
                            model: fieldRow.choices
                            delegate: OptionChip {
                                required property string modelData
                                objectName: "chip:" + modelData
                                text: modelData
                                onPicked: fieldRow.pick(modelData)
                            }
                        }
                    }

                    Flow {
                        visible: fieldRow.kind === "date"
                        Layout.fillWidth: true
                        width: rowCol.width
                        spacing: 6
                        Repeater {
                            // Worked out once, when the tile is made.
                            model: fieldRow.kind === "date" ? Logic.dateChips(new Date()) : []
                            delegate: OptionChip {
                                required property var modelData
                                objectName: "date:" + modelData.offset
                                text: modelData.offset === 0 ? qsTr("Today")
                                    : modelData.offset === 1 ? qsTr("Tomorrow") : modelData.label
                                onPicked: fieldRow.pick(modelData.value)
                            }
                        }
                    }

                    PlainTextField {
                        id: valueField
                        objectName: "valueField"
                        readonly property bool money: fieldRow.kind === "money"

                        visible: fieldRow.kind === "text" || fieldRow.kind === "money" || fieldRow.kind === "date"
                        Layout.fillWidth: true
                        text: fieldRow.value
                        // The description comes from the backend's schema.
                        plainPlaceholder: valueField.money ? qsTr("Amount")
                                        : fieldRow.kind === "date" ? qsTr("…or type a date")
                                        : fieldRow.description !== "" ? Logic.maskText(dialerPerms, fieldRow.description)
                                        : qsTr("Enter value")
                        color: Theme.text
                        placeholderTextColor: Theme.textFaint
                        font.family: valueField.money ? Theme.fontMono : Theme.fontUi
                        font.pixelSize: 13
                        inputMethodHints: valueField.money ? Qt.ImhFormattedNumbersOnly : Qt.ImhNone
                        leftPadding: 11
                        rightPadding: 11
                        Accessible.name: fieldRow.pretty
                        background: Rectangle {
                            radius: 8
                            implicitHeight: 34
                            color: fieldRow.flashing ? Theme.brandSoft : Theme.cardInput
                            border.width: 1
                            border.color: valueField.activeFocus || fieldRow.flashing ? Theme.brand : Theme.borderHard
                            Behavior on color {
                                ColorAnimation { duration: 400 }
                            }
                            Behavior on border.color {
                                ColorAnimation { duration: 400 }
                            }
                        }

                        // Each key reaches the controller as typing, kept should the client stop first.
                        onTextEdited: call.typeDataValue(fieldRow.key, valueField.text)
                        // Focus loss commits too: the wrap-up takes the focus away before filing.
                        // Leaving an untouched field stores nothing, so the form stays saved.
                        onEditingFinished: {
                            if (valueField.text !== fieldRow.value)
                                call.setDataValue(fieldRow.key, valueField.text)
                        }
                        // Return commits and saves the whole form; the tile may be gone after the
                        // commit, so everything needed is taken first.
                        Keys.onReturnPressed: {
                            const p = root.panel
                            p.focusAway()
                            p.save()
                        }
                    }
                }
            }
        }
    }
}

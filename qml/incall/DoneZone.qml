// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrvixDialer
import "DataFieldLogic.js" as Logic

// Captured fields, one line each; a click (or Return or Space on a focused tile) sends a field
// back to the work list, a masked one too: the agent may redo a value it may not read.
ColumnLayout {
    id: root

    // The data board: gridColumns, and hold() from handlers.
    // Functions of the board are not called through `panel` from bindings: on Qt 6.4 such
    // lookups crash once boards have been created and destroyed a few times.
    property var panel: null
    // Keyed rows (key, value) of the captured fields.
    property ListModel model: null
    readonly property alias repeater: doneRepeater

    Layout.fillWidth: true
    visible: doneRepeater.count > 0
    spacing: 8

    ZoneHeader {
        title: qsTr("DONE")
        count: doneRepeater.count
        pill: Theme.green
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
            id: doneRepeater
            model: root.model

            delegate: Rectangle {
                id: doneRow

                required property string key
                required property string value
                readonly property var modelData: ({ "key": doneRow.key, "value": doneRow.value })
                readonly property string real: Logic.shownValue(doneRow.key, doneRow.value, call.prospectPhone)
                readonly property string shown: Logic.shownText(dialerPerms, call.prospectPhone, doneRow.key, doneRow.value)
                readonly property bool masked: doneRow.shown !== doneRow.real
                readonly property string pretty: Logic.prettyKey(doneRow.key)

                objectName: "done:" + doneRow.key
                width: board.cell
                height: 38
                radius: 9
                clip: true
                border.width: 1
                border.color: Qt.rgba(Theme.green.r, Theme.green.g, Theme.green.b, 0.34)
                color: Qt.rgba(Theme.green.r, Theme.green.g, Theme.green.b, doneArea.containsMouse ? 0.12 : 0.06)
                Accessible.role: Accessible.Button
                Accessible.name: doneRow.pretty + ": " + doneValue.text
                activeFocusOnTab: true
                Keys.onReturnPressed: doneRow.reopen()
                Keys.onEnterPressed: doneRow.reopen()
                Keys.onSpacePressed: doneRow.reopen()

                // Empties the field, which moves it back to Needs you.
                function reopen() {
                    const c = call
                    const k = doneRow.key
                    root.panel.hold()
                    c.setDataValue(k, "")
                }

                FocusRing {
                    shown: doneRow.activeFocus
                    innerRadius: 9
                }

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.rightMargin: 12
                    spacing: 10

                    Label {
                        Layout.preferredWidth: Math.min(150, doneRow.width * 0.38)
                        text: doneRow.pretty
                        textFormat: Text.PlainText
                        color: Theme.textDim
                        font.family: Theme.fontUi
                        font.pixelSize: 12
                        elide: Text.ElideRight
                    }
                    Label {
                        id: doneValue
                        objectName: "doneValue"
                        Layout.fillWidth: true
                        text: doneRow.value === "true" ? qsTr("Yes")
                            : doneRow.value === "false" ? qsTr("No") : Logic.oneLine(doneRow.shown)
                        textFormat: Text.PlainText
                        color: Theme.text
                        font.family: Theme.fontUi
                        font.pixelSize: 12
                        font.bold: true
                        maximumLineCount: 1
                        elide: Text.ElideRight
                    }
                }
                MouseArea {
                    id: doneArea
                    objectName: "doneArea"
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: doneRow.reopen()
                }
                PlainToolTip {
                    objectName: "valueTip"
                    visible: (doneArea.containsMouse || doneRow.activeFocus) && doneValue.truncated
                    delay: 400
                    text: Logic.preview(doneRow.shown)
                }
            }
        }
    }

    Label {
        objectName: "doneHint"
        Layout.fillWidth: true
        text: qsTr("Click a field to change it. Long values show in full on hover.")
        textFormat: Text.PlainText
        color: Theme.textFaint
        font.family: Theme.fontUi
        font.pixelSize: 11
        elide: Text.ElideRight
    }
}

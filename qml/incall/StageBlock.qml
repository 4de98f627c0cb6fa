// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Layouts
import OrvixDialer
import "AssistLogic.js" as AssistLogic
import "../kit/KeyActivation.js" as KeyActivation

// One stage of the checklist: its title row, its items (keyed by item id) and, for the stage in
// play, the next thing to say. The stage ahead is ruled off and its items drawn in the faint
// text tier, which reads as well as any text; "Must" keeps its colour there.
Column {
    id: root

    // {s: stage map, idx: 1-based position, ahead: bool}.
    property var entry: ({ "s": {}, "idx": 0, "ahead": false })
    // How many stages the playbook has.
    property int stageCount: 0
    // The label of the first uncovered item of the stage in play.
    property string nextLabel: ""

    readonly property var stage: root.entry && root.entry.s ? root.entry.s : ({})
    readonly property bool ahead: !!root.entry && root.entry.ahead === true
    readonly property var items: root.stage.items || []
    readonly property var _itemKeys: AssistLogic.keysOf(root.items)

    on_ItemKeysChanged: AssistLogic.syncKeys(itemModel, root._itemKeys)
    Component.onCompleted: AssistLogic.syncKeys(itemModel, root._itemKeys)

    objectName: root.ahead ? "stageAhead" : "stageInPlay"
    topPadding: root.ahead ? 8 : 0
    spacing: 2

    ListModel { id: itemModel }

    Item {
        width: parent.width
        height: 7
        visible: root.ahead
        Rectangle {
            objectName: "stageRule"
            width: parent.width
            height: 1
            color: Theme.borderSoft
        }
    }

    RowLayout {
        width: parent.width
        spacing: 8
        ReadText {
            objectName: "stageTitle"
            Layout.fillWidth: true
            text: String(root.stage.title || "")
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: root.ahead ? Theme.textDim : Theme.text
            font.family: Theme.fontUi
            font.pixelSize: 12
            font.weight: Font.DemiBold
        }
        ReadText {
            id: stageCount
            objectName: "stageCount"
            Accessible.name: qsTr("%1 covered").arg(stageCount.text)
            text: (Number(root.stage.covered) || 0) + "/" + (Number(root.stage.total) || 0)
            color: Number(root.stage.covered) === Number(root.stage.total) ? Theme.green : Theme.textFaint
            font.family: Theme.fontUi
            font.pixelSize: 11
        }
        ReadText {
            objectName: "stagePosition"
            text: root.ahead ? qsTr("Next up") : qsTr("Stage %1 of %2").arg(root.entry.idx).arg(root.stageCount)
            color: Theme.textFaint
            font.family: Theme.fontUi
            font.pixelSize: 10
        }
    }
    Item { width: 1; height: 1 }

    Column {
        objectName: "stageItems"
        x: 2
        width: parent.width - 2
        spacing: 2

        Repeater {
            model: itemModel
            delegate: Item {
                id: row

                required property string key
                readonly property var item: AssistLogic.byKey(root.items, row.key)
                readonly property bool covered: row.item.covered === true

                function toggle() { call.assist.toggleItem(String(row.item.id || "")) }

                objectName: "itemRow"
                width: parent.width
                height: rowLayout.implicitHeight
                // Ticked when covered; pressing it toggles, as a tap does.
                activeFocusOnTab: true
                Accessible.role: Accessible.CheckBox
                Accessible.name: String(row.item.label || "")
                Accessible.checkable: true
                Accessible.checked: row.covered
                // The Must mark, the time it was covered and what was heard, as drawn.
                Accessible.description: [mustTag.shown ? mustTag.text : "", stampText.shown ? stampText.text : "",
                    String(row.item.quote || "") !== "" ? qsTr("Heard: “%1”").arg(String(row.item.quote)) : ""]
                    .filter(part => part !== "").join(", ")
                Accessible.onPressAction: row.toggle()
                Keys.onPressed: (event) => KeyActivation.press(event, row.toggle)

                // Short of the right edge, which the scroll area clips.
                FocusRing {
                    anchors.margins: -2
                    anchors.rightMargin: 0
                    shown: row.activeFocus
                    innerRadius: 3
                }

                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: row.toggle()
                }
                RowLayout {
                    id: rowLayout
                    width: parent.width
                    spacing: 7
                    Icon {
                        Layout.alignment: Qt.AlignTop
                        Layout.topMargin: 2
                        name: row.covered ? "check" : "chevron-right"
                        size: 12
                        color: row.covered ? Theme.green : Theme.textFaint
                    }
                    Text {
                        objectName: "itemLabel"
                        Layout.fillWidth: true
                        text: String(row.item.label || "")
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.strikeout: row.covered
                        color: row.covered || root.ahead ? Theme.textFaint : Theme.textDim
                        font.family: Theme.fontUi
                        font.pixelSize: 12
                    }
                    Text {
                        id: mustTag
                        readonly property bool shown: row.item.mandatory === true && !row.covered
                        objectName: "mustTag"
                        Layout.alignment: Qt.AlignTop
                        visible: mustTag.shown
                        text: qsTr("Must")
                        color: Theme.amber
                        font.family: Theme.fontUi
                        font.pixelSize: 9
                        font.weight: Font.DemiBold
                    }
                    Text {
                        id: stampText
                        readonly property bool shown: AssistLogic.showsStamp(row.item)
                        objectName: "itemStamp"
                        Layout.alignment: Qt.AlignTop
                        visible: stampText.shown
                        text: AssistLogic.stamp(row.item.source, row.item.coveredAt)
                        color: row.item.source === "auto" ? Theme.brandLight : Theme.textFaint
                        font.family: Theme.fontUi
                        font.pixelSize: 9
                        // For the quote's tooltip only: a click goes through to the row, which is
                        // the same control with or without the stamp.
                        MouseArea {
                            id: stampArea
                            anchors.fill: parent
                            hoverEnabled: true
                            acceptedButtons: Qt.NoButton
                            cursorShape: Qt.PointingHandCursor
                        }
                        PlainToolTip {
                            visible: (stampArea.containsMouse || row.activeFocus) && String(row.item.quote || "") !== ""
                            delay: 0
                            text: qsTr("Heard: “%1”").arg(String(row.item.quote || ""))
                        }
                    }
                }
            }
        }
    }

    Item {
        width: parent.width
        height: nextBox.height + 5
        visible: !root.ahead && root.nextLabel !== ""
        Rectangle {
            id: nextBox
            objectName: "nextBox"
            y: 5
            width: parent.width
            height: nextText.implicitHeight + 14
            radius: 8
            color: Theme.brandSoft
            Rectangle {
                width: 2
                height: parent.height
                radius: 1
                color: Theme.brand
            }
            ReadText {
                id: nextText
                objectName: "nextText"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Next: ") + root.nextLabel
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.text
                font.family: Theme.fontUi
                font.pixelSize: 12
            }
        }
    }
}

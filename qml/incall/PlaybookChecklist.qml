// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Layouts
import OrvixDialer
import "AssistLogic.js" as AssistLogic
import "../kit/KeyActivation.js" as KeyActivation

// Where the call stands in its playbook: a stepper with one bar per stage, the stage in play with
// its items and the stage after it, dimmed. Bars and blocks are keyed by stage id, so the model's
// rebuild after every tick keeps them (and their hover and tooltips) in place.
Column {
    id: root

    // The call assist panel: its model and openStage.
    property var panel: null

    // The playbook's stages as the panel shows them. While the pointer rests on the panel a stage
    // coming or going waits until it moves or leaves: the bars would narrow or widen under it and
    // the blocks and cards below would shift. Covered items tick in place at once.
    readonly property var stages: AssistLogic.heldRows(root._liveStages, stageRows.shown, root._keptStages)
    readonly property var _liveStages: root.panel && root.panel.assist ? (root.panel.assist.stages || []) : []
    // The last stages whose rows are those shown.
    property var _keptStages: []
    function _keep() {
        if (AssistLogic.heldRows(root._liveStages, stageRows.shown, null) === root._liveStages)
            root._keptStages = root._liveStages
    }
    on_LiveStagesChanged: root._keep()
    // Id of the stage in play, and the label of its next item. While the pointer rests on the
    // panel's body the stage call assist moves on to, or its next line going, waits until the
    // pointer moves or leaves: it would bring other items under the pointer. A stage the agent
    // picks shows at once.
    readonly property string activeStage: inPlay.shown ? inPlay.shown.stage : ""
    readonly property string nextLabel: inPlay.shown ? inPlay.shown.next : ""
    // The stage in play and the one after it: [{s, idx, ahead}].
    readonly property var shownStages: AssistLogic.shownStages(root.stages, root.activeStage)
    function nextItemLabel() { return root.nextLabel }
    // The stage in play, its next line, or a stage coming or going waits for the resting pointer.
    readonly property bool waiting: inPlay.waiting || stageRows.waiting

    readonly property var _stageKeys: AssistLogic.keysOf(root.stages)
    readonly property var _shownKeys: AssistLogic.keysOf(root.shownStages.map(e => e.s))
    on_StageKeysChanged: AssistLogic.syncKeys(barModel, root._stageKeys)
    on_ShownKeysChanged: AssistLogic.syncKeys(blockModel, root._shownKeys)
    Component.onCompleted: {
        AssistLogic.syncKeys(barModel, root._stageKeys)
        AssistLogic.syncKeys(blockModel, root._shownKeys)
    }

    visible: root.stages.length > 0
    spacing: 7

    PointerHold {
        id: stageRows
        rest: root.panel ? root.panel.pointerRest : null
        value: AssistLogic.keysOf(root._liveStages)
        onShownChanged: {
            root._keep()
            // The stage in play follows the stages let go, not a further move of the pointer.
            Qt.callLater(inPlay.take) // qmllint disable
        }
    }
    PointerHold {
        id: inPlay

        readonly property string _stage: AssistLogic.activeStage(root.stages, root.panel ? root.panel.openStage : "")

        rest: root.panel ? root.panel.pointerRest : null
        value: ({ "stage": inPlay._stage, "next": AssistLogic.nextItemLabel(root.stages, inPlay._stage) })
    }

    ListModel { id: barModel }
    ListModel { id: blockModel }

    Item {
        width: parent.width
        height: 18 + 2

        Row {
            id: stepper
            objectName: "stepper"
            width: parent.width
            height: 18
            spacing: 5

            Repeater {
                model: barModel
                delegate: Item {
                    id: bar

                    required property string key
                    required property int index
                    readonly property var stage: AssistLogic.byKey(root.stages, bar.key)
                    readonly property bool isDone: AssistLogic.isDone(bar.stage)
                    readonly property bool isOpen: String(bar.stage.id) === root.activeStage
                    readonly property string look: AssistLogic.barLook(bar.isDone, bar.isOpen, barArea.containsMouse)

                    readonly property string summary: String(bar.stage.title || "") + "  " + (Number(bar.stage.covered) || 0)
                                                      + "/" + (Number(bar.stage.total) || 0)
                    // Pins the stage, or unpins the one in play, as a tap does.
                    function press() {
                        if (!root.panel)
                            return
                        root.panel.openStage = AssistLogic.tappedStage(String(bar.stage.id || ""), bar.isOpen)
                        // The agent's own choice shows at once, wherever the pointer rests.
                        inPlay.take()
                    }

                    objectName: "stageBar"
                    width: Math.max(0, (stepper.width - stepper.spacing * (barModel.count - 1)) / Math.max(1, barModel.count))
                    height: 18

                    activeFocusOnTab: true
                    Accessible.role: Accessible.Button
                    Accessible.name: qsTr("Stage %1 of %2: %3, %4 of %5 covered").arg(bar.index + 1).arg(barModel.count)
                                     .arg(String(bar.stage.title || "")).arg(Number(bar.stage.covered) || 0)
                                     .arg(Number(bar.stage.total) || 0)
                    Accessible.onPressAction: bar.press()
                    Keys.onPressed: (event) => KeyActivation.press(event, bar.press)

                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width
                        height: bar.isOpen ? 5 : 4
                        radius: 2
                        color: bar.look === "green" ? Theme.green
                             : bar.look === "brand" ? Theme.brand
                             : bar.look === "hover" ? Theme.borderHover : Theme.cardAlt
                        Behavior on color { ColorAnimation { duration: Theme.dur } }
                        Behavior on height { NumberAnimation { duration: Theme.durFast } }

                        // Hugs the bar inside its row, no wider: the scroll area clips the ends.
                        FocusRing {
                            anchors.leftMargin: 0
                            anchors.rightMargin: 0
                            shown: bar.activeFocus
                            innerRadius: 2
                        }
                    }
                    MouseArea {
                        id: barArea
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: bar.press()
                    }
                    PlainToolTip {
                        // Not for a bar taken out of the window as its stage goes.
                        visible: (barArea.containsMouse || bar.activeFocus) && bar.Window.window !== null
                        delay: 250
                        text: bar.summary
                    }
                }
            }
        }
    }

    Repeater {
        model: blockModel
        delegate: StageBlock {
            id: block

            required property string key
            readonly property int _at: root._shownKeys.indexOf(block.key)

            width: root.width
            entry: block._at >= 0 ? root.shownStages[block._at] : ({ "s": {}, "idx": 0, "ahead": false })
            stageCount: root.stages.length
            nextLabel: root.nextLabel
        }
    }
}

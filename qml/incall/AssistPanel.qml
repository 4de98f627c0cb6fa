// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import OrvixDialer
import "AssistLogic.js" as AssistLogic

// The call assist panel beside the transcript: knowledge-base answers, the playbook checklist and
// the battle cards in one scroll, with the question box pinned in the footer. It fills the slot
// its host gives it and keeps only view state of its own.
Rectangle {
    id: root

    // The live assist model; every read goes through it, actions go to call.assist.
    readonly property var assist: call.assist
    // Id of the expanded battle card (AssistLogic.cardKey); empty for none.
    property string openCard: ""
    // Id of the checklist stage the agent pinned; empty follows the call.
    property string openStage: ""
    // The expanded battle-card list: "", "sit" or "rule".
    property string openList: ""
    // Answers hidden on this screen only: answer id → true.
    property var fadedAnswers: ({})
    // The earlier answers are unfolded.
    property bool showEarlier: false
    // The question box, for the host's tests.
    readonly property Item questionField: field
    // Where the pointer rests on the panel, its header and footer as well as the scroll body:
    // what would move the sections under it or under the hand beside it (an answer coming or
    // growing, the stage in play moving on, a card's list opening) waits until it moves or leaves.
    readonly property alias pointerRest: bodyRest
    // What waits for the resting pointer: answers, the stage in play or stages coming or going, a
    // fired card, cards coming or going.
    readonly property int waitingCount: answersBlock.waitingCount + (checklist.waiting ? 1 : 0)
                                        + (root._firedCard !== "" ? 1 : 0) + (battleCards.waiting ? 1 : 0)
    // A card that fired while the pointer rested on the body: opened once it moves or leaves.
    property string _firedCard: ""
    function _openFired(cardId) {
        root.openCard = cardId
        root.openList = root.listFor(cardId)
    }

    function reasonText(r) { return AssistLogic.reasonText(r) }
    function cardById(id) { return AssistLogic.cardById(root.assist.cards, id) }
    function isRule(c) { return AssistLogic.isRule(c) }
    function listFor(cardId) { return AssistLogic.listFor(root.assist.cards, cardId) }
    // Hides one answer here without telling the service.
    function fade(id) { root.fadedAnswers = AssistLogic.withFaded(root.fadedAnswers, id) }
    // Sends the typed question, trimmed; a blank one is kept and not sent.
    function ask() {
        const q = field.text.trim()
        if (q === "")
            return
        answersBlock.asked(q)
        call.assist.search(q)
        field.clear()
    }

    radius: Theme.radiusXl
    color: Theme.surfacePanel
    border.width: 1
    border.color: Theme.borderSoft
    // A child measured wider than the column must never paint over the transcript beside it.
    clip: true

    Connections {
        target: call.assist
        function onChanged() {
            if (root.cardById(root.openCard) === null)
                root.openCard = ""
        }
        function onCardFired(cardId) {
            if (bodyRest.resting)
                root._firedCard = cardId
            else
                root._openFired(cardId)
        }
    }
    Connections {
        target: call
        function onStateChanged() {
            if (call.state !== "connecting" && call.state !== "ringing")
                return
            root.openStage = ""
            root.openList = ""
            root.fadedAnswers = {}
            root.showEarlier = false
        }
    }

    KeyboardReveal { area: body }
    PointerRest {
        id: bodyRest
        area: root
        onReleased: {
            if (root._firedCard === "")
                return
            const cardId = root._firedCard
            root._firedCard = ""
            root._openFired(cardId)
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 14
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            ReadText {
                text: qsTr("CALL ASSIST")
                color: Theme.textFaint
                font.family: Theme.fontUi
                font.pixelSize: 10
                font.bold: true
                font.letterSpacing: 1.5
            }
            ReadText {
                objectName: "playbookName"
                Layout.fillWidth: true
                visible: root.assist.enabled === true
                text: String(root.assist.playbookName || "")
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.textDim
                font.family: Theme.fontUi
                font.pixelSize: 11
            }
            Item {
                Layout.fillWidth: true
                visible: root.assist.enabled !== true
            }
            WaitCue {
                objectName: "assistWaitCue"
                visible: root.assist.enabled === true
                count: root.waitingCount
            }
            ReadText {
                id: coveredCount
                objectName: "coveredCount"
                Accessible.name: qsTr("%1 covered").arg(coveredCount.text)
                visible: root.assist.enabled === true && Number(root.assist.totalItems) > 0
                text: AssistLogic.countText(root.assist.coveredCount, root.assist.totalItems)
                color: Theme.brandLight
                font.family: Theme.fontUi
                font.pixelSize: 11
                font.bold: true
            }
        }

        ColumnLayout {
            objectName: "unavailable"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: root.assist.enabled !== true
            spacing: 6

            Item { Layout.fillHeight: true }
            Icon {
                Layout.alignment: Qt.AlignHCenter
                name: "clipboard"
                size: 26
                color: Theme.textFaint
            }
            ReadText {
                objectName: "reasonText"
                Layout.fillWidth: true
                text: root.reasonText(String(root.assist.reason || ""))
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                color: Theme.textDim
                font.family: Theme.fontUi
                font.pixelSize: 12
            }
            Item { Layout.fillHeight: true }
        }

        Flickable {
            id: body
            objectName: "assistBody"

            // The newest answer sits on top: a new one is scrolled into view, not left unseen
            // above what the agent was reading.
            readonly property string newestAnswer: String(answersBlock.newest.id || "")
            onNewestAnswerChanged: if (body.newestAnswer !== "") body.contentY = 0
            // The sections overflow: they leave the scroll bar its own strip instead of running
            // under it. Settled after the layout pass, as the narrower column reflows the cards.
            property bool overflow: false
            function settleOverflow() {
                body.overflow = body.contentHeight > body.height
            }
            onContentHeightChanged: Qt.callLater(body.settleOverflow) // qmllint disable
            onHeightChanged: Qt.callLater(body.settleOverflow) // qmllint disable

            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: root.assist.enabled === true
            clip: true
            contentWidth: width
            contentHeight: sections.implicitHeight
            flickableDirection: Flickable.VerticalFlick
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: VScrollBar {}

            Column {
                id: sections
                // The viewport's width, not the content item's: a long card must not widen the panel.
                width: body.width - (body.overflow ? 12 : 0)
                spacing: 12

                KnowledgeAnswers {
                    id: answersBlock
                    objectName: "knowledgeAnswers"
                    width: parent.width
                    panel: root
                }
                PlaybookChecklist {
                    id: checklist
                    objectName: "playbookChecklist"
                    width: parent.width
                    panel: root
                }
                BattleCards {
                    id: battleCards
                    objectName: "battleCards"
                    width: parent.width
                    panel: root
                }
            }
        }

        RowLayout {
            objectName: "assistFooter"
            Layout.fillWidth: true
            visible: root.assist.enabled === true
            spacing: 7

            Icon {
                name: "message"
                size: 13
                color: Theme.textFaint
            }
            TextField {
                id: field
                objectName: "questionField"
                Layout.fillWidth: true
                placeholderText: qsTr("Ask the knowledge base…")
                Accessible.name: qsTr("Ask the knowledge base")
                placeholderTextColor: Theme.textFaint
                color: Theme.text
                font.family: Theme.fontUi
                font.pixelSize: 12
                leftPadding: 10
                rightPadding: 10
                selectByMouse: true
                onAccepted: root.ask()

                FocusRing {
                    shown: field.activeFocus
                    innerRadius: 8
                }
                background: Rectangle {
                    implicitHeight: 30
                    radius: 8
                    color: Theme.surface
                    border.width: 1
                    border.color: field.activeFocus ? Theme.brand : Theme.borderSoft
                }
            }
        }
    }
}

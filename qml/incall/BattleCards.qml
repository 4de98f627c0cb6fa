// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer
import "AssistLogic.js" as AssistLogic

// The battle cards, split into two lists: situations the customer brings about and compliance
// rules about the agent. One list is open at a time, so the panel keeps its height.
Column {
    id: root

    // The call assist panel: its model, openList and openCard.
    property var panel: null

    // The cards as the panel shows them. While the pointer rests on the panel a card coming or
    // going waits until it moves or leaves: a list would come, go or grow and move the list heads
    // under it. A card lighting up or dismissed changes in place at once.
    readonly property var cards: AssistLogic.heldRows(root._liveCards, cardRows.shown, root._keptCards)
    readonly property var _liveCards: root.panel && root.panel.assist ? (root.panel.assist.cards || []) : []
    // The last cards whose rows are those shown.
    property var _keptCards: []
    function _keep() {
        if (AssistLogic.heldRows(root._liveCards, cardRows.shown, null) === root._liveCards)
            root._keptCards = root._liveCards
    }
    on_LiveCardsChanged: root._keep()
    // A card coming or going waits for the resting pointer.
    readonly property bool waiting: cardRows.waiting

    readonly property var _split: AssistLogic.splitCards(root.cards)
    readonly property var situationCards: root._split.sit
    readonly property var ruleCards: root._split.rule

    visible: root.situationCards.length > 0 || root.ruleCards.length > 0
    spacing: 0

    PointerHold {
        id: cardRows
        rest: root.panel ? root.panel.pointerRest : null
        value: AssistLogic.keysOf(root._liveCards)
        onShownChanged: root._keep()
    }

    CardList {
        objectName: "situationList"
        width: parent.width
        panel: root.panel
        title: qsTr("If the customer…")
        cards: root.situationCards
        accent: Theme.amber
        open: root.panel !== null && root.panel.openList === "sit"
        onToggled: root.panel.openList = AssistLogic.toggledList(root.panel.openList, "sit")
    }
    Column {
        width: parent.width
        visible: root.ruleCards.length > 0
        topPadding: 2
        CardList {
            objectName: "ruleList"
            width: parent.width
            panel: root.panel
            title: qsTr("Never do")
            cards: root.ruleCards
            accent: Theme.red
            dense: true
            open: root.panel !== null && root.panel.openList === "rule"
            onToggled: root.panel.openList = AssistLogic.toggledList(root.panel.openList, "rule")
        }
    }
}

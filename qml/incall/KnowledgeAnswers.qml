// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Layouts
import OrvixDialer
import "AssistLogic.js" as AssistLogic
import "../kit/KeyActivation.js" as KeyActivation

// The knowledge-base answers of the call: the newest live answer as a card, the older ones folded
// into one row that unfolds into a list. Earlier cards are keyed by answer id, so a snapshot that
// rebuilds the list keeps the cards the agent is reading.
Column {
    id: root

    // The call assist panel: its model, view state and fade().
    property var panel: null

    readonly property var _assist: root.panel ? root.panel.assist : null
    // The answers in model order, less those faded on this screen; while the pointer rests on
    // the panel's body, as they were until it moves or leaves.
    readonly property var liveAnswers: answersHold.shown || []
    readonly property var newest: root.liveAnswers.length > 0 ? root.liveAnswers[0] : ({})
    readonly property var earlier: root.liveAnswers.slice(1)
    readonly property bool _unfolded: root.panel !== null && root.panel.showEarlier === true
    readonly property var _earlierKeys: root._unfolded ? AssistLogic.keysOf(root.earlier) : []

    // How many answers wait for the resting pointer.
    readonly property int waitingCount: answersHold.waiting ? AssistLogic.changedAnswers(answersHold.shown, answersHold.value) : 0

    // The agent's own dismissal goes at once, wherever the pointer rests.
    function dismiss(id) {
        call.assist.dismissAnswer(String(id || ""))
        answersHold.take()
    }
    // The agent asked `query` (trimmed): its entry and its answer show at once, wherever the
    // pointer rests, as the agent's own actions do.
    function asked(query) {
        root._asked = root._asked.concat([String(query)])
    }
    // Ids of the agent's own questions, and the questions asked whose entry has not come yet.
    property var _own: ({})
    property var _asked: []

    function toggleEarlier() {
        if (root.panel)
            root.panel.showEarlier = !root.panel.showEarlier
    }

    on_EarlierKeysChanged: AssistLogic.syncKeys(earlierModel, root._earlierKeys)
    Component.onCompleted: AssistLogic.syncKeys(earlierModel, root._earlierKeys)

    visible: root.liveAnswers.length > 0
    spacing: 6

    ListModel { id: earlierModel }
    PointerHold {
        id: answersHold
        rest: root.panel ? root.panel.pointerRest : null
        value: AssistLogic.liveAnswers(root._assist ? root._assist.answers : [],
                                       root.panel ? root.panel.fadedAnswers : {})
        onValueChanged: {
            const o = AssistLogic.ownAnswers(answersHold.shown, answersHold.value, root._own, root._asked)
            root._own = o.own
            root._asked = o.asked
            if (o.changed)
                answersHold.take()
        }
    }

    AnswerCard {
        id: newestCard
        objectName: "newestAnswer"
        width: parent.width
        answer: root.newest
        onDismissRequested: root.dismiss(root.newest.id)
        onFadeRequested: if (root.panel) root.panel.fade(root.newest.id)
    }

    Rectangle {
        id: foldRow
        objectName: "foldRow"
        width: parent.width
        height: 28
        visible: root.liveAnswers.length > 1
        radius: 8
        color: foldArea.containsMouse ? Theme.surfaceHover : "transparent"
        border.width: 1
        border.color: Theme.borderHard

        activeFocusOnTab: foldRow.visible
        Accessible.role: Accessible.Button
        Accessible.name: root._unfolded ? qsTr("Hide earlier answers")
                                        : qsTr("Show %1 earlier answers").arg(root.liveAnswers.length - 1)
        Accessible.onPressAction: root.toggleEarlier()
        Keys.onPressed: (event) => KeyActivation.press(event, root.toggleEarlier)

        // Drawn on the row's own edge: the scroll area clips anything wider.
        FocusRing {
            anchors.margins: 0
            shown: foldRow.activeFocus
            innerRadius: foldRow.radius - 3
        }

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 9
            anchors.rightMargin: 9
            spacing: 7

            Text {
                objectName: "foldLabel"
                Layout.fillWidth: true
                text: AssistLogic.foldLabel(root._unfolded, root.liveAnswers.length)
                elide: Text.ElideRight
                color: Theme.textDim
                font.family: Theme.fontUi
                font.pixelSize: 10
            }
            Icon {
                name: root._unfolded ? "chevron-up" : "chevron-down"
                size: 12
                color: Theme.textFaint
            }
        }
        MouseArea {
            id: foldArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: root.toggleEarlier()
        }
    }

    Repeater {
        model: earlierModel
        delegate: Rectangle {
            id: earlierCard

            required property string key
            readonly property var answer: AssistLogic.byKey(root.earlier, earlierCard.key)

            objectName: "earlierAnswer"
            width: root.width
            height: earlierCol.implicitHeight + 16
            radius: Theme.radius
            color: Theme.surface
            border.width: 1
            border.color: Theme.borderSoft

            Column {
                id: earlierCol
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 8
                spacing: 3

                RowLayout {
                    width: parent.width
                    spacing: 6
                    ReadText {
                        objectName: "earlierQuery"
                        Layout.fillWidth: true
                        text: String(earlierCard.answer.query || "")
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Theme.textFaint
                        font.family: Theme.fontUi
                        font.pixelSize: 10
                    }
                    DismissMark {
                        id: earlierDismiss
                        objectName: "earlierDismiss"
                        query: String(earlierCard.answer.query || "")
                        onClicked: {
                            // The card goes with the answer: the keyboard moves up to the fold
                            // row, or to the newest answer when no fold is left.
                            if (earlierDismiss.activeFocus)
                                (root.liveAnswers.length > 2 ? foldRow : newestCard.dismissMark).forceActiveFocus(Qt.TabFocusReason)
                            root.dismiss(earlierCard.answer.id)
                        }
                    }
                }
                ReadText {
                    objectName: "earlierText"
                    width: parent.width
                    // A question still waiting shows nothing here.
                    text: earlierCard.answer.pending === true ? "" : String(earlierCard.answer.answer || "")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.textDim
                    font.family: Theme.fontUi
                    font.pixelSize: 11
                }
            }
        }
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "AgentRows.js" as AgentRows

// The searchable drop-down of the next call's AI agent: "All Agents", then the account's agents
// in the dialer data's order, the recently used run set off by a divider. It reports a choice
// through `agentSelected` and never assigns `agentId` or `agentName` itself.
Item {
    id: root

    // Id of the chosen AI agent; "" means "All Agents".
    property string agentId: ""
    // The name shown on the trigger.
    property string agentName: AgentRows.allAgents
    // The account's agents.
    readonly property var agents: dialer.agents || []
    readonly property var built: AgentRows.build(root.agents, search.text)
    // The rows: "All Agents", then the agents matching the search.
    readonly property var rows: built.rows
    // No search typed: the recently used run ends with a divider.
    readonly property bool grouped: search.text === ""
    // Row index of the last recently used agent, 0 when there is none.
    readonly property int lastRecentIndex: built.lastRecentIndex
    // Rows with no search typed: the list keeps the height they need while a search narrows
    // it, so the popup never changes size, or flips side, under the typing.
    readonly property int allRows: AgentRows.build(root.agents, "").rows.length
    // The most the list is given; more rows scroll.
    readonly property int maxRoom: 260
    // The rows are taller than the list.
    readonly property bool overflow: list.contentHeight > list.height
    // The list, for hosts and review pages that open it.
    readonly property alias popup: popup
    // Where the pointer rests on the open list: what would move it (a note above the picker)
    // may wait for it too. None while the list is closed: no pointer rests on a closed list.
    readonly property PointerRest listRest: popup.opened ? restOnList : null
    // Changes of the host's waiting for the pointer resting on the list, said beside the
    // list's own in its cue.
    property int alsoWaiting: 0
    // Agents come or gone that wait for the pointer resting on the rows, and the list's room.
    readonly property int rowsWaiting: rowsHold.waiting ? Math.max(1, AgentRows.change(root._shownRows, root.rows).changed)
                                                        : (roomHold.waiting || emptyRoomHold.waiting ? 1 : 0)

    // The rows the list shows, as given to `shownRows`: the agents' rows come or go there one by
    // one, so a row that stays keeps its place and its item.
    property var _shownRows: []
    function _show(rows) {
        const s = AgentRows.steps(root._shownRows, rows)
        if (s.gone > 0)
            shownRows.remove(s.head, s.gone)
        for (let i = 0; i < s.come.length; ++i)
            shownRows.insert(s.head + i, { "entry": s.come[i] })
        // What a row that stayed says may have changed (its grade, its last use).
        const was = root._shownRows
        for (let j = 0; j < rows.length; ++j) {
            if (j >= s.head && j < s.head + s.come.length)
                continue
            const old = j < s.head ? was[j] : was[j - s.come.length + s.gone]
            if (JSON.stringify(old) !== JSON.stringify(rows[j]))
                shownRows.set(j, { "entry": rows[j] })
        }
        root._shownRows = rows
        // The rows as they now are, before anything else reaches them: a click lands on these.
        list.forceLayout()
    }
    // Where the popup stands: below the trigger, else as high as it needs to fit the window with
    // its list at its tallest, so rows coming while it is open grow it downward and never push it
    // up under the pointer.
    function _place() {
        const below = trigger.height + 4
        const w = root.Window.window
        if (!w) {
            popup.y = below
            return
        }
        const tallest = popup.topPadding + popup.bottomPadding + search.implicitHeight + 2 * 8 + 1 + root.maxRoom
        const top = root.mapToItem(null, 0, 0).y
        popup.y = Math.min(below, w.height - popup.bottomMargin - tallest - top)
    }

    // The page scrolled or the window changed size under the open popup: placed again, once.
    property bool _placing: false
    function _placeAgain() {
        if (!popup.opened || root._placing)
            return
        root._placing = true
        root._place()
        root._placing = false
    }
    Connections {
        target: popup.contentItem ? popup.contentItem.parent : null
        function onYChanged() { root._placeAgain() }
    }
    Connections {
        target: root.Window.window
        function onHeightChanged() { root._placeAgain() }
    }

    // A row was clicked: its "id" and "name" ("" and "All Agents" for the first row).
    signal agentSelected(string id, string name)

    implicitWidth: trigger.implicitWidth
    implicitHeight: trigger.implicitHeight

    Button {
        id: trigger
        objectName: "trigger"
        anchors.left: parent.left
        anchors.right: parent.right
        hoverEnabled: true
        leftPadding: 12
        rightPadding: 12
        onClicked: popup.visible ? popup.close() : popup.open()
        Keys.onReturnPressed: trigger.clicked()
        Keys.onEnterPressed: trigger.clicked()
        // The button shows its text in its own content item, so it names itself for a screen reader.
        Accessible.name: qsTr("AI agent: %1").arg(triggerText.text)

        contentItem: RowLayout {
            spacing: 8
            Icon {
                name: "user"
                size: 15
                color: Theme.textDim
            }
            Text {
                id: triggerText
                objectName: "triggerText"
                Layout.fillWidth: true
                text: dialer.loadingAgents ? qsTr("Loading…") : root.agentName
                textFormat: Text.PlainText
                elide: Text.ElideRight
                verticalAlignment: Text.AlignVCenter
                color: Theme.text
                font.family: Theme.fontUi
                font.pixelSize: 13
            }
            Icon {
                name: "chevron-down"
                size: 14
                color: Theme.textDim
            }
        }

        background: Rectangle {
            implicitHeight: 42
            radius: 8
            color: trigger.hovered ? Theme.surfaceHover : Theme.cardInput
            border.width: 1
            border.color: popup.visible ? Theme.brand : (trigger.hovered ? Theme.borderHover : Theme.borderHard)
            Behavior on color {
                ColorAnimation { duration: Theme.dur; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeCurve }
            }
            Behavior on border.color {
                ColorAnimation { duration: Theme.dur; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeCurve }
            }
            SpotlightOverlay {
                anchors.fill: parent
                cornerRadius: 8
                tint: Theme.brand
                strength: 0.18
                spotRadius: 180
            }
            FocusRing {
                shown: trigger.visualFocus
                innerRadius: 8
            }
        }

        PlainToolTip {
            text: triggerText.text
            visible: (trigger.hovered || trigger.visualFocus) && !popup.visible && triggerText.truncated
        }
    }

    Popup {
        id: popup
        y: trigger.height + 4
        width: trigger.width
        onAboutToShow: {
            rowsHold.take()
            roomHold.take()
            emptyRoomHold.take()
            root._place()
        }
        padding: 1
        topMargin: 8
        bottomMargin: 8
        focus: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

        background: Rectangle {
            radius: 12
            color: Theme.bgTop
            border.width: 1
            border.color: Theme.borderHover
        }

        contentItem: ColumnLayout {
            spacing: 0

            TextField {
                id: search
                objectName: "search"
                Layout.fillWidth: true
                Layout.margins: 8
                placeholderText: qsTr("Search agents…")
                Accessible.name: qsTr("Search agents")
                placeholderTextColor: Theme.textFaint
                color: Theme.text
                font.family: Theme.fontUi
                font.pixelSize: 13
                selectByMouse: true
                // The typing stops short of the cue's room, kept whether it shows or not.
                rightPadding: listCue.implicitWidth + 12
                background: Rectangle {
                    radius: 8
                    color: Theme.card
                    border.width: 1
                    border.color: Theme.borderHard
                    // A note above the picker changed while the pointer rests on the list.
                    WaitCue {
                        id: listCue
                        objectName: "agentsWaitCue"
                        anchors.right: parent.right
                        anchors.rightMargin: 6
                        anchors.verticalCenter: parent.verticalCenter
                        count: root.alsoWaiting + root.rowsWaiting
                    }
                }
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 1
                color: Theme.borderHard
            }
            ListView {
                id: list
                objectName: "rows"
                Layout.fillWidth: true
                Layout.preferredHeight: emptyRoomHold.shown
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: shownRows
                ScrollBar.vertical: VScrollBar {}

                delegate: ItemDelegate {
                    id: row
                    required property var entry
                    required property int index
                    readonly property bool ready: AgentRows.ready(entry)
                    readonly property bool starred: AgentRows.starred(entry)
                    readonly property bool graded: AgentRows.graded(entry)
                    readonly property int score: AgentRows.score(entry)
                    readonly property color scoreTint: Theme[AgentRows.scoreTintKey(score)]
                    readonly property bool chosen: entry.id === root.agentId
                    readonly property bool endsRecents: AgentRows.endsRecents(root.grouped, index, root.lastRecentIndex)
                    readonly property string second: AgentRows.secondLine(entry)

                    objectName: "agentRow"
                    Accessible.name: entry.name === undefined ? "" : String(entry.name)
                    // The row's tags and second line, as drawn.
                    Accessible.description: AgentRows.spoken([row.ready ? readyText.text : "",
                        row.graded ? gradeText.text : "", row.second])
                    width: ListView.view.width - (root.overflow ? 14 : 0)
                    height: 48
                    hoverEnabled: false
                    onClicked: {
                        root.agentSelected(entry.id === undefined ? "" : String(entry.id),
                            entry.name === undefined ? "" : String(entry.name))
                        popup.close()
                        search.text = ""
                    }

                    contentItem: ColumnLayout {
                        spacing: 1
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 6
                            Text {
                                id: nameText
                                objectName: "agentName"
                                Layout.maximumWidth: 150
                                Layout.fillWidth: true
                                text: row.entry.name === undefined ? "" : String(row.entry.name)
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: row.chosen || row.starred ? Theme.brandLight : Theme.text
                                font.family: Theme.fontUi
                                font.pixelSize: 13
                                font.bold: row.chosen || row.starred
                            }
                            Rectangle {
                                visible: row.ready
                                implicitWidth: readyText.implicitWidth + 10
                                implicitHeight: 15
                                radius: 7
                                color: Theme.brandSoft
                                Text {
                                    id: readyText
                                    anchors.centerIn: parent
                                    text: qsTr("Suggestions")
                                    color: Theme.brandLight
                                    font.family: Theme.fontUi
                                    font.pixelSize: 9
                                    font.bold: true
                                }
                            }
                            Item { Layout.fillWidth: true }
                            Rectangle {
                                visible: row.graded
                                implicitWidth: gradeText.implicitWidth + 10
                                implicitHeight: 15
                                radius: 7
                                // A light wash, so the grade's own tint still reads on it.
                                color: Qt.rgba(row.scoreTint.r, row.scoreTint.g, row.scoreTint.b, 0.08)
                                Text {
                                    id: gradeText
                                    anchors.centerIn: parent
                                    text: row.graded ? String(row.entry.scoreLabel) : ""
                                    textFormat: Text.PlainText
                                    color: row.scoreTint
                                    font.family: Theme.fontUi
                                    font.pixelSize: 9
                                    font.bold: true
                                }
                            }
                        }
                        Text {
                            Layout.fillWidth: true
                            visible: row.second !== ""
                            text: row.second
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: row.entry.scoreWhy ? Theme.textFaint : Theme.emerald
                            font.family: Theme.fontUi
                            font.pixelSize: 10
                        }
                    }

                    background: Rectangle {
                        color: row.starred ? Theme.brandSoft : "transparent"
                        Rectangle {
                            visible: row.starred
                            width: 2
                            height: parent.height
                            color: Theme.brand
                        }
                        Rectangle {
                            objectName: "divider"
                            visible: row.endsRecents
                            anchors.bottom: parent.bottom
                            width: parent.width
                            height: 1
                            color: Theme.borderHard
                        }
                    }

                    HoverHandler { id: rowHover }
                    PlainToolTip {
                        objectName: "rowTip"
                        text: nameText.text
                        // Only while the list is open and the row in it: a closed list's rows, and
                        // one leaving the list, are in no window, and a hover left over from a
                        // pointer resting there as it closed is no hover.
                        visible: rowHover.hovered && nameText.truncated && popup.opened && row.Window.window !== null
                    }
                }
            }
            PointerRest {
                id: restOnList
                area: popup.contentItem
            }
            // With no agents yet the popup keeps the room they will take, so their coming grows
            // the list into it and covers nothing more of the page; it says why it is empty.
            ReadText {
                id: noAgents
                objectName: "noAgents"
                Layout.fillWidth: true
                Layout.preferredHeight: root.maxRoom - emptyRoomHold.shown
                visible: emptyRoomHold.shown < root.maxRoom && (root.agents.length === 0 || emptyRoomHold.waiting)
                text: root.agents.length > 0 ? "" : dialer.loadingAgents ? qsTr("Loading AI agents…")
                                                                          : qsTr("No AI agents on this account yet.")
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.Wrap
                leftPadding: 12
                rightPadding: 12
                color: Theme.textDim
                font.family: Theme.fontUi
                font.pixelSize: 12
            }
        }
    }

    ListModel {
        id: shownRows
    }
    // The rows wait while the pointer rests on them: an agent coming or going above the one under
    // it would move it. Rows that only add to the end, or only say more (a grade arriving), move
    // nothing and show at once, as does the agent's own search.
    property string _shownQuery: ""
    PointerHold {
        id: rowsHold
        rest: restOnRows
        value: root.rows
        onShownChanged: root._show(rowsHold.shown)
        onValueChanged: {
            // The agent's own search: the list as it now is, its room too.
            if (search.text !== root._shownQuery) {
                roomHold.take()
                emptyRoomHold.take()
            }
            if (search.text !== root._shownQuery || AgentRows.change(root._shownRows, rowsHold.value).kind !== "moves")
                rowsHold.take()
            root._shownQuery = search.text
        }
        Component.onCompleted: root._show(rowsHold.shown)
    }
    // The list's room grows at once (downward: nothing drawn moves) and shrinks once the pointer
    // leaves the rows, so no page control comes up under it.
    PointerHold {
        id: roomHold
        rest: restOnRows
        value: Math.min(root.maxRoom, root.allRows * 48)
        growsAtOnce: true
    }
    // Nor does it grow into the empty room kept for the agents while the pointer rests there.
    PointerHold {
        id: emptyRoomHold
        rest: restOnEmpty
        value: roomHold.shown
    }
    PointerRest {
        id: restOnEmpty
        area: noAgents
    }
    PointerRest {
        id: restOnRows
        area: list
    }
}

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
                        count: root.alsoWaiting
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
                Layout.preferredHeight: Math.min(260, root.allRows * 48)
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: root.rows
                ScrollBar.vertical: VScrollBar {}

                delegate: ItemDelegate {
                    id: row
                    required property var modelData
                    required property int index
                    readonly property var entry: modelData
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
                        // Only while the list is open: a closed list's rows are in no window, and
                        // a hover left over from a pointer resting there as it closed is no hover.
                        visible: rowHover.hovered && nameText.truncated && popup.opened
                    }
                }
            }
            PointerRest {
                id: restOnList
                area: popup.contentItem
            }
        }
    }

}

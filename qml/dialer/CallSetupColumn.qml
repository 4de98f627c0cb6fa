// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Layouts
import OrvixDialer
import "../kit/KeyActivation.js" as KeyActivation
import "../kit/PhoneFormat.js" as PhoneFormat

// The call setup column of the dialer screen: calling number, call mode, noise cancellation,
// and in the wide layout the week's statistics.
ColumnLayout {
    id: root

    // The dialer screen whose state this block reads and writes.
    property Item screen: null
    // The screen's state, read by name.
    readonly property var _s: root.screen
    readonly property int mode: root.screen ? root._s.mode : 0
    readonly property bool stacked: root.screen ? root._s.stacked : false
    readonly property string agentMode: root.screen ? root._s.agentMode : "manual"
    readonly property bool ncEnabled: availability.noiseCancellationEnabled
    // The account's switches could not be read: off says nothing of the account.
    readonly property bool ncUnread: !root.ncEnabled && availability.featuresFailed === true
    // The noise-cancellation title, chip and toggle fit on one line.
    readonly property bool oneLine: ncCol.width >= ncHead.implicitWidth + ncToggle.implicitWidth + ncHeadGrid.columnSpacing
    readonly property alias tokenPicker: tokenPicker
    readonly property alias agentPicker: agentPicker
    readonly property alias statsCard: statsCard

    // Locked reds do not follow the theme.
    function lockedRed(a) { return Qt.rgba(0.9, 0.28, 0.30, a) }
    function violet(a) { return Qt.rgba(Branding.brandRgbParts[0], Branding.brandRgbParts[1], Branding.brandRgbParts[2], a) }

    function chooseToken(id) {
        root._s.tokenId = id
        store.setLastTokenId(id)
    }
    function chooseMode(key) {
        root._s.agentMode = key
        if (key === "manual") {
            root._s.agentId = ""
            root._s.agentName = "All Agents"
        }
    }
    function chooseAgent(id, name) {
        root._s.agentId = id
        root._s.agentName = name
    }

    spacing: root.stacked ? 12 : 14

    // One segment of the call-mode switch.
    component ModeSegment: Rectangle {
        id: seg
        property string key: ""
        property string label: ""
        property string icon: ""
        property bool active: false

        // The agent clicked or pressed the segment.
        signal picked()

        implicitHeight: 30
        radius: 8
        color: seg.active ? Theme.brand
             : segMouse.containsMouse ? (Theme.dark ? Qt.rgba(1, 1, 1, 0.06) : Qt.rgba(0, 0, 0, 0.04))
             : "transparent"
        Behavior on color { ColorAnimation { duration: Theme.durFast } }
        Accessible.role: Accessible.Button
        Accessible.name: seg.label
        Accessible.checkable: true
        Accessible.checked: seg.active
        Accessible.onPressAction: seg.picked()
        activeFocusOnTab: true
        Keys.onPressed: (event) => KeyActivation.press(event, () => seg.picked())

        FocusRing {
            shown: seg.activeFocus
            innerRadius: 8
        }

        Row {
            anchors.centerIn: parent
            spacing: 6
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: seg.icon
                size: 13
                color: seg.active ? "white" : Theme.textDim
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: seg.label
                color: seg.active ? "white" : Theme.textDim
                font.family: Theme.fontUi
                font.pixelSize: 12
                font.bold: seg.active
            }
        }
        MouseArea {
            id: segMouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: seg.picked()
        }
    }

    // Why a list could not be loaded, read out when it appears; the header's Reload tries again.
    component LoadFailure: Text {
        // The reason comes from the network or the backend: shown as it is, numbers masked.
        property string reason: ""
        readonly property string shownReason: PhoneFormat.masked(reason, dialerPerms)
        textFormat: Text.PlainText
        color: Theme.red
        font.family: Theme.fontUi
        font.pixelSize: 11
        wrapMode: Text.Wrap
        Layout.fillWidth: true
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
        Accessible.ignored: !visible
    }

    // The frame the three setup cards share.
    component SetupCard: Rectangle {
        Layout.fillWidth: true
        radius: Theme.radiusLg
        color: Theme.surface
        border.width: 1
        border.color: Theme.border
    }

    // The lists' failures and left-out counts as the column shows them: while the pointer rests
    // on the page, as they were until it moves or leaves, so the cards below them stay put. The
    // open agent list lies over the page, not on it, and moves with its picker: a pointer resting
    // on it holds them first.
    PointerHold {
        id: tokensErrorOnList
        rest: agentPicker.listRest
        value: dialer.tokensError
    }
    PointerHold {
        id: tokensErrorHold
        rest: (root._s && root._s.pointerRest) || null
        value: tokensErrorOnList.shown
    }
    PointerHold {
        id: agentsErrorOnList
        rest: agentPicker.listRest
        value: dialer.agentsError
    }
    PointerHold {
        id: agentsErrorHold
        rest: (root._s && root._s.pointerRest) || null
        value: agentsErrorOnList.shown
    }
    PointerHold {
        id: tokensUnreadOnList
        rest: agentPicker.listRest
        value: dialer.tokensUnread || 0 // qmllint disable
    }
    PointerHold {
        id: agentsUnreadOnList
        rest: agentPicker.listRest
        value: dialer.agentsUnread || 0 // qmllint disable
    }

    SetupCard {
        id: fromCard
        objectName: "fromNumberCard"
        implicitHeight: fromCol.implicitHeight + 24

        ColumnLayout {
            id: fromCol
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
            spacing: 8

            TokenPicker {
                id: tokenPicker
                tokenId: root.screen ? root._s.tokenId : ""
                Layout.fillWidth: true
                onTokenSelected: id => root.chooseToken(id)
            }
            LoadFailure {
                objectName: "tokensError"
                reason: tokensErrorHold.shown || ""
                visible: reason !== ""
                text: qsTr("Couldn't load your calling numbers (%1). Reload to try again.").arg(shownReason)
            }
            UnreadNote {
                objectName: "tokensUnread"
                Layout.fillWidth: true
                rest: (root._s && root._s.pointerRest) || null
                count: tokensUnreadOnList.shown || 0
                one: qsTr("1 calling number could not be read and is not listed.")
                many: qsTr("%1 calling numbers could not be read and are not listed.")
                font.pixelSize: 11
            }
        }
    }

    SetupCard {
        id: modeCard
        objectName: "modeCard"
        implicitHeight: agentCol.implicitHeight + 24

        ColumnLayout {
            id: agentCol
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
            spacing: 10

            RowLayout {
                spacing: 8
                Layout.fillWidth: true
                Rectangle {
                    implicitWidth: 26
                    implicitHeight: 26
                    radius: 8
                    color: Theme.brandSoft
                    Icon { anchors.centerIn: parent; name: "user"; size: 14; color: Theme.brandLight }
                }
                ReadText {
                    text: qsTr("Call mode")
                    color: Theme.text
                    font.family: Theme.fontUi
                    font.pixelSize: 13
                    font.bold: true
                }
                Item { Layout.fillWidth: true }
            }

            Rectangle {
                objectName: "modeSwitch"
                implicitHeight: 36
                radius: 10
                color: Theme.cardInput
                border.width: 1
                border.color: Theme.borderHard
                Layout.fillWidth: true

                Row {
                    id: segRow
                    anchors.fill: parent
                    anchors.margins: 3
                    spacing: 3

                    ModeSegment {
                        objectName: "segManual"
                        key: "manual"
                        active: root.agentMode === "manual"
                        onPicked: root.chooseMode("manual")
                        label: qsTr("Manual")
                        icon: "mic"
                        width: (segRow.width - 3) / 2
                        height: segRow.height
                    }
                    ModeSegment {
                        objectName: "segAgent"
                        key: "agent"
                        active: root.agentMode === "agent"
                        onPicked: root.chooseMode("agent")
                        label: qsTr("AI Agent")
                        icon: "user"
                        width: (segRow.width - 3) / 2
                        height: segRow.height
                    }
                }
            }

            AgentPicker {
                id: agentPicker
                visible: root.agentMode === "agent"
                agentId: root.screen ? root._s.agentId : ""
                agentName: root.screen ? root._s.agentName : "All Agents"
                alsoWaiting: (tokensErrorOnList.waiting ? 1 : 0) + (agentsErrorOnList.waiting ? 1 : 0)
                             + (tokensUnreadOnList.waiting ? 1 : 0) + (agentsUnreadOnList.waiting ? 1 : 0)
                Layout.fillWidth: true
                onAgentSelected: (id, name) => root.chooseAgent(id, name)
            }
            LoadFailure {
                objectName: "agentsError"
                reason: agentsErrorHold.shown || ""
                visible: reason !== ""
                text: qsTr("Couldn't load your AI agents (%1). Reload to try again.").arg(shownReason)
            }
            UnreadNote {
                objectName: "agentsUnread"
                Layout.fillWidth: true
                rest: (root._s && root._s.pointerRest) || null
                count: agentsUnreadOnList.shown || 0
                one: qsTr("1 AI agent could not be read and is not listed.")
                many: qsTr("%1 AI agents could not be read and are not listed.")
                font.pixelSize: 11
            }
            ReadText {
                objectName: "agentHint"
                visible: root.agentMode === "agent" && root.screen !== null && root._s.agentId === ""
                text: qsTr("Pick an agent, or the call runs in manual mode.")
                color: Theme.amber
                font.family: Theme.fontUi
                font.pixelSize: 11
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
    }

    SetupCard {
        id: ncCard
        objectName: "noiseCard"
        color: Theme.card
        implicitHeight: ncCol.implicitHeight + 24

        ColumnLayout {
            id: ncCol
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
            spacing: 8

            GridLayout {
                id: ncHeadGrid
                columns: root.oneLine ? 2 : 1
                columnSpacing: 8
                rowSpacing: 8
                Layout.fillWidth: true

                RowLayout {
                    id: ncHead
                    spacing: 8
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0

                    Rectangle {
                        objectName: "ncTile"
                        implicitWidth: 26
                        implicitHeight: 26
                        radius: 8
                        color: root.ncEnabled ? Theme.brandSoft : root.lockedRed(0.12)
                        Icon {
                            anchors.centerIn: parent
                            name: "headset"
                            size: 14
                            color: root.ncEnabled ? Theme.brandLight : Theme.red
                        }
                    }
                    ReadByText {
                        readBy: ncToggle
                        text: qsTr("Noise cancellation")
                        color: Theme.text
                        font.family: Theme.fontUi
                        font.pixelSize: 13
                        font.bold: true
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                        Layout.minimumWidth: 0
                    }
                    Rectangle {
                        objectName: "lockedChip"
                        visible: !root.ncEnabled
                        implicitWidth: chipText.implicitWidth + 14
                        implicitHeight: 18
                        radius: Theme.radiusPill
                        color: root.lockedRed(0.12)
                        border.width: 1
                        border.color: root.lockedRed(0.45)
                        ReadText {
                            id: chipText
                            anchors.centerIn: parent
                            text: root.ncUnread ? qsTr("Not read") : qsTr("Not enabled")
                            color: Theme.red
                            font.family: Theme.fontUi
                            font.pixelSize: 9
                            font.bold: true
                        }
                    }
                }
                NoiseToggle {
                    id: ncToggle
                    objectName: "ncToggle"
                    // Its words change with the account's switch; the pill keeps its width.
                    steadyWidth: true
                    Layout.alignment: root.oneLine ? (Qt.AlignRight | Qt.AlignVCenter) : Qt.AlignLeft
                }
            }
            ReadText {
                objectName: "ncDescription"
                text: root.ncEnabled
                    ? qsTr("Strips background voices, fans and keyboard noise from your microphone before it leaves this machine. Leave it off on a quiet line.")
                    : root.ncUnread
                    ? qsTr("Your account's features could not be read, so this stays off until they are. Echo cancellation and standard noise suppression stay on for every call regardless.")
                    : qsTr("Not enabled for your account — contact your admin. Echo cancellation and standard noise suppression stay on for every call regardless.")
                color: Theme.textFaint
                font.family: Theme.fontUi
                font.pixelSize: 11
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
    }

    WeeklyStatsCard {
        id: statsCard
        visible: root.mode === 0
        Layout.fillWidth: true
        Layout.preferredHeight: implicitHeight
    }

    // Takes any spare height, so the cards stay at the top.
    Item { Layout.fillHeight: true; Layout.fillWidth: true }
}

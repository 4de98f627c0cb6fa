// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Layouts
import OrvixDialer
import "AssistLogic.js" as AssistLogic
import "../kit/KeyActivation.js" as KeyActivation

// One list of battle cards: a head row in the list's own colour that opens the list in place, and
// while open one entry per card, keyed by card id so that a snapshot keeps the open card in place.
Rectangle {
    id: root

    // The call assist panel: its openCard.
    property var panel: null
    // Caption of the head row.
    property string title: ""
    // The cards of this list.
    property var cards: []
    // The list's own colour.
    property color accent: Theme.brand
    // The list shows its cards.
    property bool open: false
    // The rules list: a key icon and smaller titles.
    property bool dense: false

    // A click on the head row; the owner decides what opens.
    signal toggled()

    readonly property string _openCard: root.panel ? root.panel.openCard : ""
    // The open card of this list, or null.
    readonly property var shown: AssistLogic.cardById(root.cards, root._openCard)
    readonly property bool alerting: AssistLogic.anyLit(root.cards)
    readonly property string look: AssistLogic.listLook(root.alerting, root.open)
    // Entries exist only while the list is open.
    readonly property var _keys: root.open ? AssistLogic.keysOf(root.cards) : []
    // A key toggled the list: it is brought into view once laid out.
    property bool _revealOnLayout: false

    on_KeysChanged: AssistLogic.syncKeys(entryModel, root._keys)
    Component.onCompleted: AssistLogic.syncKeys(entryModel, root._keys)

    function _tint(a) { return Qt.rgba(root.accent.r, root.accent.g, root.accent.b, a) }

    // Toggled from the keyboard: once the cards are laid out, the list is brought into view from
    // its head down, so they do not open below the panel's fold. A click scrolls nothing.
    function _toggleByKey() {
        root._revealOnLayout = true
        root.toggled()
    }
    function _revealLaidOut() {
        if (!root._revealOnLayout)
            return
        root._revealOnLayout = false
        if (root.open)
            FocusReveal.reveal(root)
    }
    // The panel's column takes the new height after this list does: reveal once it has.
    onHeightChanged: if (root._revealOnLayout) Qt.callLater(root._revealLaidOut) // qmllint disable

    visible: root.cards.length > 0
    height: contents.implicitHeight + 2
    radius: Theme.radius
    clip: true
    border.width: 1
    color: root.look === "alerting" ? root._tint(0.13) : root.look === "open" ? root._tint(0.055) : Theme.surface
    border.color: root.look === "alerting" ? root.accent : root.look === "open" ? root._tint(0.45) : Theme.borderSoft
    Behavior on color { ColorAnimation { duration: Theme.durFast } }
    Behavior on border.color { ColorAnimation { duration: Theme.durFast } }

    ListModel { id: entryModel }

    // The spine; only its left corners round, so the rounded box is cut to 3 px.
    Item {
        x: 1
        y: 1
        width: 3
        height: parent.height - 2
        clip: true
        opacity: root.look === "alerting" ? 1 : root.look === "open" ? 0.8 : 0.5
        Behavior on opacity { NumberAnimation { duration: Theme.durFast } }
        Rectangle {
            objectName: "spine"
            width: parent.width + Theme.radius
            height: parent.height
            radius: Theme.radius - 1
            color: root.accent
        }
    }

    Column {
        id: contents
        y: 1
        width: parent.width

        Item {
            id: listHead
            objectName: "listHead"
            width: parent.width
            height: 38

            activeFocusOnTab: true
            Accessible.role: Accessible.Button
            Accessible.name: qsTr("%1 (%2)").arg(root.title).arg(root.cards.length)
            Accessible.description: root.open ? qsTr("Open") : qsTr("Closed")
            Accessible.onPressAction: root._toggleByKey()
            Keys.onPressed: (event) => KeyActivation.press(event, root._toggleByKey)
            onActiveFocusChanged: if (!listHead.activeFocus) root._revealOnLayout = false

            // Inside the head: the list's rounded box clips what lies beyond it.
            FocusRing {
                anchors.margins: 2
                shown: listHead.activeFocus
                innerRadius: Theme.radius - 5
            }

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 13
                anchors.rightMargin: 10
                spacing: 9

                Rectangle {
                    id: disc
                    objectName: "listDisc"
                    implicitWidth: 20
                    implicitHeight: 20
                    radius: 10
                    color: root._tint(root.alerting ? 0.3 : 0.16)
                    Icon {
                        anchors.centerIn: parent
                        name: root.dense ? "key" : "message"
                        size: 11
                        color: root.accent
                    }
                    // Pulses a few times when a card lights up, then rests.
                    SequentialAnimation on opacity {
                        id: pulse
                        running: root.alerting && root.visible && Theme.motionLive
                        loops: Theme.loopsFor(1400)
                        alwaysRunToEnd: true
                        NumberAnimation { to: 0.45; duration: 700 }
                        NumberAnimation { to: 1.0; duration: 700 }
                        onStopped: disc.opacity = 1
                    }
                }
                Text {
                    objectName: "listTitle"
                    Layout.fillWidth: true
                    text: root.title
                    elide: Text.ElideRight
                    color: root.alerting ? root.accent : Theme.text
                    font.family: Theme.fontUi
                    font.pixelSize: 12
                    font.weight: root.look === "closed" ? Font.Normal : Font.DemiBold
                }
                Rectangle {
                    objectName: "countPill"
                    implicitWidth: Math.max(17, countText.implicitWidth + 11)
                    implicitHeight: 17
                    radius: 9
                    color: root._tint(0.14)
                    Text {
                        id: countText
                        anchors.centerIn: parent
                        text: String(root.cards.length)
                        color: root.accent
                        font.family: Theme.fontUi
                        font.pixelSize: 10
                        font.weight: Font.DemiBold
                    }
                }
                Icon {
                    name: root.open ? "chevron-up" : "chevron-down"
                    size: 12
                    color: headArea.containsMouse ? Theme.textDim : Theme.textFaint
                }
            }
            MouseArea {
                id: headArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: root.toggled()
            }
        }

        Column {
            objectName: "listEntries"
            x: 13
            width: parent.width - 13 - 11
            spacing: 5
            bottomPadding: root.open && entryModel.count > 0 ? 10 : 0

            Repeater {
                model: entryModel
                delegate: BattleCardEntry {
                    id: entry

                    required property string key

                    width: parent.width
                    card: AssistLogic.byKey(root.cards, entry.key)
                    accent: root.accent
                    dense: root.dense
                    panel: root.panel
                    dimmed: root.shown !== null && !entry.isOpen
                }
            }
        }
    }
}

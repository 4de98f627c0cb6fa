// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Layouts
import OrvixDialer
import "AssistLogic.js" as AssistLogic
import "../kit/KeyActivation.js" as KeyActivation

// One battle card in its list: the title row that opens and closes it and, while open, what was
// heard, the numbered steps and, for a card that fired, "Dismiss".
Column {
    id: root

    // The call assist panel: its openCard.
    property var panel: null
    // One card record of call.assist.cards.
    property var card: ({})
    // The list's colour.
    property color accent: Theme.brand
    // Smaller titles (the rules list).
    property bool dense: false
    // Another card of the same list is open.
    property bool dimmed: false

    readonly property string cardId: String(root.card.id !== undefined && root.card.id !== null ? root.card.id : "")
    // What the panel's openCard names this card by: its id, or a key of its own without one.
    readonly property string openKey: AssistLogic.cardKey(root.card)
    readonly property bool isOpen: root.panel !== null && root.panel.openCard === root.openKey
    readonly property bool lit: AssistLogic.isLit(root.card)
    readonly property string quote: String(root.card.quote || "")

    // Opens the card, or closes it when open, as a tap on its title does.
    function toggle() {
        if (!root.panel)
            return
        if (root.isOpen) {
            root.panel.openCard = ""
            return
        }
        root.panel.openCard = root.openKey
        // A card without an id opens here only: the service could not tell which it is.
        if (root.cardId !== "")
            call.assist.openCard(root.cardId)
    }
    // Closes the card that fired; the keyboard, when on Dismiss, goes back to the card's title.
    function dismiss() {
        if (dismissLink.activeFocus)
            titleItem.forceActiveFocus(Qt.TabFocusReason)
        call.assist.dismissCard(root.cardId)
        if (root.panel)
            root.panel.openCard = ""
    }

    objectName: "cardEntry"
    spacing: 4

    Item {
        id: titleItem
        objectName: "cardTitleRow"
        width: parent.width
        height: titleRow.implicitHeight

        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.name: String(root.card.title || "")
        // The NOW tag is drawn, not named: it is said here.
        Accessible.description: root.lit ? (root.isOpen ? qsTr("Now, open") : qsTr("Now, closed"))
                                         : (root.isOpen ? qsTr("Open") : qsTr("Closed"))
        Accessible.onPressAction: root.toggle()
        Keys.onPressed: (event) => KeyActivation.press(event, root.toggle)

        FocusRing {
            anchors.margins: -2
            shown: titleItem.activeFocus
            innerRadius: 3
        }

        RowLayout {
            id: titleRow
            width: parent.width
            spacing: 7
            Icon {
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 2
                name: root.isOpen ? "chevron-down" : "chevron-right"
                size: 11
                color: root.lit ? root.accent : Theme.textFaint
            }
            Text {
                objectName: "cardTitle"
                Layout.fillWidth: true
                text: String(root.card.title || "")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: root.isOpen || root.lit ? Theme.text : Theme.textDim
                font.bold: root.isOpen || root.lit
                font.family: Theme.fontUi
                font.pixelSize: root.dense ? 11 : 12
                opacity: root.dimmed ? 0.45 : 1
                Behavior on opacity { NumberAnimation { duration: Theme.durFast } }
            }
            Rectangle {
                objectName: "nowTag"
                Layout.alignment: Qt.AlignTop
                visible: root.lit
                implicitWidth: nowText.implicitWidth + 9
                implicitHeight: 14
                radius: 4
                color: root.accent
                Text {
                    id: nowText
                    anchors.centerIn: parent
                    text: qsTr("NOW")
                    color: "white"
                    font.family: Theme.fontUi
                    font.pixelSize: 8
                    font.bold: true
                }
            }
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: root.toggle()
        }
    }

    Column {
        objectName: "cardSteps"
        x: 18
        width: parent.width - 18
        visible: root.isOpen
        spacing: 4
        bottomPadding: 5

        ReadText {
            objectName: "heardLine"
            width: parent.width
            visible: root.lit && root.quote !== ""
            text: qsTr("Heard: “%1”").arg(root.quote)
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.textFaint
            font.italic: true
            font.family: Theme.fontUi
            font.pixelSize: 10
        }
        Repeater {
            // Steps exist only while the card is open.
            model: root.isOpen ? (root.card.steps || []) : []
            delegate: RowLayout {
                id: step

                required property var modelData
                required property int index
                readonly property bool first: step.index === 0

                width: parent.width
                spacing: 7
                // A step as a screen reader hears it: its number, then what to do.
                Accessible.role: Accessible.StaticText
                Accessible.name: qsTr("Step %1: %2").arg(step.index + 1).arg(String(step.modelData))
                Rectangle {
                    Layout.alignment: Qt.AlignTop
                    Layout.topMargin: 3
                    implicitWidth: step.first ? 14 : 13
                    implicitHeight: step.first ? 14 : 13
                    radius: 7
                    color: step.first ? root.accent : "transparent"
                    border.width: 1
                    border.color: step.first ? root.accent : Theme.borderHard
                    Text {
                        anchors.centerIn: parent
                        text: String(step.index + 1)
                        color: step.first ? "white" : Theme.textFaint
                        font.family: Theme.fontUi
                        font.pixelSize: 8
                        font.bold: step.first
                    }
                }
                Text {
                    objectName: "stepText"
                    Layout.fillWidth: true
                    text: String(step.modelData)
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: step.first ? Theme.text : Theme.textDim
                    font.bold: step.first
                    font.family: Theme.fontUi
                    font.pixelSize: step.first ? 12 : 11
                }
            }
        }
        Text {
            id: dismissLink
            objectName: "dismissLink"
            topPadding: 2
            visible: root.lit
            text: qsTr("Dismiss")
            font.underline: true
            color: Theme.textFaint
            font.family: Theme.fontUi
            font.pixelSize: 10

            activeFocusOnTab: dismissLink.visible
            Accessible.role: Accessible.Button
            Accessible.name: qsTr("Dismiss card: %1").arg(String(root.card.title || ""))
            Accessible.onPressAction: root.dismiss()
            Keys.onPressed: (event) => KeyActivation.press(event, root.dismiss)

            FocusRing {
                anchors.margins: -2
                shown: dismissLink.activeFocus
                innerRadius: 3
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.dismiss()
            }
        }
    }
}

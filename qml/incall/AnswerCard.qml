// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Layouts
import OrvixDialer
import "AssistLogic.js" as AssistLogic

// The newest knowledge-base answer: its question, the answer (or "Searching…"), its sources, and a
// timer that lets an automatic answer clear itself once it has been up long enough to read.
Rectangle {
    id: root

    // One answer map of call.assist.answers.
    property var answer: ({})
    readonly property string look: AssistLogic.answerLook(root.answer)
    readonly property string answerId: String(root.answer.id || "")
    // The dismiss mark, where the keyboard goes when an answer below is dismissed.
    readonly property alias dismissMark: dismiss

    // The agent pressed the dismiss mark.
    signal dismissRequested()
    // The automatic answer has been up long enough.
    signal fadeRequested()

    height: content.implicitHeight + 18
    radius: Theme.radius
    color: Theme.surface
    border.width: 1
    border.color: root.answer.auto === true ? Theme.brand : Theme.borderSoft
    clip: true

    // A newer answer taking the card starts the wait afresh; an in-place update of the same
    // answer does not.
    onAnswerIdChanged: if (fadeTimer.running) fadeTimer.restart()

    Timer {
        id: fadeTimer
        objectName: "fadeTimer"
        interval: 25000
        running: AssistLogic.fadesItself(root.answer)
        onTriggered: root.fadeRequested()
    }

    Column {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 9
        spacing: 4

        RowLayout {
            width: parent.width
            spacing: 6

            Rectangle {
                objectName: "autoTag"
                visible: root.answer.auto === true
                implicitWidth: autoText.implicitWidth + 8
                implicitHeight: 14
                radius: 4
                color: Theme.brand
                ReadText {
                    id: autoText
                    anchors.centerIn: parent
                    text: qsTr("AUTO")
                    color: "white"
                    font.family: Theme.fontUi
                    font.pixelSize: 8
                    font.bold: true
                }
            }
            ReadText {
                objectName: "answerQuery"
                Layout.fillWidth: true
                text: String(root.answer.query || "")
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.textFaint
                font.family: Theme.fontUi
                font.pixelSize: 10
            }
            DismissMark {
                id: dismiss
                objectName: "answerDismiss"
                query: String(root.answer.query || "")
                onClicked: root.dismissRequested()
            }
        }

        ReadText {
            objectName: "answerText"
            width: parent.width
            // A miss with no words of its own still says so: an empty card reads as broken.
            text: root.look === "pending" ? qsTr("Searching…")
                : String(root.answer.answer || "") !== "" ? String(root.answer.answer)
                : root.look === "missing" ? qsTr("No answer found in the knowledge base.") : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: root.look === "found" ? Theme.text : Theme.textDim
            font.italic: root.look !== "found"
            font.family: Theme.fontUi
            font.pixelSize: 12
        }

        Flow {
            objectName: "sourceChips"
            width: parent.width
            spacing: 4
            visible: (root.answer.sources || []).length > 0

            Repeater {
                model: root.answer.sources || []
                delegate: Rectangle {
                    id: chip

                    required property var modelData
                    readonly property string snippet: String(chip.modelData ? chip.modelData.snippet || "" : "")

                    objectName: "sourceChip"
                    // The snippet shows on hover only; a screen reader hears it with the source.
                    Accessible.role: Accessible.StaticText
                    Accessible.name: qsTr("Source: %1").arg(chipText.text)
                    Accessible.description: chip.snippet
                    width: Math.min(chipText.implicitWidth + 10, content.width)
                    height: 16
                    radius: 4
                    color: Theme.surfaceDeep
                    border.width: 1
                    border.color: Theme.borderSoft

                    Text {
                        id: chipText
                        objectName: "sourceText"
                        anchors.fill: parent
                        anchors.leftMargin: 5
                        anchors.rightMargin: 5
                        text: String(chip.modelData ? chip.modelData.source || "" : "")
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        color: Theme.textDim
                        font.family: Theme.fontUi
                        font.pixelSize: 9
                    }
                    MouseArea {
                        id: chipArea
                        anchors.fill: parent
                        hoverEnabled: true
                    }
                    PlainToolTip {
                        visible: chipArea.containsMouse && chip.snippet !== ""
                        delay: 300
                        text: chip.snippet
                    }
                }
            }
        }
    }
}

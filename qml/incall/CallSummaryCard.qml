// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Layouts
import OrvixDialer
import "WrapupLogic.js" as Wrapup
import "../kit/PhoneFormat.js" as PhoneFormat

// The AI call summary written after hang-up, with the playbook's coverage and the mandatory
// items never covered.
Rectangle {
    id: root

    // The in-call screen whose flags and functions this section reads.
    property Item view: null

    // Labels of the mandatory playbook items not covered, in playbook order.
    readonly property var missed: Wrapup.missedItems(call.assist.stages)
    // The card stays while its going waits for a resting pointer: it still says the summary is
    // being written.
    property bool kept: false
    readonly property bool pending: Wrapup.summaryPending(call.summaryLoading || root.kept, call.callSummary)
    // The card's own height: the whole summary with its insets, at most 260.
    readonly property real fitHeight: Math.min(summaryCol.implicitHeight + 24, 260)
    // The tallest the card may grow: 28 % of the screen, at least 90.
    readonly property real maxHeight: Math.max(90, 0.28 * (root.view ? root.view.height : 0))

    visible: Wrapup.summaryShown(call.state, call.summaryLoading, call.callSummary)
    implicitHeight: summaryCol.implicitHeight
    Layout.preferredHeight: root.fitHeight
    Layout.maximumHeight: root.maxHeight
    radius: Theme.radiusLg
    color: Theme.surfaceDeep
    border.color: Theme.brandSoft
    clip: true

    Flickable {
        id: flick
        objectName: "summaryFlick"
        anchors.fill: parent
        anchors.margins: 12
        contentWidth: width
        contentHeight: summaryCol.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        ColumnLayout {
            id: summaryCol
            width: flick.width
            spacing: 6

            RowLayout {
                Layout.fillWidth: true

                Text {
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    text: qsTr("CALL SUMMARY")
                    color: Theme.textFaint
                    font.family: Theme.fontUi
                    font.pixelSize: 10
                    font.bold: true
                    font.letterSpacing: 1.5
                }
                Item {
                    Layout.fillWidth: true
                }
                Text {
                    objectName: "checklist"
                    visible: call.assist.totalItems > 0
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    text: qsTr("Checklist %1/%2").arg(call.assist.coveredCount).arg(call.assist.totalItems)
                    textFormat: Text.PlainText
                    color: Theme.brandLight
                    font.family: Theme.fontUi
                    font.pixelSize: 11
                    font.bold: true
                }
            }
            Text {
                objectName: "summaryText"
                Layout.fillWidth: true
                // Read whole, also the part scrolled out of the card.
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                // Numbers in the summary are masked as in the pre-call brief.
                text: root.pending ? qsTr("Writing the call summary…") : PhoneFormat.masked(call.callSummary, dialerPerms)
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: call.callSummary !== "" ? Theme.text : Theme.textDim
                font.italic: call.callSummary === ""
                font.family: Theme.fontUi
                font.pixelSize: 13
                lineHeight: 1.2
            }
            Text {
                objectName: "missedLine"
                Layout.fillWidth: true
                visible: root.missed.length > 0
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: qsTr("Missed mandatory: %1").arg(root.missed.join(", "))
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.amber
                font.family: Theme.fontUi
                font.pixelSize: 12
            }
        }
    }
}

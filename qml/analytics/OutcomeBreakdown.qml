// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Layouts
import OrvixDialer
import "AnalyticsLogic.js" as Logic

// The "Call dispositions" card: how often each outcome was tagged, what Call Assist read from
// the calls on a scale of its own, and the catalogue export with its short-lived note.
Rectangle {
    id: root

    // OutcomeCount maps of the agents' tags, largest first.
    property var dispositions: []
    // OutcomeCount maps of Call Assist's codes, largest first.
    property var outcomes: []
    // "week" or "month", for the button's hint.
    property string range: "week"
    // The account has an outcome catalogue to export.
    property bool hasCatalogue: false
    // The export note; empty hides it.
    property string note: ""
    // The note reports a failure.
    property bool noteFailed: false
    // The last load could not read the outcomes: the lists are older ones, or none.
    property bool failed: false
    // The calls could not be read at all: empty lists say nothing about what was tagged.
    property bool unread: false
    // A load runs.
    property bool loading: false

    // The agent asked for the CSV.
    signal downloadRequested()
    // The agent asked to load the figures again.
    signal retry()

    // Below this width the note gets a line of its own under the header.
    readonly property bool narrow: root.width < 560
    property real _noteOpacity: 1

    // Fades the note in; called when an export has put a new note up.
    function flashNote() {
        if (Theme.reducedMotion) {
            root._noteOpacity = 1
            return
        }
        noteFade.restart()
    }

    NumberAnimation {
        id: noteFade
        target: root
        property: "_noteOpacity"
        from: 0
        to: 1
        duration: Theme.dur
    }

    implicitHeight: content.implicitHeight + 32
    radius: Theme.radiusLg
    color: Theme.surface
    border.width: 1
    border.color: Theme.border

    ColumnLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            ReadText {
                text: qsTr("Call dispositions")
                color: Theme.text
                font.family: Theme.fontUi
                font.pixelSize: 14
                font.bold: true
                elide: Text.ElideRight
                Layout.minimumWidth: 0
                Layout.fillWidth: !noteText.visible
            }

            Item {
                visible: noteText.visible
                Layout.fillWidth: true
            }

            ReadText {
                id: noteText
                objectName: "dispoNote"
                visible: root.note !== "" && !root.narrow
                opacity: root._noteOpacity
                text: root.note
                textFormat: Text.PlainText
                color: root.noteFailed ? Theme.red : Theme.green
                font.family: Theme.fontUi
                font.pixelSize: 11
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignRight
                Layout.maximumWidth: 420
                Layout.fillWidth: true
                Layout.preferredWidth: implicitWidth
            }

            ActionButton {
                objectName: "downloadButton"
                label: qsTr("Download CSV")
                iconName: "bar-chart"
                // What stops the export is said here and, on a press, in the note: the button
                // keeps taking the press, so a hand resting on it as the outcomes fail is not left
                // on a dead control.
                readonly property string blocked: Logic.exportBlocked(root.hasCatalogue, root.failed)
                hint: blocked !== "" ? blocked
                      : root.dispositions.length > 0
                      ? qsTr("Outcomes, sub-outcomes and how often each was used this %1").arg(root.range)
                      : qsTr("Outcomes and sub-outcomes with their reporting keys")
                onClicked: root.downloadRequested()
            }
        }

        ReadText {
            objectName: "dispoNoteNarrow"
            visible: root.note !== "" && root.narrow
            opacity: root._noteOpacity
            Layout.fillWidth: true
            text: root.note
            textFormat: Text.PlainText
            color: root.noteFailed ? Theme.red : Theme.green
            font.family: Theme.fontUi
            font.pixelSize: 11
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
        }

        // Bars held from an earlier load stay below it; an empty list here is no "none tagged".
        TotalsError {
            objectName: "outcomesError"
            Layout.fillWidth: true
            message: root.failed ? qsTr("Outcomes could not be loaded.") : ""
            onRetry: root.retry()
        }

        // Nothing was read to count: the card says so rather than stand empty.
        Text {
            objectName: "unreadNote"
            Layout.fillWidth: true
            visible: root.unread && !root.failed
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            text: root.loading ? qsTr("Loading…") : qsTr("Calls could not be loaded")
            textFormat: Text.PlainText
            color: Theme.textDim
            font.family: Theme.fontUi
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }

        OutcomeBars {
            objectName: "dispositionBars"
            Layout.fillWidth: true
            visible: root.dispositions.length > 0
            entries: root.dispositions
            tint: Theme.brandLight
        }

        ColumnLayout {
            objectName: "dispoEmpty"
            Layout.fillWidth: true
            visible: root.dispositions.length === 0 && !root.failed && !root.unread
            spacing: 6

            ReadText {
                Layout.fillWidth: true
                text: qsTr("No dispositions recorded yet.")
                color: Theme.textDim
                font.family: Theme.fontUi
                font.pixelSize: 12
                wrapMode: Text.Wrap
            }
            ReadText {
                objectName: "dispoEmptyHint"
                Layout.fillWidth: true
                text: root.outcomes.length > 0
                      ? qsTr("Tag a call in the picker to compare your own outcome against what Assist heard.")
                      : qsTr("Set one at the end of a call to see the breakdown here.")
                color: Theme.textFaint
                font.family: Theme.fontUi
                font.pixelSize: 11
                wrapMode: Text.Wrap
            }
        }

        Rectangle {
            objectName: "assistSeparator"
            visible: root.outcomes.length > 0
            Layout.fillWidth: true
            Layout.topMargin: 4
            Layout.preferredHeight: 1
            color: Theme.buttonBorder
        }

        RowLayout {
            objectName: "assistHeader"
            visible: root.outcomes.length > 0
            Layout.fillWidth: true
            spacing: 8

            ReadText {
                text: qsTr("Outcomes read from the call")
                color: Theme.text
                font.family: Theme.fontUi
                font.pixelSize: 14
                font.bold: true
                elide: Text.ElideRight
                Layout.minimumWidth: 40
                Layout.preferredWidth: implicitWidth
            }
            ReadText {
                Layout.fillWidth: true
                Layout.minimumWidth: implicitWidth
                text: qsTr("Call Assist")
                color: Theme.brandLight
                font.family: Theme.fontUi
                font.pixelSize: 10
                font.bold: true
                font.letterSpacing: 0.8
            }
        }

        OutcomeBars {
            objectName: "assistBars"
            Layout.fillWidth: true
            visible: root.outcomes.length > 0
            entries: root.outcomes
            tint: Theme.green
        }
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// What the daily chart's room shows when no calls could be read: a note saying so and a retry.
// Both stay through the retry's own load, so nothing moves and the pill keeps the keyboard; the
// note gives way to "Loading…" meanwhile, so the next failure shows it, and announces it, anew.
Column {
    id: root

    // No calls could be read.
    property bool failed: false
    // A load runs.
    property bool loading: false

    // The agent asked to load the figures again.
    signal retry()

    spacing: 4

    Item {
        anchors.horizontalCenter: parent.horizontalCenter
        implicitWidth: Math.max(failedNote.implicitWidth, loadingNote.implicitWidth)
        implicitHeight: Math.max(failedNote.implicitHeight, loadingNote.implicitHeight)
        visible: root.failed

        Text {
            id: failedNote
            objectName: "callsFailedNote"
            anchors.centerIn: parent
            visible: !root.loading
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
            text: qsTr("Figures could not be loaded")
            color: Theme.red
            font.family: Theme.fontUi
            font.pixelSize: 11
        }
        Text {
            id: loadingNote
            objectName: "callsLoadingNote"
            anchors.centerIn: parent
            visible: root.loading
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            text: qsTr("Loading…")
            color: Theme.textFaint
            font.family: Theme.fontUi
            font.pixelSize: 11
        }
    }
    StatsPill {
        objectName: "callsRetry"
        anchors.horizontalCenter: parent.horizontalCenter
        label: qsTr("Try again")
        icon: "refresh"
        Accessible.description: qsTr("Load the figures again")
        // Its own visibility, not its column's: hiding hands the keyboard on from here.
        visible: root.failed
        onClicked: root.retry()
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Layouts
import OrvixDialer
import "PageFormat.js" as PageFormat
import "AnalyticsLogic.js" as Logic

// The "Calls" page: the range switch, headline tiles, the volume chart and the outcome
// breakdown with the catalogue export. Every figure is the analytics service's; the page only
// keeps the export note.
PageFrame {
    id: root

    // The agent asked for another report page ("totals" or "transfers").
    signal openRequested(string view)

    // The export note; empty hides it.
    property string dispoNote: ""
    // The note reports a failure.
    property bool dispoFailed: false
    readonly property alias dispoNoteTimer: noteTimer

    objectName: "analyticsScreen"
    // The export's note, on a line of its own on a narrow page, goes after a while under rows the
    // agent may be reading.
    keepsPlace: true

    function fmtDuration(sec) {
        return PageFormat.fmtDuration(sec)
    }

    // The count of key in the loaded breakdown, -1 when it has none.
    function dispoUsage(key) {
        return Logic.usage(analytics.dispositions, key) // qmllint disable
    }

    function dispoTotal() {
        return Logic.total(analytics.dispositions) // qmllint disable
    }

    // One CSV row of the catalogue export; parentKey is empty for an outcome.
    function dispoRow(d, parentKey) {
        return Logic.exportRow(d, parentKey, analytics.dispositions, field => fileIo.csvEscape(field)) // qmllint disable
    }

    function downloadDispositions() {
        // No catalogue, nothing to export; usage columns from outcomes that failed to load would be
        // stale or empty, not measured. The press says why in the note.
        const blocked = Logic.exportBlocked(dialer.dispositions.length > 0, analytics.outcomesFailed) // qmllint disable
        if (blocked !== "") {
            root.dispoFailed = true
            root.dispoNote = blocked
            breakdown.flashNote()
            noteTimer.restart()
            return
        }
        const counts = analytics.dispositions // qmllint disable
        const range = analytics.range // qmllint disable
        const withUsage = counts.length > 0
        // Composed before the modal dialog opens, so a refresh landing meanwhile cannot change the file.
        const file = Logic.exportFile(dialer.dispositions, counts, field => fileIo.csvEscape(field)) // qmllint disable
        const path = fileIo.saveTextFile(qsTr("Save dispositions"), Logic.exportName(range, counts), // qmllint disable
                                         qsTr("CSV files (*.csv);;All files (*)"), file.text)
        if (path === "" && fileIo.lastWasCancelled()) // qmllint disable
            return
        if (path === "") {
            root.dispoFailed = true
            root.dispoNote = fileIo.lastError() // qmllint disable
        } else {
            root.dispoFailed = false
            root.dispoNote = withUsage
                ? qsTr("Saved %1 outcomes and %2 sub-outcomes, with usage for the %3, to %4")
                      .arg(file.outcomes).arg(file.subOutcomes).arg(range).arg(path)
                : qsTr("Saved %1 outcomes and %2 sub-outcomes to %3. Open Calls first if you want usage counts included.")
                      .arg(file.outcomes).arg(file.subOutcomes).arg(path)
        }
        breakdown.flashNote()
        noteTimer.restart()
    }

    Component.onCompleted: analytics.refresh() // qmllint disable

    Timer {
        id: noteTimer
        interval: 8000
        onTriggered: root.dispoNote = ""
    }

    AnalyticsRangeBar {
        Layout.fillWidth: true
    }

    // Whether the calls could not be read, as the tiles show it: while the pointer rests on the
    // page, as it was until it moves, so the tiles going moves nothing under it.
    PointerHold {
        id: callsFailedHold
        rest: root.pointerRest
        value: analytics.callsFailed === true // qmllint disable
    }

    // The range bar's refresh loads again, so the strip needs no retry of its own.
    TotalsError {
        rest: root.pointerRest
        objectName: "errorStrip"
        Layout.fillWidth: true
        message: analytics.error // qmllint disable
        maxLines: 1
        retryable: false
    }

    // Calls the backend gave without their id are in no figure: said, held as the strips are.
    UnreadNote {
        id: callsUnread
        objectName: "callsUnread"
        Layout.fillWidth: true
        rest: root.pointerRest
        count: analytics.callsUnread || 0 // qmllint disable
        one: qsTr("1 call could not be read and is not counted.")
        many: qsTr("%1 calls could not be read and are not counted.")
    }

    // Outcomes the backend gave without their call are in no breakdown nor the transfers tile.
    UnreadNote {
        id: outcomesUnread
        objectName: "outcomesUnread"
        Layout.fillWidth: true
        rest: root.pointerRest
        count: analytics.outcomesUnread || 0 // qmllint disable
        one: qsTr("1 outcome could not be read and is not counted.")
        many: qsTr("%1 outcomes could not be read and are not counted.")
    }

    // Calls that could not be read, with nothing held: zeros would read as a window without calls.
    GridLayout {
        id: tiles
        objectName: "tiles"
        visible: !callsFailedHold.shown
        Layout.fillWidth: true
        columns: Logic.tileColumns(tiles.width)
        rowSpacing: 12
        columnSpacing: 12

        StatTile {
            objectName: "tileTotal"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: 0
            label: qsTr("TOTAL CALLS")
            icon: "phone"
            value: Logic.countText(analytics.totalCalls, analytics.truncated) // qmllint disable
            sub: analytics.truncated ? qsTr("Latest calls only, older ones not counted") : "" // qmllint disable
            accent: Theme.brandLight
        }
        StatTile {
            objectName: "tileConnected"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: 0
            label: qsTr("CONNECTED")
            icon: "check"
            value: Logic.countText(analytics.connectedCalls, analytics.truncated) // qmllint disable
            sub: Logic.connectSub(analytics.connectedCalls, analytics.totalCalls) // qmllint disable
            accent: Theme.green
        }
        StatTile {
            objectName: "tileTalk"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: 0
            label: qsTr("TALK TIME")
            icon: "clock"
            value: root.fmtDuration(analytics.totalDurationSec) + (analytics.truncated ? "+" : "") // qmllint disable
            sub: qsTr("avg ") + root.fmtDuration(analytics.avgDurationSec) // qmllint disable
            accent: Theme.amber
        }
        StatTile {
            objectName: "tileTransferred"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: 0
            label: qsTr("TRANSFERRED")
            icon: "shuffle"
            value: Logic.transferredText(analytics.transferredCalls, analytics.truncated, analytics.outcomesFailed) // qmllint disable
            sub: analytics.outcomesFailed ? qsTr("Outcomes not loaded") : "" // qmllint disable
            accent: "#60a5fa"
        }
    }

    // The report pages behind the tiles.
    RowLayout {
        objectName: "reportLinks"
        Layout.fillWidth: true
        spacing: 10

        PageLink {
            objectName: "summaryLink"
            text: qsTr("Call summary")
            onClicked: root.openRequested("totals")
        }
        PageLink {
            objectName: "transfersLink"
            text: qsTr("Transfers")
            onClicked: root.openRequested("transfers")
        }
        Item { Layout.fillWidth: true }
    }

    VolumeChart {
        objectName: "volumeChart"
        Layout.fillWidth: true
        series: analytics.series // qmllint disable
        seriesPeak: analytics.seriesPeak // qmllint disable
        range: analytics.range // qmllint disable
        unread: analytics.callsFailed // qmllint disable
        loading: analytics.loading // qmllint disable
    }

    OutcomeBreakdown {
        id: breakdown
        objectName: "dispositionsCard"
        Layout.fillWidth: true
        dispositions: analytics.dispositions // qmllint disable
        outcomes: analytics.outcomes // qmllint disable
        range: analytics.range // qmllint disable
        hasCatalogue: dialer.dispositions.length > 0 // qmllint disable
        note: root.dispoNote
        noteFailed: root.dispoFailed
        failed: analytics.outcomesFailed // qmllint disable
        unread: analytics.callsFailed // qmllint disable
        loading: analytics.loading // qmllint disable
        onDownloadRequested: root.downloadDispositions()
        onRetry: analytics.refresh() // qmllint disable
    }
}

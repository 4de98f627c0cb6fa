// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Layouts
import OrvixDialer
import "ContactImportLogic.js" as ContactImportLogic

// Imports contacts from a CSV file the agent picks, and shows how the latest import went:
// progress while the file is read and the rows are sent, then what was imported, skipped (and
// why) and what failed. The file is read, parsed and mapped off the window's thread, and its rows
// go from the file service to the dialer service without passing through QML, so the window
// answers throughout, however large the file.
Item {
    id: root

    // The contacts page that hosts the import.
    property Item page: null
    // The contact list reloaded after an import that put rows in.
    property var contacts: typeof contactsModel !== "undefined" ? contactsModel : null
    // From the moment the rows are handed to the service until its answer.
    property bool importing: false
    // The file dialog is open; the page waits in it.
    property bool choosing: false
    // The chosen file is being read, until its rows are handed over or it is refused.
    property bool reading: false
    // Rows of the import running now whose batches the service has answered, of those it sends.
    property int progressDone: 0
    property int progressTotal: 0
    // The note of the latest import step; empty means no note.
    property string importNote: ""
    // Whether the latest note reports a failure.
    property bool importFailed: false
    // Rows of the file left out of the latest import, and why ("2 without a phone number").
    property int skippedRows: 0
    property string skipReasons: ""
    // Clears the note 8 seconds after the latest result.
    readonly property alias importNoteTimer: noteTimer

    // What the service counted for the import running now; null until it has.
    property var _counts: null
    // The file read the page waits for (the number readContacts() gave), and the account its rows go to,
    // taken as the file was chosen: a read answered for an earlier attempt is not this one's.
    property int _read: 0
    property var _target: null

    readonly property string shownNote: root.importNote
    // The file is read or its rows are sent.
    readonly property bool busy: root.reading || root.importing
    // How far the sending has gone, e.g. "1500 of 250000 sent"; empty while nothing is sent.
    readonly property string progressText: root.importing && root.progressTotal > 0
        ? qsTr("%1 of %2 sent").arg(root.progressDone).arg(root.progressTotal) : ""

    // A note to show, or the progress of the file read or the rows sent.
    readonly property bool showsNote: root.shownNote !== "" || root.busy

    implicitWidth: 320
    implicitHeight: root.showsNote ? note.implicitHeight : 0
    visible: root.showsNote

    function _fail(text) {
        root.importFailed = true
        root.importNote = text
    }

    // One import attempt: pick the file; it is read and its columns mapped off the window's
    // thread, and contactsRead() hands the rows on.
    function beginImport() {
        root.choosing = true
        const chosen = fileIo.readContacts(qsTr("Choose a contacts CSV"), qsTr("CSV files (*.csv);;All files (*)"))
        root.choosing = false
        if (!chosen) {
            if (!fileIo.lastWasCancelled())
                root._fail(fileIo.lastError())
            return
        }
        root._read = chosen
        root._target = dialer.importTarget()
        noteTimer.stop()
        root.reading = true
        root.importFailed = false
        root.importNote = qsTr("Reading the file…")
    }

    Connections {
        target: fileIo
        function onContactsRead(result) {
            if (!root.reading || result.read !== root._read)
                return
            root.reading = false
            root.skippedRows = result.skipped
            root.skipReasons = result.skipReasons
            if (result.error !== "") {
                root._fail(result.error)
                return
            }
            root._counts = null
            root.progressDone = 0
            root.progressTotal = result.count
            root.importing = true
            root.importFailed = false
            root.importNote = qsTr("Importing %1 contacts…").arg(result.count)
            dialer.importContacts(result.rows, root._target)
        }
    }

    Connections {
        target: dialer
        function onImportProgress(done, total) {
            if (!root.importing)
                return
            root.progressDone = done
            root.progressTotal = total
        }
        function onImportCounted(imported, skipped, failed, alreadyThere, plainInserts) {
            if (root.importing)
                root._counts = { "imported": imported, "skipped": skipped, "failed": failed,
                                 "alreadyThere": alreadyThere, "plainInserts": plainInserts }
        }
        function onImportFinished(inserted, error) {
            if (!root.importing)
                return
            root.importing = false
            const note = ContactImportLogic.resultNote(inserted, error, root._counts, root.skippedRows,
                                                       root.skipReasons)
            root.importFailed = note.failed
            root.importNote = note.text
            if (note.reload && root.contacts)
                root.contacts.refresh()
            noteTimer.restart()
        }
        // The session ended: the page is left as the next session finds it.
        function onImportDropped() {
            noteTimer.stop()
            root.reading = false
            root.importing = false
            root._read = 0
            root._target = null
            root._counts = null
            root.progressDone = 0
            root.progressTotal = 0
            root.skippedRows = 0
            root.skipReasons = ""
            root.importFailed = false
            root.importNote = ""
        }
    }

    Timer {
        id: noteTimer
        interval: 8000
        onTriggered: root.importNote = ""
    }

    // Opaque: the note lies over the contact list, whose rows must not show through its text.
    Rectangle {
        id: note
        objectName: "importNoteBox"
        width: root.width
        height: note.implicitHeight
        implicitHeight: row.implicitHeight + 16 + bar.height
        radius: Theme.radius
        color: Theme.bgTop
        border.width: 1
        border.color: root.importFailed ? Qt.rgba(Theme.red.r, Theme.red.g, Theme.red.b, 0.35) : Theme.border
        clip: true

        Rectangle {
            anchors.fill: parent
            anchors.margins: 1
            radius: Theme.radius - 1
            color: root.importFailed ? Qt.rgba(Theme.red.r, Theme.red.g, Theme.red.b, 0.10) : Theme.brandSoft
        }

        RowLayout {
            id: row
            x: 12
            y: 8
            width: note.width - 24
            spacing: 8

            Icon {
                Layout.alignment: Qt.AlignTop
                name: root.importFailed ? "x" : root.busy ? "arrow-up-right" : "check"
                size: 16
                color: root.importFailed ? Theme.red : Theme.brandLight
            }
            Text {
                id: noteText
                objectName: "importNoteText"
                Layout.fillWidth: true
                text: root.shownNote
                textFormat: Text.PlainText
                // One line while the file is read and its rows sent: the box keeps its height as
                // the steps and the count change under a resting pointer.
                wrapMode: root.busy ? Text.NoWrap : Text.Wrap
                maximumLineCount: root.busy ? 1 : 4
                elide: Text.ElideRight
                color: root.importFailed ? Theme.red : Theme.text
                font.pixelSize: 12
                Accessible.role: Accessible.AlertMessage
                Accessible.name: root.shownNote
            }
            ReadText {
                id: progressLabel
                objectName: "importProgress"
                visible: root.progressText !== ""
                // As wide as the last count from the first: the count grows in place, and the
                // note beside it keeps its width.
                Layout.preferredWidth: Math.ceil(widestProgress.advanceWidth)
                Layout.maximumWidth: row.width / 2
                horizontalAlignment: Text.AlignRight
                text: root.progressText
                textFormat: Text.PlainText
                elide: Text.ElideLeft
                color: Theme.textDim
                font.pixelSize: 12
            }
        }

        TextMetrics {
            id: widestProgress
            font: progressLabel.font
            text: qsTr("%1 of %2 sent").arg(root.progressTotal).arg(root.progressTotal)
        }

        // The sweep while the file is read; how much of it is sent once its rows go.
        LoadingBar {
            id: bar
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 1
            running: root.reading
        }
        Rectangle {
            objectName: "importSent"
            anchors.left: bar.left
            anchors.bottom: bar.bottom
            height: bar.barHeight
            width: root.progressTotal > 0 ? bar.width * Math.min(1, root.progressDone / root.progressTotal) : 0
            radius: height / 2
            visible: root.importing
            color: Theme.brand
        }
    }
}

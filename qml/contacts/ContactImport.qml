// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Layouts
import OrvixDialer
import "ContactImportLogic.js" as ContactImportLogic

// Imports contacts from a CSV file the agent picks, and shows how the latest import went:
// progress while the rows are sent, then what was imported, skipped (and why) and what failed.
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
    // The note of the latest import step; empty means no note.
    property string importNote: ""
    // Whether the latest note reports a failure.
    property bool importFailed: false
    // Rows of the file left out of the latest import, and why ("2 without a phone number").
    property int skippedRows: 0
    property string skipReasons: ""
    // Clears the note 8 seconds after the latest result.
    readonly property alias importNoteTimer: noteTimer

    // An opened file that held nothing: it gives no error text of its own to show.
    property bool _emptyFile: false
    // What the service counted for the import running now; null until it has.
    property var _counts: null

    readonly property string shownNote: root.importNote !== "" ? root.importNote
        : root._emptyFile ? qsTr("That file is empty.") : ""

    // A note to show, or the progress of rows being sent.
    readonly property bool showsNote: root.shownNote !== "" || root.importing

    implicitWidth: 320
    implicitHeight: root.showsNote ? note.implicitHeight : 0
    visible: root.showsNote

    function _fail(text) {
        root.importFailed = true
        root.importNote = text
    }

    // One import attempt: pick, read, map the columns and hand the rows to the service.
    function beginImport() {
        root.choosing = true
        const text = fileIo.openTextFile(qsTr("Choose a contacts CSV"), qsTr("CSV files (*.csv);;All files (*)"))
        root.choosing = false
        if (text === "") {
            if (!fileIo.lastWasCancelled()) {
                root._emptyFile = fileIo.lastError() === ""
                root._fail(fileIo.lastError())
            }
            return
        }
        root._emptyFile = false
        const mapped = fileIo.mapContacts(fileIo.parseCsv(text))
        root.skippedRows = mapped.skipped
        root.skipReasons = mapped.skipReasons
        if (mapped.error !== "") {
            root._fail(mapped.error)
            return
        }
        root._counts = null
        root.importing = true
        root.importFailed = false
        root.importNote = qsTr("Importing %1 contacts…").arg(mapped.rows.length)
        dialer.importProspects(mapped.rows)
    }

    Connections {
        target: dialer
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
    }

    Timer {
        id: noteTimer
        interval: 8000
        onTriggered: {
            root.importNote = ""
            root._emptyFile = false
        }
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
                name: root.importFailed ? "x" : root.importing ? "arrow-up-right" : "check"
                size: 16
                color: root.importFailed ? Theme.red : Theme.brandLight
            }
            Text {
                id: noteText
                Layout.fillWidth: true
                text: root.shownNote
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 4
                elide: Text.ElideRight
                color: root.importFailed ? Theme.red : Theme.text
                font.pixelSize: 12
                Accessible.role: Accessible.AlertMessage
                Accessible.name: root.shownNote
            }
        }

        LoadingBar {
            id: bar
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 1
            running: root.importing
        }
    }
}

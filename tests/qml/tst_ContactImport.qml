// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer

Item {
    id: host
    width: 420
    height: 300

    // Stands in for the contact list: counts the reloads.
    QtObject {
        id: list
        property int refreshes: 0
        function refresh() { list.refreshes += 1 }
    }

    Component {
        id: importComponent
        ContactImport {
            width: host.width
            contacts: list
        }
    }

    Component {
        id: buttonComponent
        ContactImportButton {}
    }

    TestCase {
        name: "ContactImport"
        when: windowShown

        readonly property var twoRows: [{ "name": "Asha", "phone": "9810000001" }, { "name": "", "phone": "9820000002" }]

        function init() {
            fileIo.calls = []
            fileIo._text = ""
            fileIo._error = ""
            fileIo._cancelled = false
            fileIo._records = []
            dialer.calls = []
            dialer._importReply = null
            dialer._account = "own"
            list.refreshes = 0
        }

        function makeImport() {
            const imp = createTemporaryObject(importComponent, host)
            verify(imp)
            return imp
        }

        function imports() { return dialer.calls.filter(c => c.name === "importContacts") }

        // What the latest read brings, unless `fields` says otherwise.
        function read(fields) {
            return Object.assign({ "read": fileIo._reads, "count": 0, "skipped": 0, "skipReasons": "", "error": "",
                                   "rows": [] }, fields)
        }

        // Every way an attempt ends before rows are sent: the note, and that nothing was sent.
        function test_endsBeforeSending_data() {
            const header = "That file has a name column but no phone column. Name the phone column one of: phone, number, mobile, phone number, contact number."
            const encoding = "Could not read the text of that file. Contacts files are read in UTF-8, in UTF-16 with a byte-order mark, or in Windows-1252 (Western European): save it as \"CSV UTF-8\" and try again."
            return [
                { tag: "cancelled dialog changes nothing", cancelled: true, note: "earlier note", failed: false },
                { tag: "file not read", error: "Could not open that file: it is not a regular file",
                  note: "Could not open that file: it is not a regular file", failed: true },
                { tag: "file too large", error: "That file is 8.1 MB. Imports are limited to 8 MB.",
                  note: "That file is 8.1 MB. Imports are limited to 8 MB.", failed: true },
                { tag: "text in an encoding not read", error: encoding, note: encoding, failed: true },
                { tag: "empty file", error: "That file is empty.", note: "That file is empty.", failed: true },
                { tag: "header refused", error: header, note: header, failed: true },
                { tag: "no rows with a phone", error: "No rows in that file had a phone number.", skipped: 2,
                  reasons: "2 without a phone number", note: "No rows in that file had a phone number.", failed: true },
            ]
        }

        function test_endsBeforeSending(data) {
            const imp = makeImport()
            imp.importNote = "earlier note"
            fileIo._cancelled = !!data.cancelled
            imp.beginImport()
            compare(fileIo.calls[0].name, "readContacts")
            compare(fileIo.calls[0].args, ["Choose a contacts CSV", "CSV files (*.csv);;All files (*)"])
            compare(imp.choosing, false)
            compare(imp.reading, !data.cancelled)
            if (!data.cancelled) {
                // Read off the window's thread: the page says so meanwhile.
                compare(imp.importNote, "Reading the file…")
                compare(imp.importFailed, false)
                fileIo.contactsRead(read({ "error": data.error, "skipped": data.skipped || 0,
                                           "skipReasons": data.reasons || "" }))
            }
            compare(imp.importNote, data.note)
            compare(imp.importFailed, data.failed)
            compare(imp.shownNote, data.note)
            compare(imp.reading, false)
            compare(imp.importing, false)
            compare(imports().length, 0)
        }

        // The service's answer: the note, the list reload, the clearing.
        function test_serviceAnswer_data() {
            return [
                { tag: "success", inserted: 2, error: "", skipped: 0, reasons: "",
                  note: "Imported 2 contacts. Duplicates are not merged.", failed: false, refreshes: 1 },
                { tag: "success with skipped rows", inserted: 2, error: "", skipped: 3,
                  reasons: "2 without a phone number, 1 with a number in exponent form like 9.1E+11",
                  note: "Imported 2 contacts, skipped 3 (2 without a phone number, 1 with a number in exponent form like 9.1E+11). Duplicates are not merged.",
                  failed: false, refreshes: 1 },
                { tag: "phones the dialer refuses", inserted: 2, error: "", skipped: 2,
                  reasons: "1 with other characters in the phone than a number has, like = or letters, 1 with digits of two scripts in the phone",
                  note: "Imported 2 contacts, skipped 2 (1 with other characters in the phone than a number has, like = or letters, 1 with digits of two scripts in the phone). Duplicates are not merged.",
                  failed: false, refreshes: 1 },
                { tag: "backend error", inserted: 0, error: "permission denied", skipped: 0, reasons: "",
                  note: "Import failed: permission denied", failed: true, refreshes: 0 },
                { tag: "every batch failed", inserted: 0, error: "permission denied", skipped: 0, reasons: "",
                  counts: [0, 0, 1200, 0], note: "Import failed: permission denied", failed: true, refreshes: 0 },
                { tag: "some batches failed", inserted: 700, error: "statement timeout", skipped: 0, reasons: "",
                  counts: [700, 0, 500, 0],
                  note: "Imported 700 contacts. 500 could not be imported (statement timeout). Import the same file again to add them; nothing is added twice.",
                  failed: true, refreshes: 1 },
                { tag: "retry adds what failed", inserted: 500, error: "", skipped: 2, reasons: "2 without a phone number",
                  counts: [500, 1, 0, 700],
                  note: "Imported 500 contacts, skipped 3 (2 without a phone number, 1 with a phone the dialer does not take). 700 were already there from an earlier import of this file.",
                  failed: false, refreshes: 1 },
                { tag: "same file again", inserted: 0, error: "", skipped: 0, reasons: "", counts: [0, 0, 0, 2],
                  note: "Imported 0 contacts. 2 were already there from an earlier import of this file.",
                  failed: false, refreshes: 1 },
                { tag: "keyed form, nothing there before", inserted: 2, error: "", skipped: 0, reasons: "", counts: [2, 0, 0, 0],
                  note: "Imported 2 contacts.", failed: false, refreshes: 1 },
                { tag: "plain inserts", inserted: 2, error: "", skipped: 0, reasons: "", counts: [2, 0, 0, 0, true],
                  note: "Imported 2 contacts. Duplicates are not merged: importing this file again adds its contacts again.",
                  failed: false, refreshes: 1 },
                { tag: "plain inserts, some batches failed", inserted: 700, error: "statement timeout", skipped: 0,
                  reasons: "", counts: [700, 0, 500, 0, true],
                  note: "Imported 700 contacts. 500 could not be imported (statement timeout). Duplicates are not merged: importing this file again adds its contacts again.",
                  failed: true, refreshes: 1 },
            ]
        }

        function test_serviceAnswer(data) {
            const imp = makeImport()
            imp.beginImport()
            compare(imports().length, 0)
            fileIo.contactsRead(read({ "count": 2, "rows": twoRows, "skipped": data.skipped, "skipReasons": data.reasons }))
            // The rows go from the file service to the dialer service as they came.
            compare(imports().length, 1)
            compare(imports()[0].args, [twoRows, { "account": "own" }])
            compare(imp.reading, false)
            compare(imp.importing, true)
            compare(imp.importFailed, false)
            compare(imp.importNote, "Importing 2 contacts…")
            verify(!imp.importNoteTimer.running)

            if (data.counts)
                dialer.importCounted(data.counts[0], data.counts[1], data.counts[2], data.counts[3], !!data.counts[4])
            dialer.importFinished(data.inserted, data.error)
            compare(imp.importing, false)
            compare(imp.importNote, data.note)
            compare(imp.importFailed, data.failed)
            compare(list.refreshes, data.refreshes)
            verify(imp.importNoteTimer.running)

            imp.importNoteTimer.triggered()
            compare(imp.importNote, "")
            compare(imp.importFailed, data.failed)
        }

        // How far the sending has gone shows beside the note, and the box keeps its place and size
        // from the file's reading to the last batch: nothing moves under a resting pointer.
        function test_progress_data() {
            return [
                { tag: "wide", width: 560 },
                { tag: "narrowest", width: 300 },
            ]
        }
        function test_progress(data) {
            host.width = data.width
            const imp = makeImport()
            imp.beginImport()
            const box = findChild(imp, "importNoteBox")
            const label = findChild(imp, "importProgress")
            verify(box && label)
            waitForRendering(imp)
            const reading = { "height": imp.height, "y": box.mapToItem(host, 0, 0).y }
            verify(reading.height > 0)
            compare(label.visible, false)
            fileIo.contactsRead(read({ "count": 250000, "rows": [] }))
            dialer.importProgress(500, 249990)
            compare(imp.progressText, "500 of 249990 sent")
            compare(label.text, "500 of 249990 sent")
            compare(label.Accessible.name, "500 of 249990 sent")
            verify(label.visible)
            waitForRendering(imp)
            const note = findChild(imp, "importNoteText")
            verify(note)
            const first = { "x": label.mapToItem(host, 0, 0).x, "width": label.width, "note": note.width }
            dialer.importProgress(249990, 249990)
            compare(imp.progressText, "249990 of 249990 sent")
            waitForRendering(imp)
            compare(imp.height, reading.height)
            compare(box.mapToItem(host, 0, 0).y, reading.y)
            // The count grows in a place of its own: neither it nor the note beside it moves.
            compare(label.mapToItem(host, 0, 0).x, first.x)
            compare(label.width, first.width)
            compare(note.width, first.note)
            dialer.importFinished(249990, "")
            compare(imp.progressText, "")
            host.width = 420
        }

        // A new attempt's notes stay until it ends: the earlier result's clearing ends with it.
        function test_newAttemptKeepsItsNotes() {
            const imp = makeImport()
            imp.beginImport()
            fileIo.contactsRead(read({ "count": 2, "rows": twoRows }))
            dialer.importFinished(2, "")
            verify(imp.importNoteTimer.running)
            imp.beginImport()
            verify(!imp.importNoteTimer.running)
            compare(imp.importNote, "Reading the file…")
        }

        // The file is read for a second or more: its rows go where the agent asked for it, even
        // after a switch to another account meanwhile.
        function test_rowsGoWhereTheyWereAskedFor() {
            const imp = makeImport()
            imp.beginImport()
            dialer._account = "switched to"
            fileIo.contactsRead(read({ "count": 2, "rows": twoRows }))
            compare(imports().length, 1)
            compare(imports()[0].args[1], { "account": "own" })
        }

        // A sign-out ends the import at whatever step: the page is left as a new session finds it,
        // and the rows of a file read for the ended one go nowhere, even while a new read runs.
        function test_signOutEndsTheImport_data() {
            return [
                { tag: "while the file is read", step: "reading" },
                { tag: "while the rows are sent", step: "importing" },
                { tag: "with the result shown", step: "done" },
            ]
        }
        function test_signOutEndsTheImport(data) {
            const imp = makeImport()
            const button = createTemporaryObject(buttonComponent, host, { "importer": imp })
            imp.beginImport()
            const ended = fileIo._reads
            if (data.step !== "reading")
                fileIo.contactsRead(read({ "count": 2, "rows": twoRows }))
            if (data.step === "done")
                dialer.importFinished(2, "")
            verify(imp.importNote !== "")
            dialer.importDropped()
            compare(imp.reading, false)
            compare(imp.importing, false)
            compare(imp.importNote, "")
            compare(imp.progressText, "")
            verify(button.enabled)

            const sent = imports().length
            imp.beginImport()
            fileIo.contactsRead(read({ "read": ended, "count": 2, "rows": twoRows }))
            compare(imports().length, sent)
            compare(imp.reading, true)
            fileIo.contactsRead(read({ "count": 1, "rows": [twoRows[0]] }))
            compare(imports().length, sent + 1)
            compare(imports()[sent].args[0], [twoRows[0]])
        }

        // The note covers the list under it: its box is opaque in both outcomes and both themes.
        function test_noteOpaque_data() {
            return [
                { tag: "success, dark", failed: false, dark: true },
                { tag: "success, light", failed: false, dark: false },
                { tag: "failure, dark", failed: true, dark: true },
                { tag: "failure, light", failed: true, dark: false },
            ]
        }
        function test_noteOpaque(data) {
            const wasDark = Theme.dark
            Theme.dark = data.dark
            const imp = makeImport()
            imp.importFailed = data.failed
            imp.importNote = "Imported 2 contacts."
            const box = findChild(imp, "importNoteBox")
            verify(box)
            compare(box.color.a, 1)
            Theme.dark = wasDark
        }

        // A refusal the service sends before importContacts returns still ends the import.
        function test_answerBeforeReturn() {
            const imp = makeImport()
            dialer._importReply = { "inserted": 0, "error": "Not signed in to an account yet." }
            imp.beginImport()
            fileIo.contactsRead(read({ "count": 2, "rows": twoRows }))
            compare(imp.importing, false)
            compare(imp.importNote, "Import failed: Not signed in to an account yet.")
            compare(list.refreshes, 0)
        }

        // An answer to an import this page did not start changes nothing here; the same answer
        // does change it while an import runs. So with a file read for no import of this page.
        function test_foreignAnswerIgnored() {
            const imp = makeImport()
            dialer.importFinished(4, "")
            fileIo.contactsRead(read({ "count": 2, "rows": twoRows }))
            dialer.importProgress(1, 2)
            compare(imp.importNote, "")
            compare(imp.progressText, "")
            compare(imports().length, 0)
            compare(list.refreshes, 0)
            imp.importing = true
            dialer.importFinished(4, "")
            compare(imp.importNote, "Imported 4 contacts. Duplicates are not merged.")
            compare(list.refreshes, 1)
        }

        function test_button_data() {
            return [
                { tag: "idle", importing: false, loading: false, label: "Import", busy: false, enabled: true },
                { tag: "list loading", importing: false, loading: true, label: "Import", busy: false, enabled: true },
                { tag: "reading the file", reading: true, loading: false, label: "Importing…", busy: true, enabled: false },
                { tag: "importing", importing: true, loading: false, label: "Importing…", busy: true, enabled: false },
            ]
        }

        function test_button(data) {
            const imp = makeImport()
            const button = createTemporaryObject(buttonComponent, host, { "importer": imp, "listLoading": data.loading })
            imp.importing = !!data.importing
            imp.reading = !!data.reading
            compare(button.label, data.label)
            compare(button.busy, data.busy)
            compare(button.enabled, data.enabled)
            compare(button.tooltipText, data.loading ? "Wait for the list to finish loading"
                                                     : "Import contacts from a CSV with name and phone columns")
        }

        // While the list loads the button still takes the press (a hand resting on it is not left
        // on a dead control) but starts no import; once loaded, the same press does.
        function test_buttonWaitsForTheList() {
            const imp = makeImport()
            const button = createTemporaryObject(buttonComponent, host, { "importer": imp, "listLoading": true })
            fileIo._cancelled = true
            mouseClick(button)
            button.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            compare(fileIo.calls.filter(c => c.name === "readContacts").length, 0)
            button.listLoading = false
            mouseClick(button)
            compare(fileIo.calls.filter(c => c.name === "readContacts").length, 1)
        }

        function test_buttonStartsAnImport() {
            const imp = makeImport()
            const button = createTemporaryObject(buttonComponent, host, { "importer": imp })
            fileIo._cancelled = true
            mouseClick(button)
            compare(fileIo.calls.filter(c => c.name === "readContacts").length, 1)
        }
    }
}

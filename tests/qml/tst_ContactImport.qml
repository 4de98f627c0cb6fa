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

        readonly property var twoRows: [{ "name": "Asha", "phone": "981" }, { "name": "", "phone": "982" }]

        function init() {
            fileIo.calls = []
            fileIo._text = ""
            fileIo._error = ""
            fileIo._cancelled = false
            fileIo._records = []
            fileIo._mapped = { "rows": [], "skipped": 0, "skipReasons": "", "error": "" }
            dialer.calls = []
            dialer._importReply = null
            list.refreshes = 0
        }

        function makeImport() {
            const imp = createTemporaryObject(importComponent, host)
            verify(imp)
            return imp
        }

        function imports() { return dialer.calls.filter(c => c.name === "importProspects") }

        // Every way an attempt ends before rows are sent: the note, and that nothing was sent.
        function test_endsBeforeSending_data() {
            return [
                { tag: "cancelled dialog changes nothing", cancelled: true, error: "", mapError: "",
                  note: "earlier note", failed: false, shown: "earlier note", parsed: false },
                { tag: "file not read", cancelled: false, error: "Could not open that file: it is not a regular file",
                  mapError: "", note: "Could not open that file: it is not a regular file", failed: true,
                  shown: "Could not open that file: it is not a regular file", parsed: false },
                { tag: "empty file", cancelled: false, error: "", mapError: "", note: "", failed: true,
                  shown: "That file is empty.", parsed: false },
                { tag: "header refused", text: "id,Name\n1,Asha\n", cancelled: false, error: "",
                  mapError: "That file has a name column but no phone column. Name the phone column one of: phone, number, mobile, phone number, contact number.",
                  note: "That file has a name column but no phone column. Name the phone column one of: phone, number, mobile, phone number, contact number.",
                  failed: true, shown: "That file has a name column but no phone column. Name the phone column one of: phone, number, mobile, phone number, contact number.",
                  parsed: true },
                { tag: "no rows with a phone", text: "name,phone\n", cancelled: false, error: "",
                  mapError: "No rows in that file had a phone number.", note: "No rows in that file had a phone number.",
                  failed: true, shown: "No rows in that file had a phone number.", parsed: true },
            ]
        }

        function test_endsBeforeSending(data) {
            const imp = makeImport()
            imp.importNote = "earlier note"
            fileIo._text = data.text || ""
            fileIo._error = data.error
            fileIo._cancelled = data.cancelled
            fileIo._records = [["x"]]
            fileIo._mapped = { "rows": [], "skipped": 0, "skipReasons": "", "error": data.mapError }
            imp.beginImport()
            compare(fileIo.calls[0].name, "openTextFile")
            compare(fileIo.calls[0].args, ["Choose a contacts CSV", "CSV files (*.csv);;All files (*)"])
            compare(fileIo.calls.some(c => c.name === "parseCsv"), data.parsed)
            compare(imp.importNote, data.note)
            compare(imp.importFailed, data.failed)
            compare(imp.shownNote, data.shown)
            compare(imp.importing, false)
            compare(imp.choosing, false)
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
                  note: "Imported 500 contacts, skipped 3 (2 without a phone number, 1 without a digit in the phone). 700 were already there from an earlier import of this file.",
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
            fileIo._text = "name,phone\nAsha,981\n"
            fileIo._records = [["name", "phone"], ["Asha", "981"]]
            fileIo._mapped = { "rows": twoRows, "skipped": data.skipped, "skipReasons": data.reasons, "error": "" }
            imp.beginImport()
            compare(fileIo.calls.filter(c => c.name === "mapContacts")[0].args, [fileIo._records])
            compare(imports().length, 1)
            compare(imports()[0].args, [twoRows])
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

        // A refusal the service sends before importProspects returns still ends the import.
        function test_answerBeforeReturn() {
            const imp = makeImport()
            fileIo._text = "Asha,981"
            fileIo._mapped = { "rows": twoRows, "skipped": 0, "skipReasons": "", "error": "" }
            dialer._importReply = { "inserted": 0, "error": "Not signed in to an account yet." }
            imp.beginImport()
            compare(imp.importing, false)
            compare(imp.importNote, "Import failed: Not signed in to an account yet.")
            compare(list.refreshes, 0)
        }

        // An answer to an import this page did not start changes nothing here; the same answer
        // does change it while an import runs.
        function test_foreignAnswerIgnored() {
            const imp = makeImport()
            dialer.importFinished(4, "")
            compare(imp.importNote, "")
            compare(list.refreshes, 0)
            imp.importing = true
            dialer.importFinished(4, "")
            compare(imp.importNote, "Imported 4 contacts. Duplicates are not merged.")
            compare(list.refreshes, 1)
        }

        function test_button_data() {
            return [
                { tag: "idle", importing: false, loading: false, label: "Import", busy: false, enabled: true },
                { tag: "list loading", importing: false, loading: true, label: "Import", busy: false, enabled: false },
                { tag: "importing", importing: true, loading: false, label: "Importing…", busy: true, enabled: false },
            ]
        }

        function test_button(data) {
            const imp = makeImport()
            const button = createTemporaryObject(buttonComponent, host, { "importer": imp, "listLoading": data.loading })
            imp.importing = data.importing
            compare(button.label, data.label)
            compare(button.busy, data.busy)
            compare(button.enabled, data.enabled)
            compare(button.tooltipText, data.loading ? "Wait for the list to finish loading"
                                                     : "Import contacts from a CSV with name and phone columns")
        }

        function test_buttonStartsAnImport() {
            const imp = makeImport()
            const button = createTemporaryObject(buttonComponent, host, { "importer": imp })
            fileIo._cancelled = true
            mouseClick(button)
            compare(fileIo.calls.filter(c => c.name === "openTextFile").length, 1)
        }
    }
}

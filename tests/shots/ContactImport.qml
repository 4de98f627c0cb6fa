// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Layouts
import OrvixDialer

// The contacts page's Import button with the note of the latest import step below it.
Item {
    id: root

    property var shotWidths: [300, 560]
    // The button's spinner runs while the file is read or rows are sent, the sweep while it is read.
    property var animatedStates: ["reading", "importing"]

    implicitWidth: 560
    implicitHeight: column.implicitHeight + 24

    Rectangle {
        anchors.fill: parent
        color: Theme.bg
    }

    ColumnLayout {
        id: column
        x: 12
        y: 12
        width: root.width - 24
        spacing: 10

        ContactImportButton {
            id: button
            importer: importer
        }

        ContactImport {
            id: importer
            Layout.fillWidth: true
            contacts: null
        }
    }

    states: [
        State {
            name: "reading"
            PropertyChanges { target: importer; reading: true; importNote: "Reading the file…" }
        },
        State {
            name: "importing"
            PropertyChanges {
                target: importer
                importing: true
                importNote: "Importing 1284 contacts…"
                progressDone: 500
                progressTotal: 1284
            }
        },
        State {
            name: "done-with-skips"
            PropertyChanges {
                target: importer
                importNote: "Imported 1,281 contacts, skipped 3 (2 without a phone number, 1 with a number in exponent form like 9.1E+11). Duplicates are not merged."
            }
        },
        State {
            name: "partly-failed"
            PropertyChanges {
                target: importer
                importFailed: true
                importNote: "Imported 784 contacts. 500 could not be imported (canceling statement due to statement timeout). Import the same file again to add them; nothing is added twice."
            }
        },
        State {
            name: "imported-again"
            PropertyChanges {
                target: importer
                importNote: "Imported 500 contacts. 784 were already there from an earlier import of this file."
            }
        },
        // The backend took plain inserts: nothing is known to be there already.
        State {
            name: "plain-inserts"
            PropertyChanges {
                target: importer
                importNote: "Imported 1,284 contacts. Duplicates are not merged: importing this file again adds its contacts again."
            }
        },
        State {
            name: "refused-header"
            PropertyChanges {
                target: importer
                importFailed: true
                importNote: "That file has a name column but no phone column. Name the phone column one of: phone, number, mobile, phone number, contact number."
            }
        },
        State {
            name: "error"
            PropertyChanges { target: importer; importFailed: true; importNote: "Import failed: Not signed in to an account yet." }
        },
        State {
            name: "list-loading"
            PropertyChanges { target: button; listLoading: true }
        }
    ]
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// The contacts page's Import button: starts an import, spins while one runs and starts none
// while the list loads. The page shows it only to agents who may import.
ActionButton {
    id: root

    // The import it starts and follows.
    property ContactImport importer: null
    // The contact list is loading (contactsModel.loading).
    property bool listLoading: false

    readonly property bool _running: root.importer !== null && (root.importer.busy || root.importer.choosing)

    label: root.importer !== null && root.importer.busy ? qsTr("Importing…") : qsTr("Import")
    iconName: "arrow-up-right"
    busy: root._running
    // While the list loads a press starts nothing and the hint says why; the button still takes
    // it, so a hand resting on it as a load starts is not left on a dead control.
    hint: root.listLoading ? qsTr("Wait for the list to finish loading")
                           : qsTr("Import contacts from a CSV with name and phone columns")
    onClicked: {
        if (root.importer !== null && !root.listLoading)
            root.importer.beginImport()
    }
}

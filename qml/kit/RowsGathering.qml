// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQml

// A model tells its rows one at a time (a new list of hundreds, hundreds of times): a page that
// keeps them beside it as a list gathers the changes of one pass in one copy of that list and is
// given it once the pass is over (`gathered`), not a copy per row.
QtObject {
    id: root

    // The rows as last given on.
    property var rows: []
    // The rows of this pass, all its changes in.
    signal gathered(var rows)

    // The copy the changes of this pass go to: edit it in place.
    function editing() {
        if (root._edited === null) {
            root._edited = root.rows.slice()
            Qt.callLater(root.flush) // qmllint disable
        }
        return root._edited
    }
    // Gives on what was gathered now, rather than once the pass is over.
    function flush() {
        const rows = root._edited
        root._edited = null
        if (rows !== null)
            root.gathered(rows)
    }

    property var _edited: null
}

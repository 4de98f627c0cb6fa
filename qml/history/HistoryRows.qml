// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQml
import QtQuick
import OrvixDialer

// The call list's rows as the list draws them: the rows of the filter's model, kept in step row
// by row, and held while the pointer rests on the list (see `rowsHold`).
Item {
    id: root

    // The model the rows come from: the filter's.
    property var source: null
    // Where the pointer rests: the list's own rest.
    property PointerRest rest: null
    // Whether the list is in view: a list out of view holds nothing.
    property bool listShown: true
    // What the list draws.
    readonly property alias model: shownRows
    readonly property int count: shownRows.count

    // Shows the rows as they are now: the agent's own action.
    function take() {
        rowsHold.take()
    }

    width: 0
    height: 0
    visible: false

    Component.onCompleted: {
        root._rowsModel = root.source
        gathering.flush()
        root._show(rowsHold.shown)
    }

    // The shown model's rows as the row draws them ({callId, number, outbound, status, createdAt,
    // agentName, prospectName, duration, billDuration}), kept in step row by row.
    property var _rowsNow: []
    // The model the shown rows came from: another filter shows at once.
    property var _rowsModel: null
    function _rowOf(m) {
        const rec = m.record
        const bill = Number(rec ? (rec.billDuration || 0) : (m.billDuration || 0))
        const str = (v) => (v === undefined || v === null) ? "" : String(v)
        return { "callId": str(m.callId), "number": str(m.number), "outbound": m.outbound === true,
                 "status": str(m.status), "createdAt": str(m.createdAt), "agentName": str(m.agentName),
                 "prospectName": str(m.prospectName), "duration": Number(m.duration) || 0,
                 "billDuration": bill || 0 }
    }
    // The rows of another model are coming, in this same pass.
    property bool _switching: false
    function _setRows(rows) {
        root._rowsNow = rows
        if (root._rowsModel !== root.source) {
            root._rowsModel = root.source
            root._switching = true
            Qt.callLater(() => { root._switching = false }) // qmllint disable
        }
        if (root._switching)
            rowsHold.take()
    }
    Instantiator {
        id: mirror
        model: root.source
        delegate: QtObject {
            required property int index
            required property var model
            readonly property var row: root._rowOf(model)
            // A row's own values changing (its status saved) moves nothing: at once.
            onRowChanged: {
                const rows = gathering.editing()
                if (index >= 0 && index < rows.length && rows[index].callId === row.callId)
                    rows[index] = row
            }
        }
        // The model tells its rows one at a time (a page of calls, a filter's whole list): they are
        // gathered in one copy and given on once the pass is over.
        onObjectAdded: (index, object) => gathering.editing().splice(index, 0, object.row) // qmllint disable
        onObjectRemoved: (index, object) => {
            // Another model: its rows come after the old ones all go, which they do from the
            // first index up.
            const rows = gathering.editing()
            if (root._rowsModel !== root.source)
                rows.length = 0
            else
                rows.splice(index, 1)
        }
    }
    RowsGathering {
        id: gathering
        rows: root._rowsNow
        onGathered: (rows) => root._setRows(rows)
    }
    ListModel {
        id: shownRows
    }
    // The rows `shownRows` holds, as the same objects: read here, never back out of the ListModel.
    property var _shownNow: []
    // Brings the drawn rows to `rows` by call: a row that stays keeps its delegate (and the
    // keyboard on it), rows that went are removed and new ones inserted where they belong; a row
    // is written again only when its values changed.
    function _show(rows) {
        const shown = root._shownNow.slice()
        for (let i = 0; i < rows.length; ++i) {
            let at = -1
            for (let k = i; k < shown.length && at < 0; ++k)
                at = shown[k].callId === rows[i].callId ? k : -1
            if (at < 0) {
                shownRows.insert(i, rows[i])
                shown.splice(i, 0, rows[i])
                continue
            }
            if (at > i) {
                shownRows.remove(i, at - i)
                shown.splice(i, at - i)
            }
            if (shown[i] !== rows[i] && JSON.stringify(shown[i]) !== JSON.stringify(rows[i]))
                shownRows.set(i, rows[i])
            shown[i] = rows[i]
        }
        if (shown.length > rows.length)
            shownRows.remove(rows.length, shown.length - rows.length)
        root._shownNow = rows.slice()
    }
    // Whether every drawn row is still in `rows`, in the same order: calls coming above (the
    // list's anchor keeps the rows in place) or below (the next page), or a row's values changing.
    function _keepsShown(rows) {
        const shown = root._shownNow
        let k = 0
        for (let i = 0; i < rows.length && k < shown.length; ++i) {
            if (rows[i].callId === shown[k].callId)
                ++k
        }
        return k === shown.length
    }
    // The calls that wait, for the cue: those not drawn yet, or one for rows that went.
    readonly property int waiting: {
        if (!rowsHold.waiting)
            return 0
        const drawn = {}
        for (const r of rowsHold.shown)
            drawn[r.callId] = true
        const fresh = root._rowsNow.filter((r) => !drawn[r.callId]).length
        return Math.max(1, fresh)
    }
    // A call going, or calls coming on an empty list, would move or put a row under a pointer
    // resting on the list: they wait until it moves or leaves, or a key is pressed. Anything
    // that leaves the drawn rows where they are shows at once, as does a list not in view.
    PointerHold {
        id: rowsHold
        rest: root.rest
        value: root._rowsNow
        onShownChanged: root._show(rowsHold.shown)
        onValueChanged: {
            // The list emptied for another read (the agent's account changed) holds nothing: rows
            // of the account before must not stay on screen, nor be called back from there.
            const emptiedForRead = rowsHold.value.length === 0 && history.loadingCalls === true
            if (!root.listShown || emptiedForRead || (shownRows.count > 0 && root._keepsShown(rowsHold.value)))
                rowsHold.take()
        }
    }
}

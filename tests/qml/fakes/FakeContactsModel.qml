// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick

// The contacts list, a list model set directly by tests and review pages through `_setRows`.
// Its rows carry the real model's roles: contactId, name, phone, group, createdAt.
ListModel {
    id: root

    readonly property string contextName: "contactsModel"
    // Every function call made on the fake: {"name", "args"}.
    property var calls: []

    property bool loading: false
    property bool loadingMore: false
    property bool hasMore: false
    property string error: ""
    property string mode: "recent"
    property string term: ""

    function _log(name, args) { root.calls = root.calls.concat([{ "name": name, "args": args }]) }

    function loadRecent() { _log("loadRecent", []) }
    function refresh() { _log("refresh", []) }
    function loadMore() { _log("loadMore", []) }
    function search(term) { _log("search", [term]) }

    // Replaces the rows with maps of {name, phone} (other roles optional).
    function _setRows(rows) {
        root.clear()
        root._appendRows(rows)
    }
    function _appendRows(rows) {
        for (const r of rows) {
            root.append({
                "contactId": r.contactId || "",
                "name": r.name || "",
                "phone": r.phone || "",
                "group": r.group || "",
                "createdAt": r.createdAt || ""
            })
        }
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import "../../../qml/kit/Initials.js" as Initials

// The contacts list, a list model set directly by tests and review pages through `_setRows`.
// Its rows carry the real model's roles: contactId, name, phone, phoneDisplay, initials, group,
// createdAt.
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
    property int unread: 0

    function _log(name, args) { root.calls = root.calls.concat([{ "name": name, "args": args }]) }

    function loadRecent() { _log("loadRecent", []) }
    function refresh() { _log("refresh", []) }
    function loadMore() { _log("loadMore", []) }
    function search(term) { _log("search", [term]) }
    // Any number as the list shows it, like the real model.
    function displayPhone(phone) { return root._display(String(phone || "")) }

    // Replaces the rows with maps of {name, phone} (other roles optional), forming the display
    // number and initials as the real model does.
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
                "phoneDisplay": r.phoneDisplay !== undefined ? r.phoneDisplay : root._display(r.phone || ""),
                "initials": r.initials !== undefined ? r.initials : root._initials(r.name || "", r.phone || ""),
                "group": r.group || "",
                "createdAt": r.createdAt || ""
            })
        }
    }
    function _display(phone) {
        const d = phone.replace(/[^0-9]/g, "")
        if (d.length === 12 && d.startsWith("91"))
            return "+91 " + d.slice(2, 7) + " " + d.slice(7)
        if (d.length === 10)
            return d.slice(0, 5) + " " + d.slice(5)
        return phone.trim().startsWith("+") ? "+" + d : phone
    }
    function _initials(name, phone) {
        const letters = Initials.of(name)
        if (letters !== "")
            return letters
        const d = phone.replace(/[^0-9]/g, "")
        return d.slice(-2)
    }
}

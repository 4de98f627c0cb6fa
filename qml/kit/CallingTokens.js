// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
.pragma library
.import "PhoneFormat.js" as PhoneFormat

// Calling numbers (tokens): origin tags, filtering and ordering for the from-number picker.

// The label's digits 0-9 in order, wherever they stand (caption included).
function digitsOf(name) {
    return String(name === undefined || name === null ? "" : name).replace(/[^0-9]/g, "")
}

// "IN" for a home number, "INTL" for one abroad, "" for a label without digits.
function originOf(name) {
    var d = digitsOf(name)
    if (d.length === 0)
        return ""
    if (d.length === 10)
        return "IN"
    if (d.length === 12 && d.indexOf("91") === 0)
        return "IN"
    if (d.length === 11 && d.charAt(0) === "0")
        return "IN"
    return "INTL"
}

function isRecent(recentIds, id) {
    return (recentIds || []).indexOf(id) >= 0
}

function nameFor(tokens, id) {
    var list = tokens || []
    for (var i = 0; i < list.length; ++i) {
        if (list[i].id === id)
            return list[i].name === undefined ? "" : String(list[i].name)
    }
    return ""
}

function indexOfId(tokens, id) {
    var list = tokens || []
    for (var i = 0; i < list.length; ++i) {
        if (list[i].id === id)
            return i
    }
    return -1
}

// The popup's rows: matches of the query, recent ones first (most recent first), then the rest
// in list order.
function filter(tokens, query, recentIds) {
    var q = String(query || "").trim().toLowerCase()
    var qd = digitsOf(q)
    var recents = recentIds || []
    var recent = []
    var rest = []
    var list = tokens || []
    for (var i = 0; i < list.length; ++i) {
        var t = list[i]
        var label = String(t.name === undefined || t.name === null ? "" : t.name)
        var match = q.length === 0 || label.toLowerCase().indexOf(q) >= 0
            || (qd.length > 0 && digitsOf(label).indexOf(qd) >= 0)
        if (!match)
            continue
        if (recents.indexOf(t.id) >= 0)
            recent.push(t)
        else
            rest.push(t)
    }
    recent.sort(function (a, b) { return recents.indexOf(a.id) - recents.indexOf(b.id) })
    return recent.concat(rest)
}

// The last ten digits of a label, as a recent chip shows them.
function chipDigits(name) {
    var d = digitsOf(name)
    return d.length > 10 ? d.slice(d.length - 10) : d
}

// A chip's number: the label's number as every page writes it, else its last ten digits, else
// the label itself, so no chip stands empty.
function chipText(name) {
    const n = PhoneFormat.numberIn(name)
    if (n !== "")
        return n
    const d = chipDigits(name)
    return d !== "" ? d : String(name === undefined || name === null ? "" : name)
}

// A label as shown: its caption as it is, its number as every page writes it.
function shownLabel(name) {
    return PhoneFormat.displayIn(name)
}

// The closed box's text.
function boxText(loading, tokens, selectedName, currentText) {
    if (loading)
        return qsTr("Loading…")
    if (!tokens || tokens.length === 0)
        return qsTr("No numbers available")
    return shownLabel(selectedName !== "" ? selectedName : (currentText || ""))
}

// The popup's count line; only shown while a query is typed.
function countLine(filteredCount, total) {
    return filteredCount === 0 ? qsTr("No number matches") : filteredCount + " of " + total
}

function hint(recentIds) {
    return (recentIds || []).length > 0
        ? qsTr("The number your call will come from — recent ones first")
        : qsTr("The number your call will come from")
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
.pragma library

// How the screens say what no telephone number can be. The rule itself is the services' own,
// read through app.numberFault ({name, digits, limit}): the dialer's field, the add-to-call dialog
// and the call backs refuse exactly what a call, a merge or a link would, digits of every script
// included. Its names: "long" (two numbers run together), "zeros" (zeros no number starts with),
// "nodigits" (blank, a word, "*#", a bare "+" or trunk zero), "short", and "" for a number.

// What the agent is told of `fault`: `line`, one short line where the number was typed, and
// `spoken`, what a screen reader says: the line itself, so what is drawn is heard, then what to
// do; both empty for a number the rule takes.
function refusalWords(fault) {
    const name = fault ? fault.name : ""
    const digits = fault ? fault.digits : 0
    const limit = fault ? fault.limit : 0
    switch (name) {
    case "long":
        return { "line": qsTr("%2 digits: a phone number has at most %1").arg(limit).arg(digits),
                 "spoken": qsTr("%2 digits: a phone number has at most %1 digits. Check the number.")
                               .arg(limit).arg(digits) }
    case "zeros":
        return { "line": qsTr("No phone number starts with these zeros"),
                 "spoken": qsTr("No phone number starts with these zeros. Check the number.") }
    case "short":
        return { "line": qsTr("%2 digits: a phone number has at least %1").arg(limit).arg(digits),
                 "spoken": qsTr("%2 digits: a phone number has at least %1 digits with its country code. Check the number.")
                               .arg(limit).arg(digits) }
    case "nodigits":
        return { "line": qsTr("There is no phone number to call"),
                 "spoken": qsTr("There is no phone number to call.") }
    default:
        return { "line": "", "spoken": "" }
    }
}

// Whether the refusal of `typed` is said now. Too many digits and the zeros are wrong however the
// number goes on; too few digits, or none, only once the number is whole (`checked`: written by
// code, or tried with Call), since every number is short while it is typed; and a blank entry is
// nothing typed yet.
function saidNow(fault, typed, checked) {
    const name = fault ? fault.name : ""
    if (name === "long" || name === "zeros")
        return true
    if (name === "short")
        return checked
    return name === "nodigits" && checked && String(typed || "").trim() !== ""
}

// Where a call back goes: "dial" (at once, from the remembered calling number `tokenId`),
// "dialer" (into the number field, undialled: no calling number is remembered, or the rule
// refuses the number, which the field then says why), or "" when it holds no digit to call.
function callBackRoute(fault, tokenId) {
    const name = fault ? fault.name : "nodigits"
    if (name === "nodigits")
        return ""
    return tokenId && name === "" ? "dial" : "dialer"
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
.pragma library

// What no telephone number can be. The dialer's field, the add-to-call dialog and the call backs
// read every number by this one rule before it is dialled; the services read it by
// PhoneDigits::fault, and one table of numbers holds the two alike.

// The most digits a telephone number can have, country code included.
var maxDigits = 15
// The fewest: the shortest numbers of the international plan have 7.
var minDigits = 7

// The text as the number is dialled: its digits, with a "+" only before the first of them.
function _kept(text) {
    let kept = ""
    for (const c of String(text === undefined || text === null ? "" : text)) {
        if (c >= "0" && c <= "9")
            kept += c
        else if (c === "+" && kept === "")
            kept += c
    }
    return kept
}

// The digits of the number itself: those after its "+", or after the zeros of a trunk or
// international prefix.
function numberDigits(text) {
    const kept = _kept(text)
    return kept.charAt(0) === "+" ? kept.length - 1 : kept.length - /^0*/.exec(kept)[0].length
}

// Whether the text starts as no phone number does: a country code never starts with 0, and no
// trunk or international prefix has more than two zeros. The rest would be dialled as a country
// code it is not, so nothing goes.
function zerosRefused(text) {
    const kept = _kept(text)
    const global = kept.charAt(0) === "+"
    const zeros = /^0*/.exec(kept.slice(global ? 1 : 0))[0].length
    return global ? zeros > 0 : zeros > 2
}

// What no telephone number can be, read as the number is dialled, the first that holds of:
// "long" (two numbers run together), "zeros", "nodigits" (blank, "*#", a bare "+" or trunk
// zero) and "short"; "" when it may be one.
function refusal(text) {
    const digits = numberDigits(text)
    if (digits > maxDigits)
        return "long"
    if (zerosRefused(text))
        return "zeros"
    if (digits === 0)
        return "nodigits"
    return digits < minDigits ? "short" : ""
}

// The text the rule reads of an entry: its normalised form (app.normalizePhone: digits of any
// script as ASCII digits, the country code added) when there is one, else the entry as typed
// (zeros no number starts with and text without digits normalise to nothing).
function entryText(typed, normalised) {
    return normalised !== undefined && normalised !== null && normalised !== "" ? normalised : typed
}

// What the agent is told of a refused number: `line`, one short line where the number was
// typed, and `spoken`, what a screen reader says; both empty when the rule takes it, and for
// text with no digits, which is nothing typed yet rather than a wrong number.
function refusalWords(text) {
    const digits = numberDigits(text)
    switch (refusal(text)) {
    case "long":
        return { "kind": "long", "line": qsTr("%2 digits: a phone number has at most %1").arg(maxDigits).arg(digits),
                 "spoken": qsTr("A phone number has at most %1 digits; this one has %2. Check the number.")
                               .arg(maxDigits).arg(digits) }
    case "zeros":
        return { "kind": "zeros", "line": qsTr("No phone number starts with these zeros"),
                 "spoken": qsTr("No phone number starts with these zeros. Check the number.") }
    case "short":
        return { "kind": "short", "line": qsTr("%2 digits: a phone number has at least %1").arg(minDigits).arg(digits),
                 "spoken": qsTr("A phone number has at least %1 digits with its country code; this one has %2. Check the number.")
                               .arg(minDigits).arg(digits) }
    default:
        return { "kind": refusal(text), "line": "", "spoken": "" }
    }
}

// Where a call back goes: "dial" (at once, from the remembered calling number), "dialer" (into
// the number field, undialled: no calling number is remembered, or the number is one the rule
// refuses, which the field then says why), or "" for no number.
function callBackRoute(number, tokenId) {
    if (number === undefined || number === null || number === "")
        return ""
    return tokenId && refusal(number) === "" ? "dial" : "dialer"
}

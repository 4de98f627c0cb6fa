// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
.pragma library

// Decisions of the dial-pad column: when a call may be placed, which keys sound, which key
// presses edit the number.

var toneKeys = "0123456789*#"

// The most digits a telephone number can have, country code included.
var maxDigits = 15

// How many digits the text holds ("+", "*", "#" and blanks are not digits).
function digitCount(text) {
    const m = String(text === undefined || text === null ? "" : text).match(/[0-9]/g)
    return m ? m.length : 0
}

// Whether the text has more digits than any phone number: two numbers run together.
function tooLong(text) {
    return digitCount(text) > maxDigits
}

// Whether the text starts as no phone number does: a country code never starts with 0, and no
// trunk or international prefix has more than two zeros. The rest would be dialled as a country
// code it is not, so nothing goes.
function zerosRefused(text) {
    // Read as the number is dialled: its digits, with a "+" only before the first of them.
    let kept = ""
    for (const c of String(text === undefined || text === null ? "" : text)) {
        if (c >= "0" && c <= "9")
            kept += c
        else if (c === "+" && kept === "")
            kept += c
    }
    const global = kept.charAt(0) === "+"
    const zeros = /^0*/.exec(kept.slice(global ? 1 : 0))[0].length
    return global ? zeros > 0 : zeros > 2
}

// Whether the action bar's labels fit beside their icons in `count` equal cells; where they
// do not, the bar shows icons alone rather than cut labels.
function actionLabelsFit(barWidth, count, spacing, sidePadding, iconSize, gap, widestLabel) {
    const cell = (barWidth - (count - 1) * spacing) / count
    return cell - 2 * sidePadding >= iconSize + gap + Math.ceil(widestLabel)
}

// The Call button (and Return in the field) is live with a number, a calling number, and the
// calling numbers loaded.
function callEnabled(number, tokenId, loadingTokens) {
    return String(number === undefined || number === null ? "" : number).trim() !== ""
        && String(tokenId === undefined || tokenId === null ? "" : tokenId) !== ""
        && !loadingTokens
}

// A physical key sounds only for one of the twelve pad characters.
function isToneKey(text) {
    return typeof text === "string" && text.length === 1 && toneKeys.indexOf(text) >= 0
}

// Characters the field accepts; anything else is refused as a whole.
function dialable(text) {
    return /^[0-9+*#]*$/.test(text)
}

// Whether a key press changes the field's text: dialable characters typed, deletions, cut and
// paste. Navigation, selection and copy do not.
//   text: the event's text; key: its Qt key code; command: "cut", "paste" or "".
function editsText(text, key, command, keyBackspace, keyDelete) {
    if (command === "cut" || command === "paste")
        return true
    if (key === keyBackspace || key === keyDelete)
        return true
    return typeof text === "string" && text.length > 0 && dialable(text)
}

// Text to show for a number written by code: the masked form when the agent may not see it.
function shownText(number, masked, maskFn) {
    return masked ? maskFn(number) : number
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
.pragma library

// Decisions of the dial-pad column: when a call may be placed, which keys sound, which key
// presses edit the number.

var toneKeys = "0123456789*#"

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

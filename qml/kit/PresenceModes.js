// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
.pragma library

// The three presence modes in their fixed order, with the Theme token of each mode's colour.

var order = ["available", "away", "dnd"]

var meta = {
    "available": { "label": qsTr("Available"), "sub": qsTr("Silent · auto-answer"), "colorKey": "green" },
    "away": { "label": qsTr("Away"), "sub": qsTr("Ring + notification"), "colorKey": "amber" },
    "dnd": { "label": qsTr("Do not disturb"), "sub": qsTr("No calls routed here"), "colorKey": "red" }
}

// The entry of a mode; an empty or unknown mode shows as "away".
function isKnown(mode) {
    return Object.prototype.hasOwnProperty.call(meta, mode)
}

function entryFor(mode) {
    return isKnown(mode) ? meta[mode] : meta["away"]
}

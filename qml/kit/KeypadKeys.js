// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
.pragma library

// The twelve keys of the dial pad, row by row, and their letters.

var keys = ["1", "2", "3", "4", "5", "6", "7", "8", "9", "*", "0", "#"]

var letters = { "2": "ABC", "3": "DEF", "4": "GHI", "5": "JKL", "6": "MNO", "7": "PQRS",
                "8": "TUV", "9": "WXYZ", "0": "+" }

function subLabel(key) {
    return letters[key] === undefined ? "" : letters[key]
}

// Spacing between keys: tighter on a narrow pad.
function gapFor(width) {
    return width < 340 ? 8 : 12
}

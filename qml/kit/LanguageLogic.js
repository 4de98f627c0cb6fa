// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
.pragma library

// Short labels and list position of the transcription languages; `rows` is the call
// controller's list of {"k": English name, "t": short label}.

function indexOf(rows, k) {
    if (!rows || k === "")
        return -1
    for (let i = 0; i < rows.length; ++i) {
        if (rows[i].k === k)
            return i
    }
    return -1
}

// `emptyText` is the translated word shown when no language is known.
function shortLabel(rows, k, emptyText) {
    if (!k)
        return emptyText
    const i = indexOf(rows, k)
    return i >= 0 ? rows[i].t : k
}

function pillText(rows, current, pending, emptyText, switchingText) {
    return pending ? switchingText : shortLabel(rows, current, emptyText)
}

// The list opens on the language in force, or on its first row.
function currentRow(rows, k) {
    return Math.max(0, indexOf(rows, k))
}

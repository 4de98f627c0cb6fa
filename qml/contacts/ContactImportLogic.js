// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// What the contact import's result note says.
.pragma library

// The note for the service's answer: {"text", "failed", "reload"}. `counts` is what
// importCounted gave ({"imported", "skipped", "failed", "alreadyThere", "plainInserts"}), or null when the
// service refused before counting; `fileSkipped` and `fileReasons` are the rows the file's own
// reading left out and why.
function resultNote(inserted, error, counts, fileSkipped, fileReasons) {
    const c = counts || { "imported": inserted, "skipped": 0, "failed": 0, "alreadyThere": 0, "plainInserts": false }
    if (error !== "" && c.imported + c.alreadyThere === 0)
        return { "text": qsTr("Import failed: %1").arg(error), "failed": true, "reload": false }

    const skipped = fileSkipped + c.skipped
    const reasons = []
    if (fileReasons !== "")
        reasons.push(fileReasons)
    if (c.skipped > 0)
        reasons.push(qsTr("%1 with a phone the dialer does not take").arg(c.skipped))
    const sentences = [skipped > 0
        ? qsTr("Imported %1 contacts, skipped %2 (%3).").arg(c.imported).arg(skipped).arg(reasons.join(", "))
        : qsTr("Imported %1 contacts.").arg(c.imported)]
    // Say only what is true of the form the backend took: keyed rows merge with those an earlier
    // import of the file added; plain inserts do not, and know of nothing already there.
    if (!c.plainInserts && c.alreadyThere > 0)
        sentences.push(qsTr("%1 were already there from an earlier import of this file.").arg(c.alreadyThere))
    if (error !== "")
        sentences.push(qsTr("%1 could not be imported (%2).").arg(c.failed).arg(error))
    if (c.plainInserts)
        sentences.push(qsTr("Duplicates are not merged: importing this file again adds its contacts again."))
    else if (error !== "")
        sentences.push(qsTr("Import the same file again to add them; nothing is added twice."))
    else if (!counts)
        sentences.push(qsTr("Duplicates are not merged."))
    return { "text": sentences.join(" "), "failed": error !== "", "reload": c.imported > 0 || error === "" }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
.pragma library
.import "ContactLogic.js" as Contact

// The prospect block: its Save button by save status, masked values, and the keyed mirror of
// the stored fields that keeps editors alive while the controller rebuilds its list.

// The Save button for a save status: the contact panel's look, except that a failed save here
// offers a retry. "saved" only ever comes from the service's confirmation. Fill is a Theme token.
function saveLook(status, hasId, hovered) {
    const look = Contact.saveLook(status, hasId, hovered)
    return { "enabled": look.enabled, "icon": look.label === "failed" ? "refresh" : look.icon,
             "state": look.label, "fill": look.fill }
}

// What a value editor shows and whether the agent may edit it: a value the permissions mask
// is read-only, since its text is no longer the value.
function valueView(real, maskedText) {
    const r = (real === undefined || real === null) ? "" : String(real)
    const m = (maskedText === undefined || maskedText === null) ? r : String(maskedText)
    return { "text": m, "readOnly": m !== r }
}

// The text an editor hands back when it loses focus, or null when nothing may be written:
// a masked text is never stored over the real value.
function commitText(typed, readOnly) {
    return readOnly ? null : String(typed)
}

// Whether the stored field `key` shows an earlier call's edit not stored yet (`keys`: the call's
// prospectUnsaved).
function unsaved(keys, key) {
    return !!keys && Array.prototype.indexOf.call(keys, key) >= 0
}

// The add row: the trimmed key and the value as typed, or null while the key is blank.
function addition(key, value) {
    const k = String(key || "").trim()
    if (k === "")
        return null
    return { "key": k, "value": String(value === undefined || value === null ? "" : value) }
}

// Brings `model` (a ListModel with the roles uid, key, value) in line with `rows` in place:
// rows keep their delegate while their key stays, so an editor being typed in survives the
// controller rebuilding its list. Repeated keys are told apart by their occurrence.
function syncRows(model, rows) {
    const list = rows || []
    const seen = {}
    const want = []
    for (let i = 0; i < list.length; ++i) {
        const r = list[i] || {}
        const key = (r.key === undefined || r.key === null) ? "" : String(r.key)
        const n = seen[key] = (seen[key] || 0) + 1
        want.push({ "uid": key + "\u0000" + n, "key": key,
                    "value": (r.value === undefined || r.value === null) ? "" : String(r.value) })
    }
    for (let i = 0; i < want.length; ++i) {
        let at = -1
        for (let j = i; j < model.count; ++j) {
            if (model.get(j).uid === want[i].uid) {
                at = j
                break
            }
        }
        if (at < 0) {
            model.insert(i, want[i])
            continue
        }
        if (at !== i)
            model.move(at, i, 1)
        if (model.get(i).value !== want[i].value)
            model.setProperty(i, "value", want[i].value)
    }
    if (model.count > want.length)
        model.remove(want.length, model.count - want.length)
}

// Add-row drafts shared by the copies of the block placed in one panel, so that text typed into
// one copy is still there when the panel swaps to the other. A draft lives as long as its panel
// (its QObject parent) and leaves this list when it goes.
const drafts = []

function draftFor(panel, make) {
    for (let i = 0; i < drafts.length; ++i) {
        if (drafts[i].panel === panel)
            return drafts[i].draft
    }
    const d = make()
    drafts.push({ "panel": panel, "draft": d })
    return d
}

function forgetDraft(draft) {
    for (let i = drafts.length - 1; i >= 0; --i) {
        if (drafts[i].draft === draft)
            drafts.splice(i, 1)
    }
}

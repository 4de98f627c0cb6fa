// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
.pragma library
.import "../kit/PhoneFormat.js" as PhoneFormat

// The fields a recent-calls row reads, with absent values made empty (and absent `outbound`
// false), so a row record never shows "undefined".
function fields(row) {
    const r = row || {}
    const s = v => (v === undefined || v === null) ? "" : String(v)
    return {
        "callId": s(r.id),
        "number": s(r.number),
        "displayLabel": s(r.displayLabel),
        "prospectName": s(r.prospectName),
        "outbound": r.outbound === true,
        "status": s(r.status),
        "createdAt": s(r.createdAt)
    }
}

// The title before masking: the contact's name when it is known (a look-up may find it after
// the label was made), else the label, else the number; numbers as every page writes them.
function title(f) {
    const t = f.prospectName !== "" ? f.prospectName : f.displayLabel !== "" ? f.displayLabel : f.number
    return PhoneFormat.displayIn(t)
}

// The number under the title whenever the title is a name or label rather than that number;
// else "".
function secondLine(f) {
    if (f.number === "")
        return ""
    const t = f.prospectName !== "" ? f.prospectName : f.displayLabel
    if (t === "" || t === f.number || (PhoneFormat.isNumber(t) && PhoneFormat.sameNumber(t, f.number)))
        return ""
    return PhoneFormat.display(f.number)
}

function directionIcon(f) {
    return f.outbound ? "arrow-up-right" : "arrow-down-left"
}

// Every outbound call is green whatever its outcome; an inbound one only when completed.
function directionGreen(f) {
    return f.outbound || f.status === "completed"
}

// The non-empty parts of an accessible name, comma-separated.
function joinParts(parts) {
    return parts.filter(s => s !== "").join(", ")
}

// What the list area shows: "rows", or for an empty list "loading", "error" or "empty". The
// loading and error states belong to the whole history: a missed tab with calls loaded but none
// missed is simply empty.
function listState(shownRows, allRows, loading, error) {
    if (shownRows > 0)
        return "rows"
    if (allRows > 0)
        return "empty"
    if (loading)
        return "loading"
    return error !== "" ? "error" : "empty"
}

// Makes `model` (a ListModel of fields() records) show `rows`, keyed by call id: rows already
// shown keep their place in the model (moved when needed) and only changed roles are written,
// so delegates, their hover and their animations survive a refresh that brings the same calls.
function sync(model, rows) {
    for (let i = 0; i < rows.length; ++i) {
        const f = fields(rows[i])
        if (i >= model.count || model.get(i).callId !== f.callId) {
            let at = -1
            for (let k = i + 1; k < model.count; ++k) {
                if (model.get(k).callId === f.callId) {
                    at = k
                    break
                }
            }
            if (at < 0) {
                model.insert(i, f)
                continue
            }
            model.move(at, i, 1)
        }
        const cur = model.get(i)
        for (const key in f) {
            if (cur[key] !== f[key])
                model.setProperty(i, key, f[key])
        }
    }
    if (model.count > rows.length)
        model.remove(rows.length, model.count - rows.length)
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
.pragma library
.import "../history/CallDetailLogic.js" as CallDetail

// How stored prospect fields read, and what the contact panel's Save button shows.

// "first_name" reads "First Name": blanks for underscores, each run of ASCII letters and digits
// starts upper-case, everything else keeps its case.
function prettyKey(k) {
    if (k === undefined || k === null)
        return ""
    return String(k).replace(/_/g, " ").replace(/[A-Za-z0-9]+/g, run => run.charAt(0).toUpperCase() + run.slice(1))
}

const exponentForm = /^[+-]?[0-9]+(\.[0-9]*)?[eE]\+?[0-9]+$/
const phoneKey = /phone|mobile|contact|number/i

// A phone number a spreadsheet turned into "9.1E+11" lost its digits: show the prospect's own
// phone instead when there is one.
function shownValue(key, value, prospectPhone) {
    const v = (value === undefined || value === null) ? "" : String(value)
    const phone = String(prospectPhone || "")
    if (phone !== "" && exponentForm.test(v.trim()) && phoneKey.test(String(key || "")))
        return phone
    return v
}

// A stored disposition reads as its catalogue label, not its key; other values as they are.
function readable(key, value, catalogue) {
    const k = String(key || "")
    const v = String(value === undefined || value === null ? "" : value)
    if ((k === "disposition" || k === "disposition_sub") && v.trim() !== "")
        return CallDetail.dispositionLabel(v.trim(), catalogue)
    return v
}

// The Save button for a save status: enabled, icon, label key ("save", "saving", "saved",
// "failed") and fill token ("card", "green", "red", "brandDark", "brand").
function saveLook(status, hasId, hovered) {
    const st = (status === "saving" || status === "saved" || status === "failed") ? status : "save"
    const enabled = st !== "saving" && !!hasId
    const icon = st === "saved" ? "check" : st === "failed" ? "x" : "save"
    let fill = "brand"
    if (!enabled)
        fill = "card"
    else if (st === "saved")
        fill = "green"
    else if (st === "failed")
        fill = "red"
    else if (hovered)
        fill = "brandDark"
    return { "enabled": enabled, "icon": icon, "label": st, "fill": fill }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
.pragma library

// The status chip: "upcoming" until the account's feature switches are read, then "enabled"
// or "off"; "unread" while the last read failed and the feature is not on. An "enabled" read
// before stands over a failed read (the card does not go mid-call); a "not enabled" read before
// may be out of date then, so the chip says the read failed rather than that it is off.
function chip(checked, enabled, failed) {
    if (!checked)
        return "upcoming"
    if (!enabled && failed)
        return "unread"
    return enabled ? "enabled" : "off"
}

// The agent pill: "off" when the account lacks the feature, "unread" when its switches could not
// be read, "ready" with an agent chosen in agent mode, else "pick".
function pill(checked, enabled, agentSet, failed) {
    if (checked && !enabled)
        return failed ? "unread" : "off"
    return agentSet ? "ready" : "pick"
}

function pillDot(state) {
    return state === "off" || state === "unread" ? "#FF8A80" : state === "ready" ? "#6EE7A8" : "#FFD27A"
}

// The tip line: the typed part of the tip and the caret (or a space holding its place).
function tipLine(tip, n, caret) {
    return tip.substring(0, n) + (caret ? "\u258F" : " ")
}

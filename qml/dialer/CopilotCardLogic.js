// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
.pragma library

// The status chip: "upcoming" until the account's feature switches are read, then "enabled"
// or "off".
function chip(checked, enabled) {
    if (!checked)
        return "upcoming"
    return enabled ? "enabled" : "off"
}

// The agent pill: "off" when the account lacks the feature, "ready" with an agent chosen in
// agent mode, else "pick".
function pill(checked, enabled, agentSet) {
    if (checked && !enabled)
        return "off"
    return agentSet ? "ready" : "pick"
}

function pillDot(state) {
    return state === "off" ? "#FF8A80" : state === "ready" ? "#6EE7A8" : "#FFD27A"
}

// The tip line: the typed part of the tip and the caret (or a space holding its place).
function tipLine(tip, n, caret) {
    return tip.substring(0, n) + (caret ? "\u258F" : " ")
}

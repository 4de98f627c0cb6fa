// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
.pragma library

// The header's, sidebar's and status strip's decisions, kept out of the items for testing.

// The page title of a view key ("call" while the call's page shows); "" for a key without a
// page.
function pageTitle(view) {
    switch (view) {
    case "call": return qsTr("Call")
    case "dialer": return qsTr("Dialer")
    case "history": return qsTr("Recent")
    case "contacts": return qsTr("Contacts")
    case "followups": return qsTr("Follow-ups")
    case "voicemail": return qsTr("Voicemail")
    case "analytics": return qsTr("Calls")
    case "totals": return qsTr("Call summary")
    case "transfers": return qsTr("Transfers")
    case "profile": return qsTr("Profile")
    default: return ""
    }
}

// Which header controls show. s: {mode, loggedIn, accounts, view, showToggle}
function headerShows(s) {
    const roomy = s.mode <= 1
    return {
        "gap": roomy,
        "accounts": roomy && !!s.loggedIn && (s.accounts || []).length > 0,
        "number": s.mode === 0 && s.view === "dialer",
        "presence": !!s.showToggle,
        "traffic": roomy && !!s.loggedIn,
        "link": !!s.loggedIn,
        "theme": s.mode <= 2,
        "settings": s.mode <= 2
    }
}

// The destinations, in rail order; the follow-ups row carries its due count when above 0.
function navItems(followUpsDue) {
    const due = { "k": "followups", "icon": "calendar", "label": qsTr("Follow-ups") }
    if (followUpsDue > 0)
        due.badge = followUpsDue
    return [
        { "k": "dialer", "icon": "keypad", "label": qsTr("Dialer") },
        { "k": "contacts", "icon": "user", "label": qsTr("Contacts") },
        due,
        { "k": "analytics", "icon": "bar-chart", "label": qsTr("Calls") },
        { "k": "settings", "icon": "settings", "label": qsTr("Settings") }
    ]
}

function clamp(v) {
    return Math.max(0, Math.min(1, v))
}

function micBad(state) {
    return state === "denied" || state === "nomic" || state === "silent"
}

function micGlyph(state) {
    return micBad(state) ? "mic-off" : "mic"
}

// "ok", "warn" or "bad".
function micTint(state) {
    return state === "ok" ? "ok" : state === "checking" ? "warn" : "bad"
}

// The microphone label.
function micLabel(state) {
    switch (state) {
    case "ok": return qsTr("Mic")
    case "checking": return qsTr("Checking…")
    case "denied": return qsTr("Mic blocked")
    case "nomic": return qsTr("No mic")
    case "silent": return qsTr("Mic silent")
    default: return qsTr("Mic")
    }
}

// The level meter's band from the unscaled level: "ok", "warn" or "bad".
function levelBand(level) {
    return level > 0.62 ? "bad" : level > 0.22 ? "warn" : "ok"
}

// The fraction of the track the level fills.
function levelFill(level) {
    return clamp(level * 1.6)
}

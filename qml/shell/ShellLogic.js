// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
.pragma library

// The shell's decisions, kept out of the items so they can be tested without a window.

// Window width (device-independent pixels) → 0 wide, 1 medium, 2 compact, 3 tiny.
function shellMode(width) {
    const w = Math.floor(width)
    if (w >= 1180)
        return 0
    if (w >= 900)
        return 1
    if (w >= 640)
        return 2
    return 3
}

// A review switch counts only when an argument equals it exactly.
function hasSwitch(args, name) {
    return (args || []).indexOf(name) >= 0
}

function gateShown(loggedIn, previewLogin, previewShell, previewDismissed) {
    return (!loggedIn && !previewShell) || (previewLogin && !previewDismissed)
}

function shellShown(loggedIn, previewShell) {
    return loggedIn || previewShell
}

function callUp(loggedIn, callState) {
    return loggedIn && callState !== "idle" && callState !== "" && callState !== undefined
}

// The pages behind dial rights exist while no call is up and the agent may dial, once access was
// checked. A background availability load does not count: the pages stay built (and the typed
// number with them) unless its outcome changes the dial rights.
function dialReady(s) {
    return !callUp(true, s.callState) && s.accessChecked && s.canDial
}

// The view keys with a page behind dial rights.
const gatedViews = ["dialer", "history", "contacts", "followups", "analytics", "totals", "transfers"]

// What the body shows: "profile", "incall", "page", "empty", "loading", "features", "access" or
// "offline".
// s: {view, loggedIn, callState, loading, accessChecked, dialerAccess, canDial, featuresFailed}
function bodyShows(s) {
    if (s.view === "profile")
        return "profile"
    if (callUp(s.loggedIn, s.callState))
        return "incall"
    if (dialReady(s))
        return gatedViews.indexOf(s.view) >= 0 ? "page" : "empty"
    if (s.loading)
        return "loading"
    // Until access was checked a false dialerAccess means "not known yet", not "refused"; a
    // failed read of the features leaves it unknown until a retry answers.
    if (!s.accessChecked)
        return s.featuresFailed ? "features" : "loading"
    return s.dialerAccess ? "offline" : "access"
}

// The loading bar runs while availability loads, and while access is still unknown and no
// failure says why.
function loadingBarRuns(s) {
    return !!s.loading || (!s.accessChecked && !s.featuresFailed && !callUp(s.loggedIn, s.callState))
}

// Whether a page's host holds its page: `ready` is dialReady(), `visited` whether the view has
// asked for it while ready (resident pages keep what they once held; the caller latches it).
function pageLoaded(key, ready, view, loggedIn, callState) {
    switch (key) {
    case "incall":
        return callUp(loggedIn, callState)
    case "dialer":
        return ready
    case "profile":
        return view === "profile"
    default:
        return ready && view === key
    }
}

function pageResident(key) {
    return key !== "dialer" && key !== "incall"
}

// The width of a centred card: its own, less what the body lacks for a margin either side.
function cardWidth(own, bodyWidth, margin) {
    return Math.max(0, Math.min(own, bodyWidth - 2 * margin))
}

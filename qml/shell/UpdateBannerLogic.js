// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The update banner's rules: when it shows and which face it wears for the updater's state.
.pragma library

// Shown to a signed-in agent while a newer version is offered, downloading, installing or failed.
function shown(loggedIn, hasUpdater, updateAvailable, state) {
    return !!loggedIn && !!hasUpdater && (!!updateAvailable || state === "downloading" || state === "error")
}

// "downloading", "waiting" (verified, held while the agent is on a call), "installing" (nothing
// left to click), "error" or "offer".
function mode(state) {
    if (state === "downloading")
        return "downloading"
    if (state === "ready")
        return "waiting"
    if (state === "installing")
        return "installing"
    if (state === "error")
        return "error"
    return "offer"
}

// Whole percent in 0..100 for the title and the track.
function percent(value) {
    const n = Math.floor(Number(value))
    return isFinite(n) ? Math.max(0, Math.min(100, n)) : 0
}

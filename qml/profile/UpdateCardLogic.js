// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The version card's rules: the updater's state to the status line, tile, buttons and progress.
.pragma library
.import "../shell/UpdateBannerLogic.js" as Banner

// States in which a check or a download would be ignored, or the new version is on its way in.
function _busy(st) {
    return st === "downloading" || st === "ready" || st === "installing"
}

// The tile's tint (a Theme token name) and glyph.
function tint(st) {
    switch (st) {
    case "available": return "brand"
    case "error": return "red"
    case "check-failed": return "amber"
    case "checked": return "green"
    default: return "textDim"
    }
}
function icon(st) {
    switch (st) {
    case "available": return "arrow-up-right"
    case "error": return "x"
    case "checked": return "check"
    default: return "refresh"
    }
}

// Whole percent in 0..100.
function percent(value) {
    return Banner.percent(value)
}

// The status line under the version.
function statusText(hasUpdater, st, downloadPercent, latestVersion, errorMessage) {
    if (!hasUpdater)
        return qsTr("Updates are managed by your installer")
    const message = String(errorMessage === undefined || errorMessage === null ? "" : errorMessage)
    switch (st) {
    case "checking": return qsTr("Checking for updates…")
    case "downloading": return qsTr("Downloading update… ") + percent(downloadPercent) + "%"
    case "ready": return qsTr("Update ready — it finishes installing when the call ends")
    case "installing": return qsTr("Installing update…")
    case "error":
    case "check-failed": return message !== "" ? message : qsTr("Couldn't check for updates")
    case "available": return qsTr("A new version is available — v") + latestVersion
    case "checked": return qsTr("This version is up to date")
    default: return qsTr("Check for the latest version")
    }
}

// The status line's colour (a Theme token name).
function statusTint(st) {
    switch (st) {
    case "error": return "red"
    case "check-failed": return "amber"
    case "available": return "brand"
    default: return "textDim"
    }
}

// The check button: hidden while a download or install runs (the updater would ignore it) and
// while a version this copy can install is offered (the download button takes its place).
function showCheck(hasUpdater, st, canInstall) {
    return !!hasUpdater && !_busy(st) && !(st === "available" && canInstall)
}
function checkEnabled(st) {
    return st !== "checking"
}
function checkLabel(st) {
    return st === "checking" ? qsTr("Checking…") : qsTr("Check for updates")
}

// The download button: only for an offer this copy can install itself.
function showDownload(hasUpdater, st, canInstall) {
    return !!hasUpdater && st === "available" && !!canInstall
}

// An offer that this copy cannot install: said up front instead of failing after a click.
function showCannotInstall(hasUpdater, st, canInstall) {
    return !!hasUpdater && st === "available" && !canInstall
}
function cannotInstallText() {
    return qsTr("This copy can't update itself — install the new version with its package")
}

// The progress bar and the restart note, from the download until the restart.
function showProgress(hasUpdater, st) {
    return !!hasUpdater && _busy(st)
}

function showNotes(hasUpdater, st, notes) {
    return !!hasUpdater && st === "available" && String(notes === undefined || notes === null ? "" : notes) !== ""
}

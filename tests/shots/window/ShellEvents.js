// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// What comes and goes under the header on every signed-in page, for the resting-pointer check:
// each strip coming, and going, one line each ({name, when, before, on, after}). `shownIn(strip,
// state)` tells the states a page shows a strip in already, where it is neither brought nor taken.

function events(shownIn) {
    const banner = (on) => {
        updater.latestVersion = "1.6.0"
        updater.updateAvailable = on
        updater.state = on ? "available" : "idle"
    }
    const unread = (on) => {
        call.unreadWritesFile = on ? "/home/agent/.local/share/Orvix Dialer/call-writes.unreadable.json" : ""
    }
    const switchFailed = (on) => {
        availability.switchFailedName = on ? "Northwind Collections" : ""
        availability.switchFailedId = on ? "9b2e7c40" : ""
    }
    const strips = [["update banner", banner], ["unread-writes notice", unread],
                    ["\"Couldn't switch\" notice", switchFailed]]
    const out = []
    for (const [strip, show] of strips) {
        const when = (state) => state !== "signin" && !shownIn(strip, state)
        out.push({ "name": strip + " comes", "when": when, "on": () => show(true), "after": () => show(false) })
        out.push({ "name": strip + " goes", "when": when, "before": () => show(true), "on": () => show(false) })
    }
    return out
}

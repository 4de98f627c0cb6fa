// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// What comes and goes under the header on every signed-in page, for the resting-pointer check:
// each strip coming, and going, one line each ({name, when, before, on, after}). `shownIn(strip,
// state)` tells the states a page shows a strip in already, where it is neither brought nor taken;
// `windowOf()` gives the page's window, whose strips must each have a line.

function events(shownIn, windowOf) {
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
    const hangUp = (on) => {
        call.hangUpUnconfirmed = on
    }
    // By the strip's objectName: a strip the window stacks under the header with no line here
    // fails the check (the last event).
    const strips = { "updateBanner": ["update banner", banner], "unreadWritesNotice": ["unread-writes notice", unread],
                     "accountSwitchNotice": ["\"Couldn't switch\" notice", switchFailed],
                     "hangUpNotice": ["hang-up notice", hangUp] }
    const out = []
    for (const key in strips) {
        const [strip, show] = strips[key]
        const when = (state) => state !== "signin" && !shownIn(strip, state)
        out.push({ "name": strip + " comes", "when": when, "on": () => show(true), "after": () => show(false) })
        out.push({ "name": strip + " goes", "when": when, "before": () => show(true), "on": () => show(false) })
    }
    // The hang-up notice for a hang-up given up: coming alone, and dismissed while another is
    // still tried, when the strip stays with its other words.
    const givenUp = (on) => {
        call.hangUpGivenUp = on
    }
    const hangUpWhen = (state) => state !== "signin" && !shownIn("hang-up notice", state)
    out.push({ "name": "hang-up notice, given up, comes", "when": hangUpWhen, "on": () => givenUp(true),
               "after": () => givenUp(false) })
    out.push({ "name": "hang-up notice, given up, dismissed while another is tried", "when": hangUpWhen,
               "before": () => { hangUp(true); givenUp(true) }, "on": () => givenUp(false), "after": () => hangUp(false) })
    // Once per page: the strips are the same in every state.
    let looked = false
    out.push({ "name": "every strip under the header has a line", "when": (state) => state !== "signin" && !looked,
               "on": () => {
                   looked = true
                   for (const s of stripsIn(windowOf().contentItem)) {
                       if (strips[s.objectName] === undefined)
                           throw new Error("the strip " + (s.objectName || String(s)) + " has no line in ShellEvents.js")
                   }
               } })
    return out
}

// The strips the window stacks under the header: the children with a `shown` of what sits in
// the banner slot.
function stripsIn(item) {
    if (!item)
        return []
    if (item.objectName === "bannerSlot") {
        const out = []
        for (let i = 0; i < item.children.length; ++i) {
            const stack = item.children[i]
            for (let j = 0; j < stack.children.length; ++j) {
                if (stack.children[j].shown !== undefined)
                    out.push(stack.children[j])
            }
        }
        return out
    }
    for (let i = 0; i < item.children.length; ++i) {
        const found = stripsIn(item.children[i])
        if (found.length > 0)
            return found
    }
    return []
}

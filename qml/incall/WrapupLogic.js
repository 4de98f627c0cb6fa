// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
.pragma library

// The end of a call: how its end reason reads, what the summary card says, and what the
// wrap-up countdown shows.

const severeWords = ["disconnect", "fail", "reject", "hung up", "connection lost", "could not connect"]
const warnWords = ["no answer", "busy", "cancel"]

function _hasAny(text, words) {
    return words.some(w => text.indexOf(w) >= 0)
}

// "severe", "warn" or "neutral" for an end reason; severe wins over warn.
function severity(reason) {
    const r = String(reason || "").toLowerCase()
    if (_hasAny(r, severeWords))
        return "severe"
    if (_hasAny(r, warnWords))
        return "warn"
    return "neutral"
}

// Icon of the call-ended banner for a severity.
function severityIcon(sev) {
    return sev === "severe" ? "phone-off" : sev === "warn" ? "call-end" : "check"
}

// Labels of the mandatory playbook items not covered, in playbook order.
function missedItems(stages) {
    const out = []
    for (const stage of (stages || [])) {
        for (const item of ((stage && stage.items) || [])) {
            if (item && item.mandatory && !item.covered)
                out.push(String(item.label || ""))
        }
    }
    return out
}

// The summary card shows while a summary is awaited or written. Only a call that ended with call
// assist on asks for one, so the summary itself says so: call assist's own flag may go off once
// the call has ended, and the card must not come or go with it.
function summaryShown(state, loading, summary) {
    return state === "completed" && (!!loading || String(summary || "") !== "")
}

// Whether the summary card shows the "being written" placeholder instead of a summary.
function summaryPending(loading, summary) {
    return !!loading && String(summary || "") === ""
}

// The countdown label shows the hold whenever the wrap-up is held: a hold placed during the call
// keeps the wrap-up open as one placed in it does.
function holdShown(wrapupHeld) {
    return !!wrapupHeld
}

// True when the countdown may file the call at its next step: pending edits must be in by then.
function filingNext(state, remaining, holdStopsCountdown) {
    return state === "completed" && remaining <= 1 && !holdStopsCountdown
}

// What the wrap-up says of the call's data: "refused" once the backend refused a write (its
// reason shows), "waiting" while a write waits to go again, "superseded" when the call's edit of
// the customer's record was not sent over a newer one stored since, else "".
function saveState(waiting, error, superseded) {
    if (String(error || "") !== "")
        return "refused"
    if (waiting)
        return "waiting"
    return superseded ? "superseded" : ""
}

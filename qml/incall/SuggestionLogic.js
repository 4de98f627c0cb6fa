// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
.pragma library

// Rules of the AI agent's suggestions as the in-call screen keeps them.

// The history keeps this many finished suggestions; the newest is shown large, not listed.
var maxRows = 8

// The time of day a suggestion finished, "h:mm:ss" on the 24-hour clock (9:05:07, 14:30:00).
function clock(now) {
    function two(n) { return n < 10 ? "0" + n : "" + n }
    return now.getHours() + ":" + two(now.getMinutes()) + ":" + two(now.getSeconds())
}

// Whether the controller's current suggestion is a finished line to record: it has stopped
// streaming, is not empty, and is not the line recorded last.
function recordable(text, pending, lastFinal) {
    return !pending && text !== "" && text !== lastFinal
}

// Whether entering `state` starts a new history.
function clears(state) {
    return state === "connecting" || state === "idle"
}

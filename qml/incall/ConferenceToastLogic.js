// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
.pragma library

// The backend's reply body rides on a failed request's text as " [HTTP 500: …]"; it is not for
// the agent.
const httpTail = / \[HTTP (\d+): [\s\S]*\]$/

// The text the toast shows for a failure message: the reply body cut off, on one line. A
// message that is nothing but the tail still says which status came back.
function shownText(message) {
    const s = message === undefined || message === null ? "" : String(message)
    const m = httpTail.exec(s)
    let shown = m ? s.slice(0, m.index) : s
    shown = shown.replace(/\s+/g, " ").trim()
    if (shown === "" && m)
        return "HTTP " + m[1]
    return shown
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
.pragma library

// The backend's reply body rides on a failed request's text as " [HTTP 500: …]"; it is not for
// the agent.
const httpTail = / \[HTTP (\d+): [\s\S]*\]$/

// Qt's words for a refused request name the service's address: "Error transferring <url> -
// server replied: <reason>".
const transferError = /^Error transferring\b[\s\S]*?- server replied:\s*([\s\S]*)$/

// The text the toast shows for a failure message: the reply body cut off, on one line, and a
// refused request said as a sentence without the service's address.
function shownText(message) {
    const s = message === undefined || message === null ? "" : String(message)
    const m = httpTail.exec(s)
    let shown = m ? s.slice(0, m.index) : s
    shown = shown.replace(/\s+/g, " ").trim()
    const t = transferError.exec(shown)
    if (t || (shown === "" && m)) {
        const reason = t && t[1].trim() !== "" ? t[1].trim() : (m ? "HTTP " + m[1] : "")
        return reason === "" ? qsTr("The call service couldn't add them. Try again.")
                             : qsTr("The call service couldn't add them (%1). Try again.").arg(reason)
    }
    return shown
}

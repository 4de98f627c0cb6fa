// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The contacts page's pure rules: which status line and state block apply, when to page, and the
// texts of a contact's call rows.
.pragma library
.import "../history/HistoryLogic.js" as HistoryLogic

// Which status line applies: "loading", "search", "more" or "count".
function statusCase(loading, mode, hasMore) {
    if (loading)
        return "loading"
    if (mode === "search")
        return "search"
    return hasMore ? "more" : "count"
}

// What the list pane shows: "list", "skeleton", "failed", "nomatch" or "empty".
function paneCase(loading, count, error, mode) {
    if (count > 0)
        return "list"
    if (loading)
        return "skeleton"
    if (error !== "")
        return "failed"
    return mode === "search" ? "nomatch" : "empty"
}

// What the list's footer shows: "loading" while a further page loads (also while the model waits
// to ask for it again), "failed" once it failed for good and the rows shown are not all there are
// (History's rule of a list shown short; kept while the agent's retry is answered), else "".
function footerCase(loading, loadingMore, count, error, retrying) {
    const busy = loadingMore || (loading && count > 0)
    if (count > 0 && (HistoryLogic.listShort(busy, error, "") || (retrying && busy)))
        return "failed"
    return busy ? "loading" : ""
}

// True when the visible bottom of the list is within the last 600 px of its content.
function wantsMore(hasMore, loadingMore, contentY, viewHeight, contentHeight) {
    return hasMore && !loadingMore && contentHeight > 0 && contentY + viewHeight > contentHeight - 600
}

// A call's time, "5 Mar 2025, 09:07" in local time; empty when missing or unparsable.
function whenText(iso) {
    if (iso === undefined || iso === null || iso === "")
        return ""
    const d = new Date(iso)
    if (isNaN(d.getTime()))
        return ""
    return Qt.formatDateTime(d, "d MMM yyyy, hh:mm")
}

// A call's talk time, written and rounded as the history list's rows write it: the billed
// duration when there is one, else the duration, and nothing when there is none to tell.
function talkTime(billDuration, duration) {
    return HistoryLogic.rowDurText(billDuration, duration)
}

// The letters of an avatar; none for a masked agent when they hold digits of the number.
function avatarText(initials, masked) {
    const s = (initials === undefined || initials === null) ? "" : String(initials)
    return masked && /[0-9\u0660-\u0669\u06F0-\u06F9\u0966-\u096F]/.test(s) ? "" : s
}

// The direction glyph of a call row.
function callIcon(outbound) {
    return outbound === true ? "arrow-up-right" : "arrow-down-left"
}

// True when a call row is drawn green: every outbound call, and a completed inbound one.
function callGood(outbound, status) {
    return outbound === true || status === "completed"
}

// The keys a modal sheet lets through to the focus chain: Tab and Backtab.
function passesSheet(key) {
    return key === Qt.Key_Tab || key === Qt.Key_Backtab
}

// The parts of a row a screen reader hears, the empty ones left out.
function spoken(parts) {
    return parts.filter(function (part) { return part !== "" }).join(", ")
}

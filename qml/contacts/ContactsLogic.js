// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The contacts page's pure rules: which status line and state block apply, when to page, and the
// texts of a contact's call rows.
.pragma library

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

// A duration in seconds as minutes:seconds, never wrapped into hours; 0:00 when missing or negative.
function mmss(sec) {
    let s = Number(sec)
    if (sec === undefined || sec === null || isNaN(s))
        s = 0
    s = Math.max(0, Math.floor(s))
    const rest = s % 60
    return Math.floor(s / 60) + ":" + (rest < 10 ? "0" : "") + rest
}

// The direction glyph of a call row.
function callIcon(outbound) {
    return outbound === true ? "arrow-up-right" : "arrow-down-left"
}

// True when a call row is drawn green: every outbound call, and a completed inbound one.
function callGood(outbound, status) {
    return outbound === true || status === "completed"
}

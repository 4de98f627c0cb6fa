// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
.pragma library
.import "../kit/PhoneFormat.js" as PhoneFormat
.import "../kit/ServiceRows.js" as ServiceRows

// The in-call screen's rules: the running time, the status word and its colour, who the call
// is with as this agent may see it, and the layout flags. Translated words come in from QML.

// Above this screen width the wide (or simple) layout applies.
var wideAbove = 980

function str(v) {
    return v === undefined || v === null ? "" : String(v)
}

function pad2(n) {
    return n < 10 ? "0" + n : String(n)
}

// Seconds as minutes:seconds, both at least two digits; minutes are not capped.
function fmt(sec) {
    const s = Math.max(0, Math.floor(Number(sec) || 0))
    return pad2(Math.floor(s / 60)) + ":" + pad2(s % 60)
}

function isLive(state) {
    return state === "in-progress"
}

function isCalling(state) {
    return state === "connecting" || state === "ringing" || isLive(state)
}

function isWide(width) {
    return width > wideAbove
}

// The centred column's width: the screen less its side padding, capped by the layout mode.
function columnWidth(width, wide, padH) {
    return Math.max(0, Math.min(width - 2 * padH, wide ? 1560 : 780))
}

// A status word the fixed list does not know: first letter up, dashes as blanks.
function capitalised(bs) {
    return bs.charAt(0).toUpperCase() + bs.slice(1).replace(/-/g, " ")
}

// The status word or the running time. `words` holds the translated fixed words under the
// keys inProgress, ringing, connecting, queued, pending, completed, failed, ended, error.
function statusText(state, backendStatus, durationSec, words) {
    const bs = str(backendStatus).toLowerCase()
    if (isLive(state) && bs !== "completed" && bs !== "done" && bs !== "failed")
        return fmt(durationSec)
    if (bs !== "") {
        switch (bs) {
        case "in-progress": return words.inProgress
        case "ringing": return words.ringing
        case "connecting": return words.connecting
        case "queued": return words.queued
        case "pending": return words.pending
        case "completed":
        case "done": return words.completed
        case "failed": return words.failed
        default: return capitalised(bs)
        }
    }
    if (state === "connecting")
        return words.connecting
    if (state === "ringing")
        return words.ringing
    if (state === "completed")
        return words.ended
    return words.error
}

// The status colour's token name: "brandLight", "amber" or "textDim".
function statusTone(state, backendStatus) {
    const bs = str(backendStatus).toLowerCase()
    if (isLive(state) || bs === "in-progress")
        return "brandLight"
    if (bs === "ringing" || (bs === "" && state === "ringing"))
        return "amber"
    return "textDim"
}

// The AI agent's name as the call shows it. An inbound call's placeholder name, "Incoming call",
// reads as ringing: once the call is answered it says what the call is now.
function agentText(agentName, live, answeredInbound) {
    const a = str(agentName)
    return live && a === "Incoming call" ? answeredInbound : a
}

// Prospect name, else the number as shown, else the AI agent's name.
function callTitle(prospectName, shown, agentName) {
    const p = str(prospectName)
    if (p !== "")
        return p
    return str(shown) !== "" ? str(shown) : str(agentName)
}

// The number (when the title is the prospect's name) and the AI agent's name.
function callSubtitle(prospectName, shown, agentName) {
    const parts = []
    if (str(prospectName) !== "" && str(shown) !== "")
        parts.push(str(shown))
    if (str(agentName) !== "")
        parts.push(str(agentName))
    return parts.join("  ·  ")
}

// One waiting caller in the queue badge's tooltip: the number as this agent may see it, with the
// name before it when the name says more than the number. `perms` is the permissions service.
function queueEntry(row, perms) {
    const number = str(row ? row.number : "")
    const name = str(row ? row.name : "")
    const shown = PhoneFormat.shown(number, perms)
    if (name !== "" && name !== number && !(PhoneFormat.isNumber(name) && PhoneFormat.sameNumber(name, number)))
        return PhoneFormat.masked(name, perms) + " (" + shown + ")"
    return shown
}

function queueEntries(rows, perms) {
    return ServiceRows.rows(rows).map(r => queueEntry(r, perms)).join(", ")
}

// The pre-call brief has something to say: it is this number's, settled, and has a last call or
// an open promise. Reads the brief card's own derived members.
function briefShown(card) {
    return !!card && card.mine && !(card.brief && card.brief.loading)
        && (!!card.failed || card.calls.length > 0 || card.promises.length > 0 || card.unreadCount > 0)
}

function joinNonEmpty(parts, sep) {
    return parts.filter(p => str(p) !== "").join(sep)
}

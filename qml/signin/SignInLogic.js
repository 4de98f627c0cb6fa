// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
.pragma library

// The sign-in screen's rules without a screen: what each event leaves in the state, how pasted
// text spreads over the six code boxes, and the resend countdown.

const codeLength = 6
const resendSeconds = 60

// True when one of the command-line arguments is exactly `flag`.
function hasArgument(args, flag) {
    if (!args)
        return false
    for (let i = 0; i < args.length; ++i) {
        if (args[i] === flag)
            return true
    }
    return false
}

function pad2(n) {
    return (n < 10 ? "0" : "") + n
}

// Seconds as "mm:ss": 60 gives "01:00", 52 gives "00:52".
function clockText(secs) {
    const s = Math.max(0, Math.floor(secs))
    return pad2(Math.floor(s / 60)) + ":" + pad2(s % 60)
}

// The countdown after `ticks` one-second ticks from `secs`; it stops at zero.
function tick(secs, ticks) {
    return Math.max(0, secs - (ticks === undefined ? 1 : ticks))
}

// Seconds still to wait at `nowMs` when the countdown was set to `secs` at `sinceMs`.
function secsLeft(secs, sinceMs, nowMs) {
    return tick(secs, Math.floor(Math.max(0, nowMs - sinceMs) / 1000))
}

// The resend row: counting while seconds are left, then the link alone; clickable only when
// ready and nothing is in flight.
function resendRow(secs, busy) {
    const counting = secs > 0
    return {
        "counting": counting,
        "prefix": counting,
        "underline": !counting,
        "enabled": !counting && !busy
    }
}

// The number as the code step shows it: all but the last two characters hidden.
function maskedPhone(code, number) {
    const n = String(number).trim()
    if (n.length <= 2)
        return code + " " + n
    return code + " " + "\u2022".repeat(n.length - 2) + n.slice(-2)
}

function isExpired(m) {
    return String(m).toLowerCase().indexOf("expired") >= 0
}

function isRateLimit(m) {
    return String(m).toLowerCase().indexOf("too many") >= 0
}

// A number long enough to ask a code for.
function numberLongEnough(text) {
    return String(text).trim().length >= 6
}

// Only ASCII digits of `raw`.
function digitsOf(raw) {
    return String(raw).replace(/[^0-9]/g, "")
}

// Where text that arrived in box `from` goes: `writes` lists {index, text} in order, `landed`
// the box that takes focus (-1: none). An empty spread only empties box `from`.
function spreadPlan(from, raw) {
    const digits = digitsOf(raw)
    if (digits.length === 0)
        return { "writes": [{ "index": from, "text": "" }], "landed": -1 }
    const writes = []
    for (let i = 0; i < digits.length && from + i < codeLength; ++i)
        writes.push({ "index": from + i, "text": digits[i] })
    return { "writes": writes, "landed": Math.min(from + digits.length, codeLength) - 1 }
}

// The six box texts after applying `plan` to `texts`.
function applyPlan(texts, plan) {
    const out = texts.slice()
    for (const w of plan.writes)
        out[w.index] = w.text
    return out
}

// The inline message: shown for the step's own flag, or for a refusal that raised no flag of
// this step (a rate limit, a refused resend); the service's words win over the fallback.
function message(step, numberInvalid, otpInvalid, notice, errorText, phoneWording, otpWording) {
    const flagged = step === "phone" ? numberInvalid : otpInvalid
    const shown = flagged || (notice && errorText !== "")
    const text = errorText !== "" ? errorText : (step === "phone" ? phoneWording : otpWording)
    return { "shown": shown, "text": shown ? text : "" }
}

// Primary button by step and busy: label key, accessible name key, enabled.
function primary(step, busy, numberText, otpValue) {
    if (step === "phone")
        return { "label": busy ? "sending" : "getOtp", "name": "getOtp",
                 "enabled": !busy && String(numberText).length > 0 }
    return { "label": busy ? "verifying" : "verify", "name": "verify",
             "enabled": !busy && String(otpValue).length === codeLength }
}

// State left by the service's refusal of a code request, in either step.
function afterOtpError(step, message) {
    return { "errorText": String(message), "numberInvalid": !isRateLimit(message),
             "notice": step === "otp" || isRateLimit(message) }
}

// State left by a refused code; `expired` also empties the boxes and opens the resend.
function afterLoginError(message) {
    const expired = isExpired(message)
    return { "errorText": String(message), "otpInvalid": true, "expired": expired }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import "../../qml/signin/SignInLogic.js" as Logic

TestCase {
    name: "SignInLogic"

    function test_clock_data() {
        return [
            { tag: "60", secs: 60, text: "01:00" },
            { tag: "59", secs: 59, text: "00:59" },
            { tag: "52", secs: 52, text: "00:52" },
            { tag: "9", secs: 9, text: "00:09" },
            { tag: "1", secs: 1, text: "00:01" },
            { tag: "0", secs: 0, text: "00:00" },
            { tag: "125", secs: 125, text: "02:05" },
        ]
    }
    function test_clock(data) {
        compare(Logic.clockText(data.secs), data.text)
    }

    // The countdown read at an injected time: whole seconds only, never below zero.
    function test_countdown_data() {
        return [
            { tag: "at start", since: 1000, now: 1000, left: 60, row: "counting" },
            { tag: "just under a second", since: 1000, now: 1999, left: 60, row: "counting" },
            { tag: "eight seconds", since: 1000, now: 9000, left: 52, row: "counting" },
            { tag: "last second", since: 0, now: 59000, left: 1, row: "counting" },
            { tag: "done", since: 0, now: 60000, left: 0, row: "ready" },
            { tag: "long after", since: 0, now: 600000, left: 0, row: "ready" },
            { tag: "clock went back", since: 5000, now: 1000, left: 60, row: "counting" },
        ]
    }
    function test_countdown(data) {
        const left = Logic.secsLeft(60, data.since, data.now)
        compare(left, data.left)
        compare(Logic.resendRow(left, false).counting, data.row === "counting")
        compare(Logic.tick(left), Math.max(0, left - 1))
    }

    function test_resendRow_data() {
        return [
            { tag: "counting", secs: 30, busy: false, prefix: true, underline: false, enabled: false },
            { tag: "counting busy", secs: 30, busy: true, prefix: true, underline: false, enabled: false },
            { tag: "ready", secs: 0, busy: false, prefix: false, underline: true, enabled: true },
            { tag: "ready busy", secs: 0, busy: true, prefix: false, underline: true, enabled: false },
        ]
    }
    function test_resendRow(data) {
        const r = Logic.resendRow(data.secs, data.busy)
        compare(r.prefix, data.prefix)
        compare(r.underline, data.underline)
        compare(r.enabled, data.enabled)
    }

    function test_masked_data() {
        return [
            { tag: "ten digits", number: "9876543210", text: "+91 \u2022\u2022\u2022\u2022\u2022\u2022\u2022\u202210" },
            { tag: "three", number: "123", text: "+91 \u202223" },
            { tag: "two", number: "12", text: "+91 12" },
            { tag: "empty", number: "", text: "+91 " },
            { tag: "trimmed", number: "  12  ", text: "+91 12" },
        ]
    }
    function test_masked(data) {
        compare(Logic.maskedPhone("+91", data.number), data.text)
    }

    function test_messageTests_data() {
        return [
            { tag: "expired", m: "OTP has Expired", expired: true, rate: false },
            { tag: "too many", m: "Too Many requests, wait", expired: false, rate: true },
            { tag: "both", m: "too many tries; code EXPIRED", expired: true, rate: true },
            { tag: "neither", m: "Request failed. Please try again.", expired: false, rate: false },
            { tag: "not a string", m: 42, expired: false, rate: false },
        ]
    }
    function test_messageTests(data) {
        compare(Logic.isExpired(data.m), data.expired)
        compare(Logic.isRateLimit(data.m), data.rate)
    }

    function test_numberLength_data() {
        return [
            { tag: "empty", text: "", ok: false },
            { tag: "five", text: "12345", ok: false },
            { tag: "six", text: "123456", ok: true },
            { tag: "five padded", text: " 12345 ", ok: false },
            { tag: "fifteen", text: "123456789012345", ok: true },
        ]
    }
    function test_numberLength(data) {
        compare(Logic.numberLongEnough(data.text), data.ok)
    }

    // Text arriving in one box spreads over the row from that box; what does not fit is dropped.
    function test_spread_data() {
        return [
            { tag: "six into first", before: ["", "", "", "", "", ""], from: 0, raw: "123456",
              after: ["1", "2", "3", "4", "5", "6"], landed: 5 },
            { tag: "six into fourth", before: ["", "", "", "", "", ""], from: 3, raw: "123456",
              after: ["", "", "", "1", "2", "3"], landed: 5 },
            { tag: "four into third", before: ["7", "8", "", "", "", ""], from: 2, raw: "1234",
              after: ["7", "8", "1", "2", "3", "4"], landed: 5 },
            { tag: "six into second", before: ["9", "", "", "", "", ""], from: 1, raw: "123456",
              after: ["9", "1", "2", "3", "4", "5"], landed: 5 },
            { tag: "second digit typed", before: ["1", "2", "3", "4", "5", "6"], from: 2, raw: "37",
              after: ["1", "2", "3", "7", "5", "6"], landed: 3 },
            { tag: "two into first", before: ["", "", "", "", "", ""], from: 0, raw: "42",
              after: ["4", "2", "", "", "", ""], landed: 1 },
            { tag: "spaces and dashes", before: ["", "", "", "", "", ""], from: 0, raw: "12 3-45 6",
              after: ["1", "2", "3", "4", "5", "6"], landed: 5 },
            { tag: "too long", before: ["", "", "", "", "", ""], from: 0, raw: "12345678",
              after: ["1", "2", "3", "4", "5", "6"], landed: 5 },
            { tag: "letters only", before: ["", "", "ab", "", "", ""], from: 2, raw: "ab",
              after: ["", "", "", "", "", ""], landed: -1 },
        ]
    }
    function test_spread(data) {
        const plan = Logic.spreadPlan(data.from, data.raw)
        compare(Logic.applyPlan(data.before, plan), data.after)
        compare(plan.landed, data.landed)
    }

    // The inline message: the step's flag, or a refusal that marks no field of this step.
    function test_message_data() {
        return [
            { tag: "phone clean", step: "phone", ni: false, oi: false, notice: false, err: "", shown: false, text: "" },
            { tag: "phone too short", step: "phone", ni: true, oi: false, notice: false, err: "", shown: true, text: "P" },
            { tag: "phone refused", step: "phone", ni: true, oi: false, notice: false, err: "Bad number", shown: true, text: "Bad number" },
            { tag: "phone rate limit", step: "phone", ni: false, oi: false, notice: true, err: "Too many requests", shown: true, text: "Too many requests" },
            { tag: "phone stale error unflagged", step: "phone", ni: false, oi: false, notice: false, err: "old", shown: false, text: "" },
            { tag: "otp flag ignores number", step: "otp", ni: true, oi: false, notice: false, err: "", shown: false, text: "" },
            { tag: "otp too short", step: "otp", ni: false, oi: true, notice: false, err: "", shown: true, text: "O" },
            { tag: "otp refused", step: "otp", ni: false, oi: true, notice: false, err: "Wrong code", shown: true, text: "Wrong code" },
            { tag: "otp resend refused", step: "otp", ni: true, oi: false, notice: true, err: "CAP redeem returned no token", shown: true, text: "CAP redeem returned no token" },
        ]
    }
    function test_message(data) {
        const m = Logic.message(data.step, data.ni, data.oi, data.notice, data.err, "P", "O")
        compare(m.shown, data.shown)
        compare(m.text, data.text)
    }

    function test_primary_data() {
        return [
            { tag: "phone empty", step: "phone", busy: false, number: "", otp: "", label: "getOtp", name: "getOtp", enabled: false },
            { tag: "phone one digit", step: "phone", busy: false, number: "9", otp: "", label: "getOtp", name: "getOtp", enabled: true },
            { tag: "phone busy", step: "phone", busy: true, number: "9876543210", otp: "", label: "sending", name: "getOtp", enabled: false },
            { tag: "otp five", step: "otp", busy: false, number: "9876543210", otp: "12345", label: "verify", name: "verify", enabled: false },
            { tag: "otp six", step: "otp", busy: false, number: "9876543210", otp: "123456", label: "verify", name: "verify", enabled: true },
            { tag: "otp busy", step: "otp", busy: true, number: "9876543210", otp: "123456", label: "verifying", name: "verify", enabled: false },
        ]
    }
    function test_primary(data) {
        const p = Logic.primary(data.step, data.busy, data.number, data.otp)
        compare(p.label, data.label)
        compare(p.name, data.name)
        compare(p.enabled, data.enabled)
    }

    // A refused code request marks the number unless it is a rate limit; in the code step it is
    // always shown, since no field of that step is at fault.
    function test_otpError_data() {
        return [
            { tag: "phone refused", step: "phone", m: "Invalid phone", numberInvalid: true, notice: false },
            { tag: "phone rate limit", step: "phone", m: "TOO MANY attempts", numberInvalid: false, notice: true },
            { tag: "resend refused", step: "otp", m: "CAP challenge malformed (unexpected shape)", numberInvalid: true, notice: true },
            { tag: "resend rate limit", step: "otp", m: "Too many", numberInvalid: false, notice: true },
        ]
    }
    function test_otpError(data) {
        const s = Logic.afterOtpError(data.step, data.m)
        compare(s.errorText, data.m)
        compare(s.numberInvalid, data.numberInvalid)
        compare(s.notice, data.notice)
    }

    function test_hasArgument_data() {
        return [
            { tag: "present", args: ["app", "--preview-login"], yes: true },
            { tag: "absent", args: ["app"], yes: false },
            { tag: "prefix only", args: ["app", "--preview-login=1"], yes: false },
            { tag: "none", args: undefined, yes: false },
        ]
    }
    function test_hasArgument(data) {
        compare(Logic.hasArgument(data.args, "--preview-login"), data.yes)
    }
}

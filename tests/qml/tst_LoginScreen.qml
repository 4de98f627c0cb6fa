// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer
import "support/Waits.js" as Waits

// The sign-in flow against the fake sign-in service: steps, refusals and the preview.
Item {
    id: host
    width: 1100
    height: 720

    Component {
        id: screenComponent
        LoginScreen {}
    }

    // The shell's window as far as the preview writes to it.
    QtObject {
        id: fakeWin
        property string currentView: "history"
        property bool previewDismissed: false
    }

    TestCase {
        name: "LoginScreen"
        when: windowShown

        function init() {
            auth._reset()
            fakeWin.currentView = "history"
            fakeWin.previewDismissed = false
        }

        function make(props) {
            const s = createTemporaryObject(screenComponent, host, props || { "previewMode": false })
            verify(s)
            tryVerify(() => s.phoneField.activeFocus)
            return s
        }

        function typeText(text) {
            for (const ch of text)
                keyClick(ch)
        }

        function callNames() { return auth.calls.map(c => c.name) }

        // Screen in the code step for "9876543210", the request answered.
        function makeInCodeStep() {
            const s = make()
            typeText("9876543210")
            keyClick(Qt.Key_Return)
            auth._codeSent()
            auth.calls = []
            return s
        }

        // The country chip is a fixed display, read out as the code it shows.
        function test_countryChipNamed() {
            const s = make()
            const chip = findChild(s, "countryChip")
            verify(chip)
            compare(chip.Accessible.role, Accessible.StaticText)
            compare(chip.Accessible.name, "Country code +91")
        }

        function test_initialState() {
            const s = make()
            compare(s.step, "phone")
            compare(s.errorText, "")
            compare(s.numberInvalid, false)
            compare(s.otpInvalid, false)
            compare(s.resendSecs, 0)
            compare(s.form.primaryBtn.text, "Get OTP")
            compare(s.form.primaryBtn.enabled, false)
            compare(s.form.message.visible, false)
            compare(s.pitch.visible, false)
        }

        function test_requestOtp_data() {
            return [
                { tag: "five digits", number: "12345", calls: [], invalid: true, message: "Enter the valid mobile number" },
                { tag: "six digits", number: "123456", calls: [["sendOtp", ["+91123456"]]], invalid: false, message: "" },
                { tag: "ten digits", number: "9876543210", calls: [["sendOtp", ["+919876543210"]]], invalid: false, message: "" },
            ]
        }
        function test_requestOtp(data) {
            const s = make()
            typeText(data.number)
            verify(s.form.primaryBtn.enabled)
            mouseClick(s.form.primaryBtn)
            compare(auth.calls.map(c => [c.name, c.args]), data.calls)
            compare(s.numberInvalid, data.invalid)
            compare(s.form.message.visible, data.message !== "")
            if (data.message !== "")
                compare(s.form.message.text, data.message)
        }

        // Number, code, signed in: each request once, the step changes only on the service's word.
        function test_signInFlow() {
            const s = make()
            typeText("9876543210")
            keyClick(Qt.Key_Return)
            compare(callNames(), ["sendOtp"])
            compare(s.step, "phone")
            verify(s.busyNow)
            compare(s.form.primaryBtn.text, "Sending OTP\u2026")
            verify(!s.form.primaryBtn.enabled)
            verify(s.form.loadingBar.running)

            auth._codeSent()
            compare(s.step, "otp")
            compare(s.resendSecs, 60)
            verify(s.boxes[0].field.activeFocus)
            compare(s.form.heading.text, "Verify mobile number")
            compare(s.form.resendLink.text, "Resend in 01:00 secs")

            typeText("123456")
            compare(callNames(), ["sendOtp"], "a sixth typed digit does not submit")
            verify(s.boxes[5].field.activeFocus)
            verify(s.form.primaryBtn.enabled)
            compare(s.form.primaryBtn.text, "Verify and Sign In")
            keyClick(Qt.Key_Return)
            compare(auth.calls[1].name, "verifyOtp")
            compare(auth.calls[1].args, ["+919876543210", "123456"])
            compare(s.form.primaryBtn.text, "Verifying\u2026")

            auth._signedIn()
            verify(!s.busyNow)
            compare(s.step, "otp")
        }

        // Every refusal is shown in the step it arrives in, with the service's words as they stand.
        function test_refusals_data() {
            return [
                { tag: "phone: refused number", step: "phone", kind: "otpError", message: "Invalid phone number",
                  numberInvalid: true, otpInvalid: false, boxes: "", secs: 0 },
                { tag: "phone: rate limit", step: "phone", kind: "otpError", message: "Too Many requests, try later",
                  numberInvalid: false, otpInvalid: false, boxes: "", secs: 0 },
                { tag: "otp: refused resend", step: "otp", kind: "otpError", message: "CAP redeem returned no token",
                  numberInvalid: true, otpInvalid: false, boxes: "", secs: 60 },
                { tag: "otp: rate-limited resend", step: "otp", kind: "otpError", message: "too many OTP requests",
                  numberInvalid: false, otpInvalid: false, boxes: "", secs: 60 },
                { tag: "otp: wrong code", step: "otp", kind: "loginError", message: "Invalid OTP",
                  numberInvalid: false, otpInvalid: true, boxes: "123456", secs: 60 },
                { tag: "otp: expired code", step: "otp", kind: "loginError", message: "OTP has Expired",
                  numberInvalid: false, otpInvalid: true, boxes: "", secs: 0 },
                { tag: "otp: markup shown literally", step: "otp", kind: "loginError",
                  message: "<img src=\"http://127.0.0.1:9/x.png\"><b>no</b>",
                  numberInvalid: false, otpInvalid: true, boxes: "123456", secs: 60 },
            ]
        }
        function test_refusals(data) {
            const s = data.step === "phone" ? make() : makeInCodeStep()
            if (data.step === "phone") {
                typeText("9876543210")
                keyClick(Qt.Key_Return)
                auth._codeRefused(data.message)
            } else if (data.kind === "otpError") {
                s.resendSecs = 0
                s.form.resendLink.forceActiveFocus()
                keyClick(Qt.Key_Space)
                compare(callNames(), ["sendOtp"])
                auth._codeRefused(data.message)
            } else {
                typeText("123456")
                keyClick(Qt.Key_Return)
                auth._loginRefused(data.message)
            }
            compare(s.step, data.step)
            compare(s.errorText, data.message)
            compare(s.numberInvalid, data.numberInvalid)
            compare(s.otpInvalid, data.otpInvalid)
            compare(s.otpValue(), data.boxes)
            compare(s.resendSecs, data.secs)
            verify(s.form.message.visible, "the refusal is shown")
            compare(s.form.message.text, data.message)
            compare(s.form.message.textFormat, Text.PlainText)
            if (data.kind === "loginError" && data.boxes === "")
                verify(s.boxes[0].field.activeFocus)
        }

        // A refused number stays marked after the agent goes back, and typing clears it.
        function test_changeNumberKeepsNumber() {
            const s = makeInCodeStep()
            typeText("12")
            s.backToPhone()
            compare(s.step, "phone")
            compare(s.phoneField.text, "9876543210")
            compare(s.otpValue(), "")
            compare(s.resendSecs, 0)
            verify(s.phoneField.activeFocus)
        }

        function test_resendRow_data() {
            return [
                { tag: "counting", secs: 52, link: "Resend in 00:52 secs", underline: false, prefix: true },
                { tag: "last second", secs: 1, link: "Resend in 00:01 secs", underline: false, prefix: true },
                { tag: "ready", secs: 0, link: "Resend OTP", underline: true, prefix: false },
            ]
        }
        function test_resendRow(data) {
            const s = makeInCodeStep()
            s.countdownHeld = true
            s.resendSecs = data.secs
            compare(s.form.resendLink.text, data.link)
            compare(s.form.resendLink.font.underline, data.underline)
            compare(s.form.resendLink.parent.children[0].visible, data.prefix)
        }

        // The countdown read at an injected time after the code step began.
        function test_countdown_data() {
            return [
                { tag: "start", after: 0, link: "Resend in 01:00 secs", prefix: true },
                { tag: "eight seconds", after: 8000, link: "Resend in 00:52 secs", prefix: true },
                { tag: "last second", after: 59500, link: "Resend in 00:01 secs", prefix: true },
                { tag: "done", after: 60000, link: "Resend OTP", prefix: false },
            ]
        }
        function test_countdown(data) {
            const s = makeInCodeStep()
            s.countdownHeld = true
            s.countdownTick(s.countdownSince + data.after)
            compare(s.form.resendLink.text, data.link)
            compare(s.form.resendLink.parent.children[0].visible, data.prefix)
            compare(s.form.resendLink.active, !data.prefix)
        }

        function test_preview_data() {
            return [
                { tag: "right code", code: "804917", invalid: false, dismissed: true },
                { tag: "wrong code", code: "111111", invalid: true, dismissed: false },
            ]
        }
        function test_preview(data) {
            const s = make({ "previewMode": true, "win": fakeWin })
            const dismissed = signalSpy.createObject(s, { "target": s, "signalName": "previewDismissRequested" })
            typeText("123456")
            keyClick(Qt.Key_Return)
            compare(s.step, "otp")
            compare(s.resendSecs, 60)
            typeText(data.code)
            keyClick(Qt.Key_Return)
            compare(s.otpInvalid, data.invalid)
            compare(s.busyNow, data.dismissed)
            if (data.dismissed) {
                compare(s.form.primaryBtn.text, "Verifying\u2026")
                dismissed.wait(Waits.ceiling)
                verify(!s.busyNow)
                compare(fakeWin.currentView, "dialer")
                verify(fakeWin.previewDismissed)
            }
            s.resendSecs = 0
            s.resendOtp()
            compare(s.resendSecs, 60)
            compare(auth.calls, [], "the preview never calls the sign-in service")
        }

        Component {
            id: signalSpy
            SignalSpy {}
        }
    }
}

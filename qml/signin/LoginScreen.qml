// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer
import "SignInLogic.js" as Logic

// The sign-in screen: a mobile number, then a six-digit code. The screen holds the flow's state
// and asks the sign-in service; the service stores the session and the shell closes the screen.
// Every appearance is a new screen, so nothing here outlives it.
Rectangle {
    id: root

    // The shell's window; only the sign-in preview writes to it. Null when hosted elsewhere.
    property var win: null
    // Walks the flow without the sign-in service ("--preview-login").
    property bool previewMode: Logic.hasArgument(Qt.application.arguments, "--preview-login")
    // The only code the preview accepts.
    readonly property string previewOtp: "804917"
    // The preview's verification display is running.
    property bool previewBusy: false
    // A request is in flight: progress shows and the actions are disabled.
    readonly property bool busyNow: root.previewMode ? root.previewBusy
        : (typeof auth !== "undefined" && auth ? auth.busy : false)
    // "phone" or "otp".
    property string step: "phone"
    // The country code; fixed.
    property string code: "+91"
    // The last refusal's text from the sign-in service.
    property string errorText: ""
    // A refusal that marks no field (a rate limit, a refused resend) is still shown in the step.
    property bool errorNotice: false
    // The number is marked invalid.
    property bool numberInvalid: false
    // The code is marked invalid.
    property bool otpInvalid: false
    // Seconds before a new code may be requested.
    property int resendSecs: 0
    // `resendSecs` as "mm:ss".
    readonly property string resendClock: Logic.clockText(root.resendSecs)
    // Holds the countdown where it is (review renders).
    property bool countdownHeld: false
    // The countdown's last start: read off the clock, so a stalled event loop cannot slow it.
    property int countdownFrom: 0
    property real countdownSince: 0
    property bool countdownTicking: false

    // The number field's digits and the code typed so far.
    readonly property string numberText: form.phoneField.text
    readonly property string otpText: form.boxes.map(b => b.text).join("")

    // The pitch panel's content.
    readonly property var features: [
        { "i": "keypad", "t": qsTranslate("LoginScreen", "Dial from anywhere"), "d": qsTranslate("LoginScreen", "Keypad, contacts, or straight from a campaign queue") },
        { "i": "mic", "t": qsTranslate("LoginScreen", "Live transcription"), "d": qsTranslate("LoginScreen", "Read the conversation as it happens, in your language") },
        { "i": "tag", "t": qsTranslate("LoginScreen", "Outcomes and data"), "d": qsTranslate("LoginScreen", "Tag the results and capture details while the call is fresh") },
        { "i": "shuffle", "t": qsTranslate("LoginScreen", "Transfer and conference"), "d": qsTranslate("LoginScreen", "Bring a colleague in, or hand the call over cleanly") },
        { "i": "bar-chart", "t": qsTranslate("LoginScreen", "Every call recorded"), "d": qsTranslate("LoginScreen", "History, recordings and transcripts, all searchable") }
    ]
    readonly property string brandHex: Theme.brand.toString()
    readonly property var featureLines: ["#0F0D16", "#14111D", "#1A1625", "#201B2F"]

    // Items other blocks and tests address.
    readonly property alias pitch: pitch
    readonly property alias form: form
    readonly property alias phoneField: form.phoneField
    readonly property var boxes: form.boxes

    // The preview asks its host to dismiss it (also written to `win`).
    signal previewDismissRequested()

    function fullPhone() { return root.code + root.phoneField.text }
    function maskedPhone() { return Logic.maskedPhone(root.code, root.phoneField.text) }
    function isExpired(m) { return Logic.isExpired(m) }
    function isRateLimit(m) { return Logic.isRateLimit(m) }
    function otpValue() { return root.boxes.map(b => b.text).join("") }
    function clearOtp() {
        for (const b of root.boxes)
            b.text = ""
    }

    function requestOtp() {
        if (!Logic.numberLongEnough(root.phoneField.text)) {
            root.numberInvalid = true
            return
        }
        root.numberInvalid = false
        root.errorText = ""
        root.errorNotice = false
        if (root.previewMode) {
            root.enterOtpStep()
            return
        }
        auth.sendOtp(root.fullPhone())
    }

    function enterOtpStep() {
        root.errorText = ""
        root.errorNotice = false
        root.numberInvalid = false
        root.otpInvalid = false
        root.step = "otp"
        root.restartCountdown()
        root.boxes[0].field.forceActiveFocus()
    }

    function submitOtp() {
        const value = root.otpValue()
        if (value.length < Logic.codeLength) {
            root.otpInvalid = true
            return
        }
        root.errorNotice = false
        if (root.previewMode) {
            root.errorText = ""
            if (value === root.previewOtp) {
                root.otpInvalid = false
                root.previewBusy = true
                previewVerifyTimer.start()
            } else {
                root.otpInvalid = true
            }
            return
        }
        root.otpInvalid = false
        root.errorText = ""
        auth.verifyOtp(root.fullPhone(), value)
    }

    function backToPhone() {
        root.step = "phone"
        root.errorText = ""
        root.errorNotice = false
        root.otpInvalid = false
        root.clearOtp()
        root.resendSecs = 0
        root.phoneField.forceActiveFocus()
    }

    // The resend link: a new code for the same number; the step and the last refusal stay.
    function resendOtp() {
        if (root.resendSecs > 0 || root.busyNow)
            return
        root.clearOtp()
        root.otpInvalid = false
        root.errorNotice = false
        root.restartCountdown()
        if (!root.previewMode)
            auth.sendOtp(root.fullPhone())
    }

    // Back to 60 seconds from now, even when it already reads 60.
    function restartCountdown() {
        root.resendSecs = Logic.resendSeconds
        root.countdownFrom = Logic.resendSeconds
        root.countdownSince = Date.now()
    }

    // One step of the countdown at `nowMs`.
    function countdownTick(nowMs) {
        const left = Logic.secsLeft(root.countdownFrom, root.countdownSince, nowMs)
        if (left === root.resendSecs)
            return
        root.countdownTicking = true
        root.resendSecs = left
        root.countdownTicking = false
    }

    function spreadOtp(from, raw) {
        const plan = Logic.spreadPlan(from, raw)
        for (const w of plan.writes)
            root.boxes[w.index].text = w.text
        if (plan.landed < 0)
            return
        root.boxes[plan.landed].field.forceActiveFocus()
        // A paste while a code is in flight never sends a second one.
        if (root.otpValue().length === Logic.codeLength && !root.busyNow)
            root.submitOtp()
    }

    color: Theme.panel
    anchors.fill: parent

    // A countdown set from outside (a refusal, a review state) starts from the moment it is set.
    onResendSecsChanged: {
        if (root.countdownTicking)
            return
        root.countdownFrom = root.resendSecs
        root.countdownSince = Date.now()
    }

    // The number field has the keyboard as soon as the screen shows, so typing starts at once;
    // the gate that hosts the screen gives it no focus of its own.
    Timer {
        running: true
        interval: 0
        onTriggered: root.phoneField.forceActiveFocus()
    }

    Connections {
        target: typeof auth !== "undefined" ? auth : null
        function onOtpSent() { root.enterOtpStep() }
        function onOtpError(message) {
            const s = Logic.afterOtpError(root.step, message)
            root.errorText = s.errorText
            root.numberInvalid = s.numberInvalid
            root.errorNotice = s.notice
        }
        function onLoginError(message) {
            const s = Logic.afterLoginError(message)
            root.errorText = s.errorText
            if (s.expired) {
                root.clearOtp()
                root.resendSecs = 0
                root.boxes[0].field.forceActiveFocus()
            }
            root.otpInvalid = true
        }
    }

    Timer {
        interval: 1000
        repeat: true
        running: root.resendSecs > 0 && !root.countdownHeld
        onTriggered: root.countdownTick(Date.now())
    }

    Timer {
        id: previewVerifyTimer
        interval: 3000
        onTriggered: {
            root.previewBusy = false
            if (root.win) {
                root.win.currentView = "dialer"
                root.win.previewDismissed = true
            }
            root.previewDismissRequested()
        }
    }

    // Declared first so the form is drawn above it where the two meet.
    SignInPitch {
        id: pitch
        screen: root
    }

    SignInForm {
        id: form
        screen: root
        pitch: pitch
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQml

// The sign-in service. Requests only log and raise `busy`; tests answer them with the "_"
// helpers, which settle `busy` before the signal as the real service does.
QtObject {
    id: root

    readonly property string contextName: "auth"
    // Every function call made on the fake: {"name", "args"}.
    property var calls: []

    property bool busy: false

    signal otpSent()
    signal otpError(string message)
    signal loggedIn()
    signal loginError(string message)
    signal sessionExpired()

    function _log(name, args) { root.calls = root.calls.concat([{ "name": name, "args": args }]) }

    function sendOtp(phone) { _log("sendOtp", [phone]); root.busy = true }
    function verifyOtp(phone, otp) { _log("verifyOtp", [phone, otp]); root.busy = true }

    // Answers to the request in flight.
    function _codeSent() { root.busy = false; root.otpSent() }
    function _codeRefused(message) { root.busy = false; root.otpError(message) }
    function _signedIn() { root.busy = false; root.loggedIn() }
    function _loginRefused(message) { root.busy = false; root.loginError(message) }
    // Back to a fresh service between tests.
    function _reset() { root.calls = []; root.busy = false }
}

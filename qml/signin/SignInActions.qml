// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer
import "SignInLogic.js" as Logic

// The sign-in form's actions: the primary button, the progress bar under it and the link back
// to the number step.
Column {
    id: actions

    // The sign-in screen (untyped: typing it `LoginScreen` makes a cycle): its step, busy state and flow functions.
    required property var screen
    // Width of the button, the bar and the link line.
    property real actionWidth: 454

    readonly property alias primaryBtn: primaryBtn
    readonly property alias loadingBar: loadingBar
    readonly property alias changeLink: changeLink
    readonly property var primaryState: Logic.primary(actions.screen.step, actions.screen.busyNow,
        actions.screen.numberText, actions.screen.otpText)
    readonly property var labels: ({
        "getOtp": qsTranslate("LoginScreen", "Get OTP"),
        "sending": qsTranslate("LoginScreen", "Sending OTP\u2026"),
        "verify": qsTranslate("LoginScreen", "Verify and Sign In"),
        "verifying": qsTranslate("LoginScreen", "Verifying\u2026")
    })

    spacing: 16

    // The bar sits 8 under the button instead of the column's 16.
    Item {
        width: actions.actionWidth
        height: primaryBtn.height + 8 + loadingBar.height

        SignInPrimaryButton {
            id: primaryBtn
            width: actions.actionWidth
            text: actions.labels[actions.primaryState.label]
            accessibleName: actions.primaryState.name === "getOtp" ? qsTranslate("LoginScreen", "Get OTP") : qsTranslate("LoginScreen", "Verify and sign in")
            enabled: actions.primaryState.enabled
            onClicked: actions.screen.step === "phone" ? actions.screen.requestOtp() : actions.screen.submitOtp()
        }

        LoadingBar {
            id: loadingBar
            width: actions.actionWidth
            y: primaryBtn.height + 8
            running: actions.screen.busyNow
            tint: Theme.authInk
        }
    }

    Item {
        visible: actions.screen.step === "otp"
        width: actions.actionWidth
        height: 24

        SignInLink {
            id: changeLink
            // The whole line is the click area, not only the words.
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            hitMargin: 6
            text: qsTranslate("LoginScreen", "Change mobile number")
            lineHeight: 24
            font.weight: Font.Medium
            font.underline: true
            color: Theme.authLink
            active: !actions.screen.busyNow
            onActivated: actions.screen.backToPhone()
        }
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer
import "SignInLogic.js" as Logic

// The foot of the sign-in field set: the inline message and, in the code step, the resend row.
Column {
    id: foot

    // The sign-in screen (untyped: typing it `LoginScreen` makes a cycle): its step, flags, texts and countdown.
    required property var screen

    readonly property alias message: message
    readonly property alias resendLink: resendLink
    readonly property var messageState: Logic.message(foot.screen.step, foot.screen.numberInvalid,
        foot.screen.otpInvalid, foot.screen.errorNotice, foot.screen.errorText,
        qsTranslate("LoginScreen", "Enter the valid mobile number"), qsTranslate("LoginScreen", "Enter the valid OTP"))
    readonly property var resendState: Logic.resendRow(foot.screen.resendSecs, foot.screen.busyNow)

    spacing: 8
    // From the state, not the children: a child of a hidden column reads as hidden itself.
    visible: foot.messageState.shown || foot.screen.step === "otp"

    Text {
        id: message
        visible: foot.messageState.shown
        width: parent.width
        text: foot.messageState.text
        // The service's words, whatever they hold, are shown as they stand.
        textFormat: Text.PlainText
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        lineHeightMode: Text.FixedHeight
        lineHeight: 16
        color: Theme.authErrorText
        font.family: Theme.fontUi
        font.pixelSize: 12
        font.letterSpacing: 0.12

        Accessible.role: Accessible.AlertMessage
        Accessible.name: message.text
    }

    Row {
        id: resendRow
        visible: foot.screen.step === "otp"
        width: parent.width
        spacing: 4

        ReadText {
            visible: foot.resendState.prefix
            text: qsTranslate("LoginScreen", "Didn't receive the OTP?")
            textFormat: Text.PlainText
            lineHeightMode: Text.FixedHeight
            lineHeight: 20
            color: Theme.authPlaceholder
            font.family: Theme.fontUi
            font.pixelSize: 14
        }
        SignInLink {
            id: resendLink
            text: foot.resendState.counting
                ? qsTranslate("LoginScreen", "Resend in %1 secs").arg(foot.screen.resendClock) : qsTranslate("LoginScreen", "Resend OTP")
            lineHeight: 20
            font.weight: Font.DemiBold
            font.underline: foot.resendState.underline
            color: Theme.authStrong
            active: foot.resendState.enabled
            onActivated: foot.screen.resendOtp()
        }
    }
}

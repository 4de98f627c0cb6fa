// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// The sign-in screen in each step: number typed, refused, rate-limited, sending; the code step
// counting, filled, refused, expired, a refused resend, verifying; at the minimum window, just
// under and at the width where the pitch panel appears, and wide.
Item {
    id: root

    property var shotWidths: [360, 1199, 1200, 1440]
    // The bar sweeps while a request is in flight.
    property var animatedStates: ["sending", "verifying"]

    implicitWidth: 1100
    implicitHeight: 720

    // The window's own colour, under the screen's translucent panel in the dark theme.
    Rectangle {
        anchors.fill: parent
        color: Theme.bg
    }

    LoginScreen {
        id: screen
        previewMode: false
        // Frozen so a settled state does not repaint every second.
        countdownHeld: true
    }

    states: [
        State {
            name: "number"
            PropertyChanges { target: screen.phoneField; text: "9876543210" }
        },
        State {
            name: "number-invalid"
            PropertyChanges { target: screen.phoneField; text: "98765" }
            PropertyChanges { target: screen; numberInvalid: true }
        },
        State {
            name: "number-refused"
            PropertyChanges { target: screen.phoneField; text: "9876543210" }
            PropertyChanges {
                target: screen; numberInvalid: true
                errorText: "This number is not registered with any account. Ask your admin to add it, then try again: <b>no markup</b> renders here."
            }
        },
        State {
            name: "rate-limited"
            PropertyChanges { target: screen.phoneField; text: "9876543210" }
            PropertyChanges {
                target: screen; errorNotice: true
                errorText: "Too many OTP requests. Please wait a few minutes before trying again."
            }
        },
        State {
            name: "sending"
            PropertyChanges { target: screen.phoneField; text: "9876543210" }
            PropertyChanges { target: auth; busy: true }
        },
        State {
            name: "code"
            PropertyChanges { target: screen.phoneField; text: "9876543210" }
            PropertyChanges { target: screen; step: "otp"; resendSecs: 52 }
        },
        State {
            name: "code-filled"
            extend: "code"
            PropertyChanges { target: screen.boxes[0]; text: "8" }
            PropertyChanges { target: screen.boxes[1]; text: "0" }
            PropertyChanges { target: screen.boxes[2]; text: "4" }
            PropertyChanges { target: screen.boxes[3]; text: "9" }
            PropertyChanges { target: screen.boxes[4]; text: "1" }
            PropertyChanges { target: screen.boxes[5]; text: "7" }
        },
        State {
            name: "code-refused"
            extend: "code-filled"
            PropertyChanges { target: screen; otpInvalid: true; errorText: "Invalid OTP. Please check the code and try again." }
        },
        State {
            name: "code-expired"
            extend: "code"
            PropertyChanges { target: screen; otpInvalid: true; resendSecs: 0; errorText: "OTP has expired. Request a new one." }
        },
        State {
            name: "resend-refused"
            extend: "code"
            PropertyChanges {
                target: screen; numberInvalid: true; errorNotice: true
                errorText: "CAP challenge failed: Connection refused"
            }
        },
        State {
            name: "verifying"
            extend: "code-filled"
            PropertyChanges { target: auth; busy: true }
        }
    ]
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer
import QtQuick.Controls.Basic

// The sign-in form column: wordmark, heading, the field of the current step, the feedback
// under it and the actions. It holds no state: everything is the screen's.
Column {
    id: form

    // The sign-in screen (untyped: typing it `LoginScreen` makes a cycle): its state, its flow functions and the pitch panel beside the form.
    required property var screen
    // The pitch panel, to stay clear of it.
    required property SignInPitch pitch

    // The number field and the six code boxes, in order.
    readonly property alias phoneField: phoneField
    readonly property var boxes: [otp0, otp1, otp2, otp3, otp4, otp5]
    readonly property alias message: foot.message
    readonly property alias resendLink: foot.resendLink
    readonly property alias primaryBtn: actions.primaryBtn
    readonly property alias changeLink: actions.changeLink
    readonly property alias loadingBar: actions.loadingBar
    readonly property alias heading: heading
    // Drawing offset of the entrance; the anchors never move.
    property real formShift: Theme.reducedMotion ? 0 : 10
    // Never wider than the window allows, so the column fits the narrowest window.
    readonly property real columnWidth: Math.min(460, form.screen.width - 48)
    // Width of the button and the code row: 6 short of the column, as designed.
    readonly property real actionWidth: form.columnWidth - 6

    width: form.columnWidth
    spacing: 64
    anchors.left: parent.left
    anchors.leftMargin: form.pitch.visible ? Math.max(100, (form.pitch.x - form.columnWidth) / 2)
                                           : Math.max(24, (form.screen.width - form.columnWidth) / 2)
    anchors.top: parent.top
    anchors.topMargin: Math.max(56, (form.screen.height - form.implicitHeight) / 2)
    opacity: Theme.reducedMotion ? 1 : 0
    transform: Translate { y: form.formShift }

    Component.onCompleted: if (!Theme.reducedMotion) formEntrance.start()

    ParallelAnimation {
        id: formEntrance
        NumberAnimation {
            target: form; property: "opacity"; to: 1; duration: 260
            easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeCurve
        }
        NumberAnimation {
            target: form; property: "formShift"; from: 10; to: 0; duration: 260
            easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeCurve
        }
    }

    Row {
        spacing: 7
        Image {
            anchors.verticalCenter: parent.verticalCenter
            width: 22
            height: 22
            sourceSize.width: 26
            sourceSize.height: 26
            fillMode: Image.PreserveAspectFit
            smooth: true
            source: "qrc:/qt/qml/OrvixDialer/assets/logo.svg"
        }
        ReadText {
            anchors.verticalCenter: parent.verticalCenter
            text: Branding.wordmarkPrefix + Branding.wordmarkAccent
            textFormat: Text.PlainText
            color: Theme.authInk
            font.family: Theme.fontUi
            font.pixelSize: 19
            font.bold: true
            font.letterSpacing: -0.6
        }
    }

    Column {
        width: parent.width
        spacing: 40

        ReadText {
            id: heading
            width: parent.width
            text: form.screen.step === "phone" ? qsTranslate("LoginScreen", "Sign In") : qsTranslate("LoginScreen", "Verify mobile number")
            textFormat: Text.PlainText
            // Wraps rather than run past a narrow window.
            wrapMode: Text.WordWrap
            color: Theme.authInk
            font.family: Theme.fontUi
            font.pixelSize: 40
            font.weight: Font.Medium
            font.letterSpacing: -2
        }

        Column {
            width: parent.width
            spacing: 20

            Column {
                width: parent.width
                spacing: 8

                ReadText {
                    width: parent.width
                    lineHeightMode: Text.FixedHeight
                    lineHeight: 22
                    text: form.screen.step === "phone" ? qsTranslate("LoginScreen", "Mobile Number")
                        : qsTranslate("LoginScreen", "Enter the code sent to %1").arg(form.screen.maskedPhone())
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.authLabel
                    font.family: Theme.fontUi
                    font.pixelSize: 16
                    font.weight: Font.Medium
                    font.letterSpacing: -0.16
                }

                Row {
                    visible: form.screen.step === "phone"
                    width: parent.width
                    spacing: 8

                    Rectangle {
                        objectName: "countryChip"
                        width: 72
                        height: 56
                        radius: 8
                        color: Theme.authField
                        border.width: 1
                        border.color: Theme.authFieldLine
                        // A fixed display, not a control: read out as the code it shows.
                        Accessible.role: Accessible.StaticText
                        Accessible.name: qsTranslate("LoginScreen", "Country code %1").arg(form.screen.code)
                        Row {
                            id: codeRow
                            anchors.centerIn: parent
                            spacing: 10
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: "+ " + form.screen.code.replace("+", "")
                                textFormat: Text.PlainText
                                color: Theme.authInk
                                font.family: Theme.fontUi
                                font.pixelSize: 14
                                font.weight: Font.Medium
                                font.letterSpacing: -0.14
                            }
                            Icon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: "chevron-down"
                                size: 16
                                color: Theme.authInk
                            }
                        }
                    }

                    Rectangle {
                        id: numberBox
                        width: parent.width - 72 - parent.spacing
                        height: 56
                        radius: 8
                        color: Theme.authField
                        border.width: 1
                        border.color: form.screen.numberInvalid ? Theme.authErrorLine
                            : phoneField.activeFocus ? Theme.authInk : Theme.authFieldLine
                        Behavior on border.color {
                            enabled: !Theme.reducedMotion
                            ColorAnimation { duration: Theme.durFast }
                        }

                        TextField {
                            id: phoneField
                            anchors.fill: parent
                            anchors.leftMargin: 10
                            anchors.rightMargin: 10
                            background: null
                            verticalAlignment: TextInput.AlignVCenter
                            placeholderText: qsTranslate("LoginScreen", "Enter your mobile number")
                            placeholderTextColor: Theme.authPlaceholder
                            color: Theme.authInk
                            font.family: Theme.fontUi
                            font.pixelSize: 14
                            font.letterSpacing: 0.04
                            validator: RegularExpressionValidator { regularExpression: /[0-9]{0,15}/ }
                            inputMethodHints: Qt.ImhDigitsOnly
                            selectByMouse: true
                            focus: form.screen.step === "phone"

                            Accessible.role: Accessible.EditableText
                            Accessible.name: qsTranslate("LoginScreen", "Mobile number")
                            Accessible.description: qsTranslate("LoginScreen", "Your registered mobile number, without the country code")

                            onTextChanged: form.screen.numberInvalid = false
                            Keys.onPressed: (event) => {
                                if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                                    event.accepted = true
                                    // One request at a time: a second press would text a second code.
                                    if (!form.screen.busyNow)
                                        form.screen.requestOtp()
                                }
                            }
                        }
                    }
                }

                Row {
                    visible: form.screen.step === "otp"
                    width: form.actionWidth

                    OtpCell { id: otp0; screen: form.screen; width: parent.width / 6; index: 0; first: true; nextField: otp1 }
                    OtpCell { id: otp1; screen: form.screen; width: parent.width / 6; index: 1; nextField: otp2; prevField: otp0 }
                    OtpCell { id: otp2; screen: form.screen; width: parent.width / 6; index: 2; nextField: otp3; prevField: otp1 }
                    OtpCell { id: otp3; screen: form.screen; width: parent.width / 6; index: 3; nextField: otp4; prevField: otp2 }
                    OtpCell { id: otp4; screen: form.screen; width: parent.width / 6; index: 4; nextField: otp5; prevField: otp3 }
                    OtpCell { id: otp5; screen: form.screen; width: parent.width / 6; index: 5; last: true; prevField: otp4 }
                }

                SignInFieldFoot {
                    id: foot
                    screen: form.screen
                    width: parent.width
                }
            }

            SignInActions {
                id: actions
                screen: form.screen
                width: parent.width
                actionWidth: form.actionWidth
            }
        }
    }
}

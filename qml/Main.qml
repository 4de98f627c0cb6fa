// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A plain window until the application shell lands: it signs an agent in and out.
ApplicationWindow {
    id: root

    // Set once a code has been sent for the number in the field.
    property bool codeSent: false
    // The last sign-in error, shown under the form.
    property string errorText: ""

    width: 1100
    height: 720
    visible: true
    title: qsTr("Orvix Dialer")

    Connections {
        target: auth
        function onOtpSent() { root.codeSent = true; root.errorText = "" }
        function onOtpError(message) { root.errorText = message }
        function onLoginError(message) { root.errorText = message }
    }

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 12
        width: 320

        Label {
            text: qsTr("Orvix Dialer")
            font.pixelSize: 28
            Layout.alignment: Qt.AlignHCenter
        }

        Label {
            visible: app.loggedIn
            text: qsTr("Signed in as %1").arg(app.userName || app.phone)
            textFormat: Text.PlainText
            Layout.alignment: Qt.AlignHCenter
        }
        Button {
            visible: app.loggedIn
            text: qsTr("Sign out")
            Layout.fillWidth: true
            onClicked: { root.codeSent = false; app.signOut() }
        }

        TextField {
            id: phoneField
            visible: !app.loggedIn
            placeholderText: qsTr("Mobile number with country code")
            inputMethodHints: Qt.ImhDialableCharactersOnly
            enabled: !auth.busy
            Layout.fillWidth: true
        }
        TextField {
            id: codeField
            visible: !app.loggedIn && root.codeSent
            placeholderText: qsTr("One-time code")
            inputMethodHints: Qt.ImhDigitsOnly
            enabled: !auth.busy
            Layout.fillWidth: true
        }
        Button {
            visible: !app.loggedIn
            enabled: !auth.busy && phoneField.text.length > 0
            text: root.codeSent ? qsTr("Sign in") : qsTr("Send code")
            Layout.fillWidth: true
            onClicked: {
                root.errorText = ""
                const phone = app.normalizePhone(phoneField.text)
                if (root.codeSent)
                    auth.verifyOtp(phone, codeField.text)
                else
                    auth.sendOtp(phone)
            }
        }
        Label {
            visible: root.errorText.length > 0
            text: root.errorText
            textFormat: Text.PlainText
            color: "#B91C1C"
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer
import QtQuick.Controls.Basic

// One box of the one-time code. The six sit flush in a row and only the outer ends are
// rounded, so they read as one control. A box holds up to six digits for a moment so that a
// pasted code can be spread over the row by the screen.
Item {
    id: cell

    // The sign-in screen (untyped: typing it `LoginScreen` makes a cycle): its `otpInvalid`, `busyNow`, `submitOtp()` and `spreadOtp()`.
    required property var screen
    // The box's text (zero or one digit at rest).
    property alias text: cellField.text
    // The inner field: the item that takes keyboard focus.
    readonly property alias field: cellField
    // Box that takes focus after a digit is typed here.
    property OtpCell nextField: null
    // Box that Backspace in an empty box empties and moves to.
    property OtpCell prevField: null
    // Leftmost box: its left corners are rounded.
    property bool first: false
    // Rightmost box: its right corners are rounded.
    property bool last: false
    // Place in the row, 0 to 5.
    property int index: 0

    readonly property int cornerRadius: 8
    readonly property color lineColor: cell.screen.otpInvalid ? Theme.authErrorLine
        : cellField.activeFocus ? Theme.authInk : Theme.authFieldLine

    implicitHeight: 56

    // Rounded only at the outer ends: a rounded box clipped so its inner corners fall outside,
    // and the clipped side's border drawn as a plain line (no per-corner radii on this Qt).
    Item {
        id: frame
        anchors.fill: parent
        clip: true

        Rectangle {
            x: cell.first ? 0 : -cell.cornerRadius
            width: parent.width + (cell.first ? 0 : cell.cornerRadius) + (cell.last ? 0 : cell.cornerRadius)
            height: parent.height
            radius: cell.first || cell.last ? cell.cornerRadius : 0
            color: Theme.authField
            border.width: 1
            border.color: cell.lineColor
            Behavior on border.color {
                enabled: !Theme.reducedMotion
                ColorAnimation { duration: Theme.durFast }
            }
        }
        Rectangle {
            visible: !cell.first
            width: 1
            height: parent.height
            color: cell.lineColor
            Behavior on color {
                enabled: !Theme.reducedMotion
                ColorAnimation { duration: Theme.durFast }
            }
        }
        Rectangle {
            visible: !cell.last
            x: parent.width - 1
            width: 1
            height: parent.height
            color: cell.lineColor
            Behavior on color {
                enabled: !Theme.reducedMotion
                ColorAnimation { duration: Theme.durFast }
            }
        }
    }

    TextField {
        id: cellField
        anchors.fill: parent
        background: null
        padding: 0
        horizontalAlignment: TextInput.AlignHCenter
        verticalAlignment: TextInput.AlignVCenter
        font.family: Theme.fontUi
        font.pixelSize: 14
        font.weight: cellField.length > 0 ? Font.Medium : Font.Normal
        color: Theme.authInk
        maximumLength: 6
        validator: RegularExpressionValidator { regularExpression: /[0-9]{0,6}/ }
        inputMethodHints: Qt.ImhDigitsOnly
        selectByMouse: false
        // Nothing typed or pasted while a code is being checked or sent: no attempt is spent
        // twice.
        readOnly: cell.screen.busyNow

        Accessible.role: Accessible.EditableText
        Accessible.name: qsTranslate("LoginScreen", "Verification code, digit %1 of 6").arg(cell.index + 1)

        onTextChanged: {
            cell.screen.otpInvalid = false
            if (cellField.length > 1)
                cell.screen.spreadOtp(cell.index, cellField.text)
            else if (cellField.length === 1 && cell.nextField)
                cell.nextField.field.forceActiveFocus()
        }
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Backspace) {
                // In an empty box Backspace takes the digit before it, as one line of text would:
                // six presses empty six boxes, so a retyped code never keeps stale digits.
                if (cellField.length === 0 && cell.prevField) {
                    event.accepted = true
                    if (!cellField.readOnly)
                        cell.prevField.text = ""
                    cell.prevField.field.forceActiveFocus()
                } else {
                    event.accepted = false
                }
            } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                event.accepted = true
                if (!cell.screen.busyNow)
                    cell.screen.submitOtp()
            }
        }
    }
}

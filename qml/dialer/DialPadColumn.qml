// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Layouts
import OrvixDialer
import "DialPadLogic.js" as DialPadLogic
import "../kit/PhoneFormat.js" as PhoneFormat

// The dial-pad column of the dialer screen: number entry, keypad, Call button, action bar, pre-call brief.
Item {
    id: root

    // The dialer screen whose state this block reads and writes.
    property Item screen: null
    // The same screen untyped, for reading its own members.
    readonly property var _s: root.screen

    // The number field (value, setValue, removeOne, forceActiveFocus) and the Call button.
    readonly property Item numberField: entry.field
    readonly property Item callBtn: callButton

    readonly property bool stacked: root.screen ? root._s.stacked : false
    // Live as the page is now, except that turning off waits while the pointer rests on the
    // button (a press then places no call: placeCall checks the calling number itself).
    readonly property bool callEnabled: root.screen !== null && callHold.shown
    readonly property bool _callLive: root.screen !== null
        && DialPadLogic.callEnabled(root._s.number, root._s.tokenId, root._tokenUnsure)
    // The chosen calling number is not among those the service offers: a first load waits for
    // the list, numbers taken away leave none to call from. A reload keeps the list in hand.
    readonly property bool _tokenUnsure: typeof dialer !== "undefined" && dialer !== null // qmllint disable
        && !(dialer.tokens || []).some(t => t.id === root._s.tokenId) // qmllint disable

    implicitWidth: col.implicitWidth
    implicitHeight: col.implicitHeight

    PointerRest {
        id: callRest
        area: callButton
        margin: 12
    }
    PointerHold {
        id: callHold
        rest: callRest
        value: root._callLive
        // Turning on shows at once; only turning off waits.
        growsAtOnce: true
    }

    // The brief is asked for once the number has rested, not on every key.
    Timer {
        id: briefDebounce
        objectName: "briefDebounce"
        interval: 600
        onTriggered: {
            if (root.screen && typeof dialer !== "undefined" && dialer) // qmllint disable
                dialer.requestBrief(root._s.number) // qmllint disable
        }
    }

    ColumnLayout {
        id: col
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        spacing: root.stacked ? 10 : 14

        Item {
            Layout.preferredHeight: root.stacked ? 0 : 4
        }

        NumberEntry {
            id: entry
            screen: root.screen
            callEnabled: root.callEnabled
            Layout.fillWidth: true
            Layout.maximumWidth: 560
            Layout.minimumWidth: 0
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredHeight: implicitHeight
            Connections {
                target: entry.field
                function onEdited() { briefDebounce.restart() }
            }
        }

        // What no phone number can be is refused before anything is sent; this says why. Too
        // few digits, or none, is said only once the number is whole (written by code, or tried
        // with Call): every number is short while it is typed. Its line is always kept, so the
        // keys and the Call button never move under a tapping pointer.
        Text {
            objectName: "numberRefusal"
            readonly property string typed: root.screen ? root._s.number : ""
            readonly property var fault: app.numberFault(typed)
            readonly property var words: DialRule.refusalWords(fault)
            readonly property bool shown: DialRule.saidNow(fault, typed, entry.field.checked)
            opacity: shown ? 1 : 0
            text: words.line
            textFormat: Text.PlainText
            color: Theme.red
            font.family: Theme.fontUi
            font.pixelSize: 12
            elide: Text.ElideRight
            maximumLineCount: 1
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
            Layout.maximumWidth: 560
            Layout.alignment: Qt.AlignHCenter
            Accessible.role: Accessible.AlertMessage
            Accessible.name: words.spoken
            Accessible.ignored: !shown
        }

        Keypad {
            id: keypad
            Layout.fillWidth: true
            Layout.maximumWidth: 560
            Layout.minimumWidth: 0
            Layout.alignment: Qt.AlignHCenter
            hasValue: root.screen !== null && root._s.number !== ""
            onPress: (digit) => {
                entry.field.insertAtCursor(digit)
                entry.field.forceActiveFocus()
            }
        }

        CallButton {
            id: callButton
            Layout.fillWidth: true
            Layout.maximumWidth: 300
            Layout.minimumWidth: 0
            Layout.preferredHeight: 56
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 4
            enabled: root.callEnabled
            // The agent's press: the button as it is now, then the call if there is one.
            onClicked: {
                callHold.take()
                if (root.screen)
                    root._s.placeCall()
            }
        }

        // A call the backend could not create leaves the call screen after a moment; the reason
        // stays here until the next call. A call that ran and ended has an end reason instead.
        Text {
            objectName: "createCallError"
            readonly property string reason: call.state === "idle" && call.endReason === ""
                                             ? call.errorMessage : ""
            // The backend's reason may quote the number called: masked like every number.
            visible: reason !== ""
            text: qsTr("Couldn't start the call (%1). Try again.")
                      .arg(PhoneFormat.masked(reason, dialerPerms))
            textFormat: Text.PlainText
            color: Theme.red
            font.family: Theme.fontUi
            font.pixelSize: 12
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
            Layout.maximumWidth: 560
            Layout.alignment: Qt.AlignHCenter
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
            Accessible.ignored: !visible
        }

        ActionBar {
            Layout.fillWidth: true
            Layout.maximumWidth: 560
            Layout.minimumWidth: 0
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 2
            stacked: root.stacked
            tiny: root.screen !== null && root._s.mode === 3
            onKeypadWanted: keypad.focusFirstKey()
        }

        PreCallBrief {
            id: brief
            objectName: "padBrief"
            phone: root.screen ? root._s.number : ""
            Layout.fillWidth: true
            Layout.maximumWidth: 560
            Layout.minimumWidth: 0
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 4
        }

        CopilotCard {
            objectName: "copilotCard"
            screen: root.screen
            Layout.fillWidth: true
            Layout.maximumWidth: 560
            Layout.minimumWidth: 0
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 6
        }
    }
}

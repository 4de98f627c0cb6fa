// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// The dial-pad column: empty, typed, zeros no number starts with, two numbers run together, fewer
// digits than any number and no digit at all (handed over, or tried with Call), a masked number
// written by a call-back, the brief loading, filled and with promises, the Call button disabled,
// enabled and hovered, a call the backend could not create, the keyboard in the number field (its
// ring round the box) and on the action bar's Keypad; at the widths the column gets in the tiny,
// compact, medium and wide layouts.
Item {
    id: page

    property var shotWidths: [300, 396, 440, 540]
    // The pre-call brief's loading bar runs while it loads.
    property var animatedStates: ["brief-loading"]

    // A number written by code, as a dial request or the load does.
    property string prefill: ""
    property bool maskAgent: false
    property bool hoverCall: false
    property bool keyOnAction: false
    property bool keyInField: false

    readonly property var briefCalls: [
        { "at": new Date(Date.now() - 2 * 3600000).toISOString(), "disposition": "callback", "note": "",
          "summary": "Asked about the annual plan and wants a callback after talking to her manager. Call +91 98765 43210 first.\n\nFollow-ups:\n- old list" },
        { "at": new Date(Date.now() - 50 * 3600000).toISOString(), "summary": "", "note": "" },
    ]

    function apply() {
        dialerPerms.masked = page.maskAgent
        column.numberField.setValue(page.prefill)
        // A fresh sweep in every state, as when the button becomes live.
        column.visible = false
        column.visible = true
        if (page.keyOnAction)
            page.find(column, "action_keypad").forceActiveFocus(Qt.TabFocusReason)
        else if (page.keyInField)
            column.numberField.forceActiveFocus(Qt.TabFocusReason)
    }
    onPrefillChanged: apply()
    onMaskAgentChanged: apply()
    onKeyOnActionChanged: apply()
    onKeyInFieldChanged: apply()
    onStateChanged: apply()

    implicitWidth: 540
    implicitHeight: column.implicitHeight + 24

    Rectangle {
        anchors.fill: parent
        color: Theme.bg
    }

    Item {
        id: screen
        property string number: ""
        property string tokenId: "tok-1"
        property string agentMode: "manual"
        property string agentId: ""
        property string agentName: "All Agents"
        readonly property int mode: page.width >= 540 ? 0 : (page.width >= 440 ? 1 : (page.width >= 396 ? 2 : 3))
        readonly property bool stacked: mode >= 2
        function numberEdited() {}
        function placeCall() {}
        function delChar() {
            column.numberField.removeOne()
            column.numberField.forceActiveFocus()
        }
    }

    DialPadColumn {
        id: column
        x: 12
        y: 12
        width: page.width - 24
        screen: screen
    }

    function find(item, name) {
        if (item.objectName === name)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const f = page.find(item.children[i], name)
            if (f)
                return f
        }
        return null
    }
    // Lays the column out now, so the page's height is the new width's before it is grabbed.
    function polishAll(item) {
        for (let i = 0; i < item.children.length; ++i)
            page.polishAll(item.children[i])
        item.ensurePolished()
    }
    onWidthChanged: page.polishAll(column)

    Component.onCompleted: {
        // The Copilot card has a page of its own and animates there.
        page.find(column, "copilotCard").visible = false
        // The service offers the chosen calling number: Call is live where a number is typed.
        dialer.tokens = [{ "id": "tok-1", "name": "+91 80471 12233" }]
    }

    Binding { target: column.callBtn; property: "hoverPreview"; value: page.hoverCall }

    states: [
        State {
            name: "typed"
            PropertyChanges { target: page; prefill: "98765432" }
        },
        State {
            name: "zeros-refused"
            PropertyChanges { target: page; prefill: "0009812345678" }
        },
        State {
            name: "too-long"
            PropertyChanges { target: page; prefill: "98765432109876543" }
        },
        State {
            name: "too-short"
            PropertyChanges { target: page; prefill: "+123456" }
        },
        State {
            name: "no-number"
            PropertyChanges { target: page; prefill: "+" }
        },
        State {
            name: "masked-prefilled"
            PropertyChanges { target: page; prefill: "+919876543210"; maskAgent: true }
        },
        State {
            name: "brief-loading"
            PropertyChanges { target: page; prefill: "9876543210" }
            PropertyChanges { target: dialer; brief: ({ "phone": "9876543210", "loading": true, "calls": [] }) }
        },
        State {
            name: "brief-filled"
            PropertyChanges { target: page; prefill: "9876543210" }
            PropertyChanges {
                target: dialer
                dispositions: [{ "key": "callback", "label": "Callback later" }]
                brief: ({ "phone": "9876543210", "loading": false, "calls": page.briefCalls })
            }
        },
        State {
            name: "brief-promises"
            extend: "brief-filled"
            PropertyChanges {
                target: dialer
                followUps: [
                    { "phone": "+91 98765 43210", "text": "Send the revised quote <b>today</b>", "due_at": new Date(Date.now() - 3600000).toISOString() },
                    { "phone": "9876543210", "text": "Confirm the demo slot", "due_at": null },
                ]
            }
        },
        State {
            name: "brief-unread"
            PropertyChanges { target: page; prefill: "9876543210" }
            PropertyChanges {
                target: dialer
                dispositions: [{ "key": "callback", "label": "Callback later" }]
                brief: ({ "phone": "9876543210", "loading": false, "calls": page.briefCalls.slice(0, 1), "unread": 2 })
            }
        },
        State {
            name: "call-no-token"
            PropertyChanges { target: page; prefill: "9876543210" }
            PropertyChanges { target: screen; tokenId: "" }
        },
        State {
            name: "field-keyboard"
            PropertyChanges { target: page; prefill: "98765432"; keyInField: true }
        },
        State {
            name: "action-keyboard"
            PropertyChanges { target: page; keyOnAction: true }
        },
        State {
            name: "call-hover"
            PropertyChanges { target: page; prefill: "9876543210"; hoverCall: true }
        },
        State {
            name: "call-not-created"
            PropertyChanges { target: page; prefill: "9876543210" }
            PropertyChanges { target: call; errorMessage: "Connection closed" }
        }
    ]
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// The disposition picker: nothing chosen (with a catalogue default), call assist's suggestion,
// a disposition with sub-dispositions and one chosen, a pale accent chosen, a note typed, an
// empty catalogue, and the call owner's catalogue that could not be read (the saved list shown;
// the standard one, Try again focused and on its way).
Item {
    id: page

    property var shotWidths: [300, 560]

    readonly property var catalogue: [
        { "key": "interested", "label": "Interested", "color": "#22c55e", "icon": "check", "isDefault": false,
          "children": [{ "key": "demo", "label": "Wants a demo" }, { "key": "pricing", "label": "Asked for pricing" },
                       { "key": "trial", "label": "Starting a free trial next week" }] },
        { "key": "not_interested", "label": "Not interested", "color": "#ef4444", "icon": "x", "isDefault": false, "children": [] },
        { "key": "callback", "label": "Callback later", "color": "#f59e0b", "icon": "clock", "isDefault": false, "children": [] },
        { "key": "no_answer", "label": "No answer", "color": "#94a3b8", "icon": "phone-off", "isDefault": true, "children": [] },
        { "key": "wrong_number", "label": "Wrong number", "color": "", "icon": "", "isDefault": false, "children": [] },
        { "key": "follow_up", "label": "Needs follow-up with the regional sales manager", "color": "#a78bfa",
          "icon": "arrow-up-right", "isDefault": false, "children": [] },
        { "key": "transferred", "label": "Transferred", "color": "#60a5fa", "icon": "shuffle", "isDefault": false, "children": [] },
        { "key": "do_not_call", "label": "Do not call", "color": "#ef4444", "icon": "phone-off", "isDefault": false, "children": [] },
    ]

    function find(item, name) {
        if (item.objectName === name)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const f = find(item.children[i], name)
            if (f)
                return f
        }
        return null
    }

    implicitWidth: 560
    implicitHeight: picker.implicitHeight + 40

    Rectangle {
        anchors.fill: parent
        color: Theme.bg
    }

    DispositionPicker {
        id: picker
        x: 20
        y: 20
        width: page.width - 40
    }

    Component.onCompleted: {
        call.state = "completed"
        call.outcomes = page.catalogue
    }

    states: [
        State {
            name: "suggested"
            PropertyChanges { target: call.assist; dispositionSuggestion: "callback" }
        },
        State {
            name: "chosen-with-subs"
            PropertyChanges { target: call; disposition: "interested"; dispositionSub: "pricing" }
            PropertyChanges { target: call.assist; dispositionSuggestion: "callback" }
        },
        State {
            name: "pale-chosen"
            PropertyChanges { target: call; disposition: "transferred" }
        },
        State {
            name: "note-typed"
            PropertyChanges { target: call; disposition: "callback" }
            StateChangeScript {
                script: {
                    const n = page.find(picker, "noteField")
                    n.forceActiveFocus()
                    n.text = "Call back after 6 pm, <b>asks</b> for the manager"
                }
            }
        },
        State {
            name: "outcomes-unread"
            PropertyChanges { target: call; outcomesLeftOut: 2 }
        },
        State {
            name: "empty-catalogue"
            PropertyChanges { target: call; outcomes: [] }
        },
        State {
            name: "unread-saved"
            PropertyChanges { target: call; outcomesUnread: true; outcomesSource: "saved" }
        },
        State {
            name: "unread-standard-retrying"
            PropertyChanges { target: call; outcomesUnread: true; outcomesSource: "standard"; outcomesRetrying: true }
            StateChangeScript { script: page.find(picker, "outcomesRetry").forceActiveFocus(Qt.TabFocusReason) }
        }
    ]
}

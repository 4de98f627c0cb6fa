// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// The pre-call brief card: a last call with its summary, a note only, promises only, a full
// brief with earlier calls and promises, the same for an agent who may not see numbers, and a
// brief that could not be read (alone, after Try again, and with a promise).
Item {
    id: page

    property var shotWidths: [300, 540]

    readonly property string hours2: new Date(Date.now() - 2 * 3600000).toISOString()
    readonly property string days3: new Date(Date.now() - 72 * 3600000).toISOString()
    readonly property string overdue: new Date(Date.now() - 3600000).toISOString()

    implicitWidth: 540
    implicitHeight: Math.max(card.visible ? card.implicitHeight : 0, empty.implicitHeight) + 24

    Rectangle {
        anchors.fill: parent
        color: Theme.bg
    }

    Text {
        id: empty
        x: 12
        y: 12
        visible: !card.visible
        text: "(hidden: nothing to say about this number)"
        color: Theme.textFaint
        font.family: Theme.fontUi
        font.pixelSize: 11
    }

    PreCallBrief {
        id: card
        x: 12
        y: 12
        width: page.width - 24
        phone: "+91 98765 43210"
    }

    Component.onCompleted: dialer.dispositions = [{ "key": "callback", "label": "Callback later" },
                                                   { "key": "interested", "label": "Interested" }]

    states: [
        State {
            name: "last-call"
            PropertyChanges {
                target: dialer
                brief: ({ "phone": "9876543210", "loading": false, "calls": [
                    { "at": page.hours2, "disposition": "interested", "summary":
                      "Wants the annual plan for a team of twelve; asked whether onboarding is included and when the invoice would go out. Her manager signs off on Fridays, so the decision should come next week.\n\nFollow-ups:\n- stale line" }] })
            }
        },
        State {
            name: "note-only"
            PropertyChanges {
                target: dialer
                brief: ({ "phone": "9876543210", "loading": false, "calls": [
                    { "at": page.days3, "disposition": "no_such_key", "summary": "", "note": "Prefers mornings; <i>speaks Hindi</i>" }] })
            }
        },
        State {
            name: "promises-only"
            PropertyChanges { target: dialer; brief: ({ "phone": "9876543210", "loading": false, "calls": [] }) }
            PropertyChanges {
                target: dialer
                followUps: [{ "phone": "09876543210", "text": "Send the revised quote", "due_at": page.overdue },
                            { "phone": "9876543210", "text": "Confirm the demo slot", "due_at": null }]
            }
        },
        State {
            name: "full"
            PropertyChanges {
                target: dialer
                brief: ({ "phone": "9876543210", "loading": false, "calls": [
                    { "at": page.hours2, "disposition": "callback", "summary": "Busy in a meeting; call back at 98765 43210 after 5 pm." },
                    { "at": page.days3, "summary": "" }, { "at": page.days3, "summary": "" }] })
                followUps: [{ "phone": "+919876543210", "text": "Call back after 5 pm on 9876543210", "due_at": page.overdue }]
            }
        },
        State {
            name: "full-masked"
            extend: "full"
            PropertyChanges { target: dialerPerms; masked: true }
        },
        State {
            name: "not-read"
            PropertyChanges { target: dialer; briefFailed: true; brief: ({ "phone": "9876543210", "loading": false, "calls": [] }) }
        },
        State {
            name: "not-read-retrying"
            extend: "not-read"
            PropertyChanges { target: dialer; briefRetrying: true }
        },
        State {
            name: "not-read-promise"
            extend: "not-read"
            PropertyChanges {
                target: dialer
                followUps: [{ "phone": "09876543210", "text": "Send the revised quote", "due_at": page.overdue }]
            }
        }
    ]
}

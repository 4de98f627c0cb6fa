// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// The contact panel: stored fields, none yet, a field being edited with a key being added,
// saving, saved and failed, no record id, numbers masked, more rows than fit, and fields that
// show an earlier call's edit not saved yet.
Item {
    id: page

    property var shotWidths: [300, 420]

    readonly property var fields: [{ "key": "first_name", "value": "Asha" },
                                   { "key": "mobile", "value": "9.1E+11" },
                                   { "key": "alt_phone", "value": "98123 45678" },
                                   { "key": "company", "value": "<b>Kulkarni</b> & Sons Pvt. Ltd., Pune" },
                                   { "key": "e-mail", "value": "asha@example.com" }]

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

    implicitWidth: 420
    implicitHeight: 400

    Rectangle {
        anchors.fill: parent
        color: Theme.bg
    }

    ContactPanel {
        id: panel
        x: 12
        y: 12
        width: page.width - 24
        height: page.height - 24
    }

    Component.onCompleted: {
        call.state = "in-progress"
        call.hasProspect = true
        call.prospectId = "p-1"
        call.prospectPhone = "+91 98765 43210"
        call.prospectData = page.fields
    }

    states: [
        State {
            name: "empty"
            PropertyChanges { target: call; prospectData: [] }
        },
        State {
            name: "saving"
            PropertyChanges { target: call; prospectSaveStatus: "saving" }
        },
        State {
            name: "saved"
            PropertyChanges { target: call; prospectSaveStatus: "saved" }
        },
        State {
            name: "failed"
            PropertyChanges { target: call; prospectSaveStatus: "failed" }
        },
        State {
            name: "no-record-id"
            PropertyChanges { target: call; prospectId: "" }
        },
        State {
            name: "masked"
            PropertyChanges { target: dialerPerms; masked: true }
        },
        State {
            name: "overflow"
            PropertyChanges {
                target: call
                prospectData: page.fields.concat([{ "key": "city", "value": "Pune" }, { "key": "plan", "value": "Annual" },
                                                  { "key": "seats", "value": "12" }, { "key": "renewal_date", "value": "2026-03-31" },
                                                  { "key": "notes", "value": "Prefers mornings" }, { "key": "source", "value": "Webinar" }])
            }
        },
        State {
            name: "earlier-edit-not-saved"
            PropertyChanges { target: call; prospectUnsaved: ["alt_phone", "company"] }
        },
        State {
            name: "editing"
            PropertyChanges { target: call; prospectSaveStatus: "saved" }
            // Left for last: the typed key and the focus stay after the state.
            StateChangeScript {
                script: {
                    page.find(panel, "newKey").text = "city"
                    page.find(panel, "value:first_name").forceActiveFocus()
                }
            }
        }
    ]
}

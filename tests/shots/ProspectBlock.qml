// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Layouts
import OrvixDialer
import "../../qml/incall/ContactLogic.js" as Contact

// The prospect block in a stand-in data panel: open with its fields, collapsed, editing a field
// with a key typed into the add row, saving, saved, not saved, no record id, no fields,
// numbers masked, more fields than the list's cap, and fields that show an earlier call's edit
// not saved yet.
Item {
    id: page

    property var shotWidths: [300, 520]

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

    implicitWidth: 520
    implicitHeight: 460

    Rectangle {
        anchors.fill: parent
        color: Theme.bg
    }

    // The data panel's members the block reads.
    Rectangle {
        id: panel

        property bool prospectOpen: true
        function prettyKey(k) { return Contact.prettyKey(k) }
        function shownValue(key, value) { return Contact.shownValue(key, value, call.prospectPhone) }

        x: 12
        y: 12
        width: page.width - 24
        height: page.height - 24
        radius: Theme.radiusXl
        color: Theme.surfacePanel
        border.width: 1
        border.color: Theme.borderSoft

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 14

            ProspectBlock {
                id: block
                ruleBelow: true
                Layout.fillWidth: true
            }
            Item {
                Layout.fillHeight: true
            }
        }
    }

    Component.onCompleted: {
        call.state = "in-progress"
        call.hasProspect = true
        call.prospectName = "Asha Kulkarni of Kulkarni & Sons, Pune"
        call.prospectId = "p-1"
        call.prospectPhone = "+91 98765 43210"
        call.prospectData = page.fields
    }

    states: [
        State {
            name: "collapsed"
            PropertyChanges { target: panel; prospectOpen: false }
        },
        State {
            name: "no-fields"
            PropertyChanges { target: call; prospectData: []; prospectName: ""; prospectPhone: "" }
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
            name: "not-saved"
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
            // Left for last: the typed text and the focus stay after the state.
            StateChangeScript {
                script: {
                    block.draft.key = "city"
                    const v = page.find(block, "value:first_name")
                    v.forceActiveFocus()
                    v.insert(v.length, " K.")
                }
            }
        }
    ]
}

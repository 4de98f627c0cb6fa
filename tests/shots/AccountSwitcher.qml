// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// The account pill in the own account and in a parent's, with its popup open (also a list far
// taller than the page, which scrolls inside it).
Item {
    id: root

    property bool popupRoom: false
    property var shotWidths: [320]
    readonly property var parents: [
        { id: "adm-1", name: "Acme Sales" },
        { id: "adm-2", name: "Beta Corp" },
        { id: "adm-3", name: "An Extraordinarily Long Company Name Private Limited Holdings" }
    ]
    readonly property var many: {
        const out = []
        for (let i = 0; i < 30; ++i)
            out.push({ id: "adm-x" + i, name: "Account " + (i + 1) })
        return out
    }

    implicitWidth: 320
    implicitHeight: popupRoom ? 300 : 44

    Rectangle {
        anchors.fill: parent
        color: Theme.bg
    }

    Component.onCompleted: dialerPerms.accountRoles = { "": "Agent", "adm-1": "Manager", "adm-3": "Supervisor" }

    AccountSwitcher {
        id: switcher
        x: 8
        y: 8
        accounts: root.parents
    }

    states: [
        State { name: "switched"; PropertyChanges { target: switcher; currentId: "adm-1" } },
        State { name: "switched-no-role"; PropertyChanges { target: switcher; currentId: "adm-2" } },
        State { name: "unknown-id"; PropertyChanges { target: switcher; currentId: "zz-123456789" } },
        State { name: "long-name"; PropertyChanges { target: switcher; currentId: "adm-3" } },
        State { name: "no-roles"; PropertyChanges { target: dialerPerms; accountRoles: ({}) } },
        State {
            name: "open"
            PropertyChanges { target: root; popupRoom: true }
            PropertyChanges { target: switcher; currentId: "adm-1" }
            PropertyChanges { target: switcher.popup; visible: true }
        },
        State {
            name: "open-empty"
            PropertyChanges { target: root; popupRoom: true }
            PropertyChanges { target: switcher; accounts: [] }
            PropertyChanges { target: switcher.popup; visible: true }
        },
        State {
            name: "open-scrolling"
            PropertyChanges { target: root; popupRoom: true }
            PropertyChanges { target: switcher; accounts: root.many }
            PropertyChanges { target: switcher.popup; visible: true }
        }
    ]
}

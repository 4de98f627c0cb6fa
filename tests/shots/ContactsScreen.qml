// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// The contacts page: filled, empty, loading, searching (the keyboard in the search field and
// not), a further page loading and failed for good, one contact open and masked, a contact's calls being asked for or failing, and a
// right-to-left name. At 1100 and 900 the detail stands beside the list; at 899 and 360 it opens
// as a sheet.
Item {
    id: root

    property var shotWidths: [1100, 900, 899, 360]
    property var animatedStates: ["loading"]
    // Which rows the fake model holds: "all", "search" or "none".
    property string rowsSet: "all"
    // The keyboard is in the search field.
    property bool keyInSearch: false

    readonly property var contacts: [
        { "name": "Ravi Kumar", "phone": "+919812345678" },
        { "name": "Priya Sharma", "phone": "9876501234" },
        { "name": "", "phone": "9800011122" },
        { "name": "Alexandra Montgomery-Fitzgerald of Northwind Traders", "phone": "+442079460003" },
        { "name": "Lead 9812300456", "phone": "9812300456" },
        { "name": "Arjun Mehta", "phone": "+919900112233" },
        { "name": "Meera Iyer", "phone": "9123456780" },
        { "name": "محمد العلي", "phone": "+917097318539" }
    ]
    readonly property var calls: [
        { "id": "c1", "number": "919812345678", "outbound": true, "status": "completed",
          "createdAt": "2025-03-05T09:07:00", "agentName": "Asha", "duration": 185 },
        { "id": "c2", "number": "9812345678", "outbound": false, "status": "missed",
          "createdAt": "2025-03-04T17:40:00", "agentName": "", "duration": 0 },
        { "id": "c3", "number": "+91 98123 45678", "outbound": false, "status": "completed",
          "createdAt": "2025-02-28T11:15:00", "agentName": "Vikram Nair", "duration": 3725 }
    ]

    function fill() {
        contactsModel._setRows(root.rowsSet === "all" ? root.contacts
            : root.rowsSet === "search" ? [root.contacts[0], root.contacts[5]] : [])
    }

    implicitWidth: 1100
    implicitHeight: 680

    onRowsSetChanged: root.fill()
    onKeyInSearchChanged: {
        if (root.keyInSearch)
            screen.searchField.forceActiveFocus(Qt.TabFocusReason)
        else
            root.forceActiveFocus()
    }
    Component.onCompleted: {
        history.calls = root.calls
        contactsModel.hasMore = true
        root.fill()
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.bg
    }

    ContactsScreen {
        id: screen
        anchors.fill: parent
    }

    states: [
        State {
            name: "empty"
            PropertyChanges { target: root; rowsSet: "none" }
            PropertyChanges { target: contactsModel; hasMore: false }
        },
        State {
            name: "loading"
            PropertyChanges { target: root; rowsSet: "none" }
            PropertyChanges { target: contactsModel; loading: true }
        },
        State {
            name: "failed"
            PropertyChanges { target: root; rowsSet: "none" }
            PropertyChanges { target: contactsModel; hasMore: false; error: "Request failed. Please try again." }
        },
        State {
            name: "searching"
            PropertyChanges { target: root; rowsSet: "search" }
            PropertyChanges { target: contactsModel; hasMore: false; mode: "search"; term: "ra" }
            PropertyChanges { target: screen.searchField; text: "ra" }
        },
        State {
            name: "searching-keyboard"
            extend: "searching"
            PropertyChanges { target: root; keyInSearch: true }
        },
        State {
            name: "loading-more"
            PropertyChanges { target: contactsModel; loadingMore: true }
        },
        State {
            name: "unread"
            PropertyChanges { target: contactsModel; unread: 3 }
        },
        State {
            name: "detail-unread"
            PropertyChanges { target: screen; selectedPhone: "9123456780"; selectedName: "Meera Iyer"; selectedInitials: "MI" }
            PropertyChanges { target: history; loadingNumberCalls: false; numberCallsUnread: 1 }
        },
        State {
            name: "more-failed"
            PropertyChanges { target: contactsModel; error: "Request failed. Please try again." }
        },
        State {
            name: "detail"
            PropertyChanges { target: screen; selectedPhone: "+919812345678"; selectedName: "Ravi Kumar"; selectedInitials: "RK" }
        },
        State {
            name: "detail-unnamed"
            PropertyChanges { target: screen; selectedPhone: "9800011122"; selectedName: ""; selectedInitials: "22" }
            PropertyChanges { target: history; loadingCalls: false }
        },
        State {
            name: "masked"
            PropertyChanges { target: dialerPerms; masked: true }
            PropertyChanges { target: screen; selectedPhone: "+919812345678"; selectedName: "Ravi Kumar"; selectedInitials: "RK" }
        },
        State {
            name: "masked-unnamed"
            PropertyChanges { target: dialerPerms; masked: true }
            PropertyChanges { target: screen; selectedPhone: "9800011122"; selectedName: ""; selectedInitials: "22" }
        },
        State {
            name: "detail-asking"
            PropertyChanges { target: screen; selectedPhone: "9123456780"; selectedName: "Meera Iyer"; selectedInitials: "MI" }
            PropertyChanges { target: history; loadingNumberCalls: true }
        },
        State {
            name: "detail-failed"
            PropertyChanges { target: screen; selectedPhone: "9123456780"; selectedName: "Meera Iyer"; selectedInitials: "MI" }
            PropertyChanges {
                target: history; loadingNumberCalls: false
                numberCallsError: "Could not connect to the server. Check your connection."
            }
        },
        State {
            name: "detail-rtl"
            PropertyChanges { target: screen; selectedPhone: "+917097318539"; selectedName: "محمد العلي"; selectedInitials: "مع" }
        }
    ]
}

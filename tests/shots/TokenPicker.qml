// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// The calling-number picker with recent chips, loading, empty, masked, and its popup open
// (unfiltered, searched, no match).
Item {
    id: root

    property string tokenId: "t2"
    property bool popupRoom: false
    property var shotWidths: [300, 460]
    readonly property var numbers: [
        { id: "t1", name: "Sales (+91 98765 00001)" },
        { id: "t2", name: "Support (98765 00002)" },
        { id: "t3", name: "London desk (+44 20 7946 0003)" },
        { id: "t4", name: "Main line" },
        { id: "t5", name: "Collections — a very long caption for a calling number (+91 98765 00005)" }
    ]

    implicitWidth: 460
    implicitHeight: (popupRoom ? 380 : 0) + picker.implicitHeight + 16

    Rectangle {
        anchors.fill: parent
        color: Theme.bg
    }

    Component.onCompleted: {
        store._recentTokenIds = ["t3", "t1", "t4"]
        dialer.tokens = numbers
        picker.refreshRecents()
    }

    TokenPicker {
        id: picker
        x: 8
        y: 8
        width: root.width - 16
        tokenId: root.tokenId
        onTokenSelected: id => root.tokenId = id
    }

    states: [
        State { name: "loading"; PropertyChanges { target: dialer; loadingTokens: true } },
        State { name: "empty"; PropertyChanges { target: dialer; tokens: [] } },
        State { name: "no-recents"; PropertyChanges { target: picker; recentIds: [] } },
        State { name: "long-selected"; PropertyChanges { target: root; tokenId: "t5" } },
        State { name: "masked"; PropertyChanges { target: dialerPerms; masked: true } },
        State {
            name: "open"
            PropertyChanges { target: root; popupRoom: true }
            PropertyChanges { target: picker.box.popup; visible: true }
        },
        State {
            name: "open-search"
            PropertyChanges { target: root; popupRoom: true }
            PropertyChanges { target: picker.box.popup; visible: true }
            PropertyChanges { target: picker; query: "9876" }
        },
        State {
            name: "open-no-match"
            PropertyChanges { target: root; popupRoom: true }
            PropertyChanges { target: picker.box.popup; visible: true }
            PropertyChanges { target: picker; query: "zzz" }
        }
    ]
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// The language pill near the right edge of a header, in each of its states; "open" shows the
// dropdown on the active language, "keyed" the list opened from the keyboard with the arrow keys
// two rows down (that row lit and ringed).
Item {
    id: root

    // The open dropdown's current row is heard as chosen.
    readonly property var expectedChecked: ({ "open": ["Spanish, ES"], "keyed": ["Spanish, ES"] })

    implicitWidth: 260
    implicitHeight: 340

    Rectangle {
        anchors.fill: parent
        color: Theme.bg
    }

    LanguagePicker {
        id: picker
        anchors.right: parent.right
        anchors.rightMargin: 12
        y: 12
        current: "Hindi"
        pending: false
    }

    states: [
        State {
            name: "ready"
            PropertyChanges { target: picker; live: true }
        },
        State {
            name: "hover"
            PropertyChanges { target: picker; live: true; hoverPreview: true }
        },
        State {
            name: "open"
            PropertyChanges { target: picker; live: true; current: "Spanish" }
            PropertyChanges { target: picker.popup; visible: true }
        },
        State {
            name: "keyed"
            PropertyChanges { target: picker; live: true; current: "Spanish"; _keyed: true }
            PropertyChanges { target: picker.popup; visible: true }
            StateChangeScript {
                script: {
                    const list = picker.popup.contentItem
                    list.forceActiveFocus(Qt.TabFocusReason)
                    list.currentIndex += 2
                }
            }
        },
        State {
            name: "pending"
            PropertyChanges { target: picker; live: true; pending: true; current: "Tamil" }
        },
        State {
            name: "noLanguage"
            PropertyChanges { target: picker; live: true; current: "" }
        },
        State {
            name: "bridgeCode"
            PropertyChanges { target: picker; live: true; current: "pt-BR" }
        }
    ]
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// The settings sheet open over a page, at the width where it turns two-column, one below and the
// smallest window: devices listed, saved and missing, presence and switches, the stepper at 0,
// in a call and while it rings, a short window that scrolls, the device drop-down, and the
// inbound card loading, empty, failed, listed, with a switch and an unassign not accepted,
// scrolling and masked.
Item {
    id: root

    property var shotWidths: [780, 779, 360]
    property var animatedStates: ["inbound-loading"]
    // A window shorter than the sheet, to show the body scrolling.
    property bool shortWindow: false

    readonly property var mics: [
        { id: "a1", name: "Jabra Evolve2 65 — Headset microphone with a rather long description", isDefault: false, selected: false },
        { id: "b2", name: "Built-in microphone", isDefault: true, selected: true },
        { id: "c3", name: "USB Audio CODEC", isDefault: false, selected: false }
    ]
    readonly property var micsSaved: [
        { id: "a1", name: "Jabra Evolve2 65 — Headset microphone with a rather long description", isDefault: false, selected: false },
        { id: "b2", name: "Built-in microphone", isDefault: true, selected: false },
        { id: "c3", name: "USB Audio CODEC", isDefault: false, selected: true }
    ]
    readonly property var speakers: [
        { id: "s1", name: "Built-in speakers", isDefault: true, selected: true },
        { id: "s2", name: "HDMI output", isDefault: false, selected: false }
    ]
    readonly property var three: [
        { id: "n1", number: "+14155550101", enabled: true, hasAgent: false },
        { id: "n2", number: "Support line — +14155550102 (a long calling-number name that must elide)", enabled: false, hasAgent: false },
        { id: "n3", number: "+14155550103", enabled: false, hasAgent: true }
    ]
    readonly property var many: {
        const out = []
        for (let i = 0; i < 7; ++i)
            out.push({ id: "m" + i, number: "+1415555020" + i, enabled: i % 2 === 0, hasAgent: i === 3 })
        return out
    }

    implicitWidth: 780
    implicitHeight: shortWindow ? 420 : sheet.implicitHeight + 32

    Component.onCompleted: {
        audioDevices.inputs = root.mics
        audioDevices.outputs = root.speakers
        call.wrapupSeconds = 20
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.bg

        Text {
            x: 24
            y: 24
            text: "Dialer"
            color: Theme.text
            font.family: Theme.fontUi
            font.pixelSize: 22
        }
    }

    // Sized against the page, which is the whole window here.
    DeviceSettings {
        id: sheet
        parent: root
    }
    // Open once the page is in its window (a popup needs one), after the sheet has seen it too.
    readonly property var win: root.Window.window
    onWinChanged: {
        if (root.win)
            Qt.callLater(sheet.open)
    }

    states: [
        State {
            name: "no-devices"
            PropertyChanges { target: audioDevices; inputs: []; outputs: [] }
        },
        State {
            name: "saved-device"
            PropertyChanges { target: audioDevices; inputs: root.micsSaved; inputId: "c3" }
        },
        State {
            name: "dnd-switches-off-wrapup-off"
            PropertyChanges { target: availability; mode: "dnd"; isAvailable: false }
            PropertyChanges { target: dtmf; enabled: false }
            PropertyChanges { target: call; autoMicLevel: false; wrapupSeconds: 0 }
        },
        State {
            name: "in-call-updating"
            PropertyChanges { target: call; state: "in-progress"; wrapupSeconds: 600 }
            PropertyChanges { target: availability; mode: "available"; updating: true }
        },
        State {
            name: "ringing"
            PropertyChanges { target: call; state: "ringing" }
        },
        State {
            name: "short-window"
            PropertyChanges { target: root; shortWindow: true }
        },
        State {
            name: "dropdown-open"
            PropertyChanges { target: sheet.audioCard.microphone.combo.popup; visible: true }
        },
        State {
            name: "inbound-loading"
            PropertyChanges { target: sheet; inboundExpanded: true }
            PropertyChanges { target: dialer; loadingInbound: true; inboundNumbers: [] }
        },
        State {
            name: "inbound-empty"
            PropertyChanges { target: sheet; inboundExpanded: true }
            PropertyChanges { target: dialer; inboundNumbers: [] }
        },
        State {
            name: "inbound-failed"
            PropertyChanges { target: sheet; inboundExpanded: true }
            PropertyChanges { target: dialer; inboundNumbers: []; inboundError: "Network error" }
        },
        State {
            name: "inbound-list"
            PropertyChanges { target: sheet; inboundExpanded: true }
            PropertyChanges { target: dialer; inboundNumbers: root.three }
        },
        State {
            name: "inbound-unread"
            PropertyChanges { target: sheet; inboundExpanded: true }
            PropertyChanges { target: dialer; inboundNumbers: root.three; inboundUnread: 2 }
        },
        // The keyboard on the inbound card's header, its ring drawn.
        State {
            name: "inbound-keyboard"
            PropertyChanges { target: sheet; inboundExpanded: true }
            PropertyChanges { target: dialer; inboundNumbers: root.three }
            StateChangeScript { script: sheet.inboundCard.header.forceActiveFocus(Qt.TabFocusReason) }
        },
        // The switch of one number and the unassign of another were not confirmed.
        State {
            name: "inbound-refused"
            PropertyChanges { target: sheet; inboundExpanded: true }
            PropertyChanges {
                target: dialer
                inboundNumbers: [
                    Object.assign({ error: "Couldn't switch incoming calls on — the server did not accept it." }, root.three[1]),
                    Object.assign({ error: "Couldn't take the AI agent off this number — the server did not accept it." }, root.three[2]),
                    root.three[0]
                ]
            }
        },
        State {
            name: "inbound-scrolling-masked"
            PropertyChanges { target: sheet; inboundExpanded: true }
            PropertyChanges { target: dialer; inboundNumbers: root.many }
            PropertyChanges { target: dialerPerms; masked: true }
        }
    ]
}

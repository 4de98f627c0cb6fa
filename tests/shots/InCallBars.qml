// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Layouts
import OrvixDialer

// The in-call screen's call bars in each call state: the call bar in the 340-pixel transcript
// column and across the narrow column, and the simple layout's bar across the wide column; while
// ringing also with the keyboard on Cancel, where a call started from the keyboard leaves it.
Item {
    id: page

    property var shotWidths: [950, 1400]
    // A pending hold and an adding call keep their glyphs moving until they settle.
    property var animatedStates: ["hold-pending", "merging"]
    // The keyboard on a bar's Cancel, as a call started from the keyboard leaves it: "top" (the
    // simple layout's bar), "bar" (the bar at the bottom) or "" (nowhere).
    property string keyOnCancel: ""
    onKeyOnCancelChanged: {
        if (page.keyOnCancel === "top")
            topBar.endButton.forceActiveFocus(Qt.TabFocusReason)
        else if (page.keyOnCancel === "bar")
            bottomBar.endButton.forceActiveFocus(Qt.TabFocusReason)
        else
            page.forceActiveFocus()
    }

    implicitWidth: 950
    implicitHeight: content.implicitHeight + 24

    // The in-call screen's flags and functions, as the bars read them.
    Item {
        id: screen

        readonly property bool live: call.state === "in-progress"
        readonly property bool calling: call.state === "connecting" || call.state === "ringing" || live
        property Item mergeDialog: Item {
            function open() {}
        }
        function fmt(sec) {
            const p = (n) => (n < 10 ? "0" : "") + n
            return p(Math.floor(sec / 60)) + ":" + p(sec % 60)
        }
        function statusText() {
            switch (call.state) {
            case "connecting": return "Connecting…"
            case "ringing": return "Ringing…"
            case "completed": return "Customer disconnected"
            case "error": return "Error"
            }
            return fmt(call.durationSec)
        }
        function callTitle() { return call.prospectName !== "" ? call.prospectName : dialerPerms.maskPhone(call.number) }
        function callSubtitle() {
            const parts = []
            if (call.prospectName !== "")
                parts.push(dialerPerms.maskPhone(call.number))
            if (call.agentName !== "")
                parts.push(call.agentName)
            return parts.join("  ·  ")
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.bg
    }

    component Caption: Text {
        color: Theme.textFaint
        font.family: Theme.fontUi
        font.pixelSize: 11
    }

    ColumnLayout {
        id: content
        x: 12
        y: 12
        width: page.width - 24
        spacing: 10

        Caption { text: "Simple layout call bar (wide column)" }
        SimpleCallBar {
            id: topBar
            Layout.fillWidth: true
            view: screen
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 24

            ColumnLayout {
                Layout.preferredWidth: 340
                Layout.maximumWidth: 340
                Layout.fillWidth: false
                Layout.alignment: Qt.AlignTop
                spacing: 10
                Caption { text: "Call bar in the transcript column (340)" }
                Rectangle {
                    Layout.fillWidth: true
                    Layout.preferredHeight: bar340.implicitHeight + 16
                    color: Theme.surfacePanel
                    radius: Theme.radiusXl
                    CallBar {
                        id: bar340
                        x: 0
                        y: 8
                        width: parent.width
                        view: screen
                    }
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.maximumWidth: 780
                Layout.alignment: Qt.AlignTop
                spacing: 10
                Caption { text: "Call bar at the bottom of the column" }
                CallBar {
                    id: bottomBar
                    Layout.fillWidth: true
                    view: screen
                }
            }
        }
    }

    Component.onCompleted: {
        call.number = "9876543210"
        call.agentName = "Riya · Sales"
        call.prospectName = "Ananya Sharma"
        call.durationSec = 187
        call.state = "in-progress"
        call.mediaPath = "WebRTC · direct"
        call.noiseCancellationAllowed = true
        call.noiseCancellationActive = true
    }

    states: [
        State {
            name: "connecting"
            PropertyChanges { target: call; state: "connecting"; durationSec: 0; prospectName: "" }
        },
        State {
            name: "ringing"
            PropertyChanges { target: call; state: "ringing"; durationSec: 0 }
        },
        State {
            name: "ringing-keyboard-top"
            extend: "ringing"
            PropertyChanges { target: page; keyOnCancel: "top" }
        },
        State {
            name: "ringing-keyboard-bar"
            extend: "ringing"
            PropertyChanges { target: page; keyOnCancel: "bar" }
        },
        State {
            name: "muted"
            PropertyChanges { target: call; muted: true }
        },
        State {
            name: "held"
            PropertyChanges { target: call; othersHeld: true }
        },
        State {
            name: "hold-pending"
            PropertyChanges { target: call; holdPending: true }
        },
        State {
            name: "merging"
            PropertyChanges { target: call; merging: true }
        },
        State {
            name: "nudge"
            PropertyChanges { target: call.nudge; kind: "deadair"; text: "Silence 0:14 — say something" }
        },
        State {
            name: "quiet-mic"
            PropertyChanges {
                target: call.nudge
                kind: "monologue"
                text: "You've been talking 1:12 — ask a question, let them tell you what they need"
            }
            PropertyChanges { target: call; micTooQuiet: true }
        },
        State {
            name: "long-names"
            PropertyChanges {
                target: call
                prospectName: "Venkataraghavan Subramaniam-Krishnamurthy <b>Enterprises</b>"
                agentName: "Outbound renewals agent for the southern region accounts"
            }
            PropertyChanges { target: dialerPerms; masked: true }
        },
        State {
            name: "completed"
            PropertyChanges { target: call; state: "completed" }
        },
        State {
            name: "error"
            PropertyChanges { target: call; state: "error"; durationSec: 0; prospectName: "" }
        }
    ]
}

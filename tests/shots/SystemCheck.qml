// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// The settings button's readiness dot and its "System check" flyout, open, for each verdict,
// and with the keyboard inside it; the operating system's full name wraps in its column.
Item {
    id: root

    readonly property var allPass: [
        { "key": "os", "label": "", "value": "Debian GNU/Linux 12 (bookworm) (64-bit)", "status": "pass", "detail": "" },
        { "key": "ram", "label": "", "value": "16 GB", "status": "pass", "detail": "" },
        { "key": "cpu", "label": "", "value": "8 cores", "status": "fail", "detail": "" },
        { "key": "mic", "label": "", "value": "Built-in Audio Analog Stereo", "status": "pass", "detail": "" },
        { "key": "speaker", "label": "", "value": "Built-in Audio", "status": "pass", "detail": "" },
        { "key": "net", "label": "", "value": "Connected", "status": "pass", "detail": "" }
    ]

    implicitWidth: 300
    implicitHeight: 260

    // A popup opens only once the page is in a window.
    readonly property bool inWindow: root.Window.window !== null
    onInWindowChanged: if (root.inWindow) flyout.open()

    Component.onCompleted: systemInfo.checks = root.allPass

    Rectangle {
        anchors.fill: parent
        color: Theme.bg
    }

    // Stands in for the header's settings button.
    Rectangle {
        id: button
        x: root.width - width - 12
        y: 10
        width: 34
        height: 34
        radius: 9
        color: "transparent"
        border.width: 1
        border.color: Theme.borderHard
        Icon {
            anchors.centerIn: parent
            name: "settings"
            size: 18
            color: Theme.textDim
        }
        SystemCheckDot { mic: flyout.mic }
    }

    SystemCheckFlyout {
        id: flyout
        anchorItem: button
        mic: root.micState !== "" ? { "state": root.micState } : null
    }
    // The live microphone check's state; empty stands for none.
    property string micState: ""

    states: [
        State {
            name: "mic-silent"
            PropertyChanges { target: root; micState: "silent" }
        },
        State {
            name: "checking"
            PropertyChanges {
                target: systemInfo
                checks: [
                    { "key": "os", "label": "", "value": "Debian GNU/Linux 12", "status": "pass", "detail": "" },
                    { "key": "mic", "label": "", "value": "Built-in Audio", "status": "pass", "detail": "" },
                    { "key": "speaker", "label": "", "value": "Built-in Audio", "status": "pass", "detail": "" },
                    { "key": "net", "label": "", "value": "Checking…", "status": "warn", "detail": "" }
                ]
            }
        },
        State {
            name: "issues"
            PropertyChanges {
                target: systemInfo
                checks: [
                    { "key": "net", "label": "", "value": "Offline", "status": "fail", "detail": "" },
                    { "key": "os", "label": "", "value": "Debian GNU/Linux 12", "status": "pass", "detail": "" },
                    { "key": "mic", "label": "", "value": "No microphone found", "status": "fail", "detail": "" },
                    { "key": "speaker", "label": "", "value": "Built-in Audio", "status": "warn", "detail": "" }
                ]
            }
        },
        // The connection failed: the row says so and the line under the rows says what to do.
        State {
            name: "offline"
            PropertyChanges {
                target: systemInfo
                checks: [
                    { "key": "os", "label": "", "value": "Debian GNU/Linux 12", "status": "pass", "detail": "" },
                    { "key": "mic", "label": "", "value": "Built-in Audio", "status": "pass", "detail": "" },
                    { "key": "speaker", "label": "", "value": "Built-in Audio", "status": "pass", "detail": "" },
                    { "key": "net", "label": "", "value": "Not connected", "status": "fail",
                      "detail": "Can't reach the service. Check the cable, Wi-Fi or VPN, then check again." }
                ]
            }
        },
        State {
            name: "empty"
            PropertyChanges { target: systemInfo; checks: [] }
        },
        // Reached from the keyboard: Tab from the button is on "Check again", ringed.
        State {
            name: "keyboard"
            StateChangeScript { script: flyout.takeKeyboard() }
        }
    ]
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// The signal meter at each level of the probe; poor and offline pulse a few times, then rest.
Item {
    id: root


    implicitWidth: indicator.implicitWidth + 24
    implicitHeight: indicator.implicitHeight + 24

    QtObject {
        id: probe
        property string level: "unknown"
        property int bars: 0
        property string label: "Checking connection…"
        property string detail: "Measuring connection quality…"
        function probeNow() {}
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.bg
    }

    NetworkIndicator {
        id: indicator
        x: 12
        y: 12
        probe: probe
    }

    states: [
        State {
            name: "good"
            PropertyChanges { target: probe; level: "good"; bars: 4 }
        },
        State {
            name: "fair"
            PropertyChanges { target: probe; level: "fair"; bars: 3 }
        },
        State {
            name: "poor"
            PropertyChanges { target: probe; level: "poor"; bars: 2 }
        },
        State {
            name: "poorSlow"
            PropertyChanges { target: probe; level: "poor"; bars: 1 }
        },
        State {
            name: "offline"
            PropertyChanges { target: probe; level: "offline"; bars: 0 }
        },
        State {
            name: "focused"
            PropertyChanges { target: probe; level: "good"; bars: 4 }
            StateChangeScript { script: indicator.forceActiveFocus(Qt.TabFocusReason) }
        },
        State {
            name: "absent"
            PropertyChanges { target: indicator; probe: null }
        }
    ]
}

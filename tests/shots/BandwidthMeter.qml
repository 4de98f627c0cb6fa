// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// The traffic read-out between calls, on a JSON call and on a binary call with its saving.
Item {
    id: root

    implicitWidth: meter.implicitWidth + 24
    implicitHeight: meter.implicitHeight + 24

    QtObject {
        id: appTraffic
        property double upKbps: 1.2
        property double downKbps: 2.0
        property double totalKbps: 3.2
        property double sessionMB: 0.4
    }
    QtObject {
        id: media
        property double upKbps: 0
        property double downKbps: 0
        property double totalKbps: 0
        property double legacyKbps: 0
        property int savedPercent: 0
        property string wireFormat: "JSON base64"
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.bg
    }

    BandwidthMeter {
        id: meter
        x: 12
        y: 12
        meter: appTraffic
        controller: media
    }

    states: [
        State {
            name: "jsonCall"
            PropertyChanges { target: appTraffic; upKbps: 74; downKbps: 74.4; totalKbps: 148.4 }
            PropertyChanges { target: media; upKbps: 70; downKbps: 69; totalKbps: 139; legacyKbps: 70 }
        },
        State {
            name: "binaryCall"
            PropertyChanges { target: appTraffic; upKbps: 70; downKbps: 65; totalKbps: 135 }
            PropertyChanges {
                target: media; upKbps: 67.2; downKbps: 64; totalKbps: 131.2; legacyKbps: 122.3
                savedPercent: 45; wireFormat: "μ-law binary"
            }
        }
    ]
}

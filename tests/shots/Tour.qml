// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// The first-run tour over a stand-in shell: the welcome card and each of the seven steps, with
// the spot on a rail row, on the calling-number card, on the whole dialer page, or on nothing;
// and the welcome card under the notice of a link refused before the first sign-in.
Item {
    id: root

    property var shotWidths: [1100, 640, 360]

    // Brings the tour to a step at once: the shot needs the measured spot, not the settle wait.
    function show(k) {
        tour.start()
        for (let i = -1; i < k; ++i)
            tour.next()
        tour.recomputeSpot()
    }

    // The shots' clock does not wait for the tour's settle timer.
    onWidthChanged: Qt.callLater(tour.recomputeSpot)

    implicitWidth: 1100
    implicitHeight: 720

    Rectangle {
        anchors.fill: parent
        color: Theme.bg
    }
    // The rail, hidden in the narrowest window as the real one is.
    Column {
        id: rail
        visible: root.width >= 640
        x: 8
        y: 80
        spacing: 6
        Repeater {
            model: ["dialer", "contacts", "followups", "analytics", "settings"]
            Rectangle {
                objectName: "nav-" + modelData
                width: 40
                height: 40
                radius: 10
                color: Theme.surface
                border.color: Theme.border
            }
        }
    }
    Rectangle {
        id: page
        x: rail.visible ? 64 : 12
        y: 64
        width: root.width - x - 12
        height: root.height - y - 12
        radius: 14
        color: Theme.surface
        border.color: Theme.border
        Rectangle {
            id: fromNumberCard
            x: 16
            y: 16
            width: Math.min(320, parent.width - 32)
            height: 72
            radius: 12
            color: Theme.card
            border.color: Theme.border
            Text {
                anchors.centerIn: parent
                text: "+91 80 4567 8900"
                color: Theme.text
                font.family: Theme.fontUi
            }
        }
    }

    TourOverlay {
        id: tour
        anchors.fill: parent
        targetResolver: (key) => {
            if (key === "from-number")
                return fromNumberCard
            if (key === "dialer-area")
                return page
            const row = key.startsWith("nav-") ? ["dialer", "contacts", "followups", "analytics", "settings"].indexOf(key.slice(4)) : -1
            return row >= 0 ? rail.children[row] : null
        }
    }

    // Over the tour, as in the window.
    TakenToast {
        id: linkToast
        anchors.horizontalCenter: parent.horizontalCenter
        title: "That link held no phone number"
        detail: "Nothing was filled in"
    }

    states: [
        State { name: "welcome"; StateChangeScript { script: root.show(-1) } },
        State {
            name: "welcome-link-refused"
            PropertyChanges { target: linkToast; shown: 1 }
            StateChangeScript { script: root.show(-1) }
        },
        State { name: "step1-rail-row"; StateChangeScript { script: root.show(0) } },
        State { name: "step2-calling-number"; StateChangeScript { script: root.show(1) } },
        State { name: "step3-whole-page"; StateChangeScript { script: root.show(2) } },
        State { name: "step4"; StateChangeScript { script: root.show(3) } },
        State { name: "step5"; StateChangeScript { script: root.show(4) } },
        State { name: "step6-settings"; StateChangeScript { script: root.show(5) } },
        State { name: "step7-no-spot"; StateChangeScript { script: root.show(6) } }
    ]
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer
import "SystemCheckLogic.js" as Logic

// The overall readiness as a dot on the settings button's lower-right corner.
Rectangle {
    id: root

    // The live microphone check, as the flyout reads it; null without one.
    property var mic: typeof micCheck !== "undefined" ? micCheck : null // qmllint disable
    // "pass", "warn" or "fail".
    readonly property string overall: Logic.overall(Logic.rows(systemInfo.checks, root.mic ? root.mic.state : "", ""))

    objectName: "systemCheckDot"
    z: 2
    x: parent ? parent.width - 11 : 0
    y: parent ? parent.height - 11 : 0
    width: 9
    height: 9
    radius: 4.5
    color: Theme[Logic.tone(root.overall)]
    border.width: 2
    border.color: Theme.bgTop
    Behavior on color { ColorAnimation { duration: 160 } }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// The strip under the header while a switch to another account has failed: the dialer works in
// the agent's own account meanwhile, and the switch is tried again (at once with Retry).
ShellNotice {
    id: root

    readonly property string account: availability.switchFailedName || ""

    objectName: "accountSwitchNotice"
    shown: app.loggedIn && (availability.switchFailedId || "") !== ""
    icon: "user"
    title: qsTr("Couldn't switch to %1").arg(root.account)
    detail: qsTr("You're working in your own account until the switch goes through.")
    actionText: qsTr("Retry")
    actionName: qsTr("Retry the switch to %1").arg(root.account)
    titleObjectName: "switchNoticeTitle"
    detailObjectName: "switchNoticeDetail"
    actionObjectName: "switchRetry"
    onActed: availability.retrySwitch()
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// The strip under the header while a switch to another account has failed (the dialer works in
// the agent's own account meanwhile, and the switch is tried again, at once with Retry) or waits
// for the call and its wrap-up to end. While the agent works in their own account it also offers
// to stay there: below 900 px the switcher, the other way to give a switch up, is not shown.
ShellNotice {
    id: root

    readonly property bool failed: (availability.switchFailedId || "") !== ""
    readonly property bool waiting: !root.failed && !!availability.switchAfterCall
    // The account the switch goes to; empty for the own account.
    readonly property string account: root.failed ? (availability.switchFailedName || "")
                                                  : root.waiting ? (availability.switchAfterCallName || "")
                                                  : root.landedName
    // A failed switch went through by itself, by the account's name, until the agent says OK:
    // the agent worked in their own account meanwhile, and now works in another one.
    readonly property string landedName: availability.switchLandedName || ""
    readonly property bool landed: !root.failed && !root.waiting && (availability.switchLandedId || "") !== ""

    objectName: "accountSwitchNotice"
    shown: app.loggedIn && (root.failed || root.waiting || root.landed)
    icon: "user"
    title: root.failed ? qsTr("Couldn't switch to %1").arg(root.account)
         : root.landed ? qsTr("Switched to %1").arg(root.account)
         : root.account !== "" ? qsTr("Switching to %1 after this call").arg(root.account)
         : qsTr("Switching to your own account after this call")
    detail: root.failed ? qsTr("You're working in your own account until the switch goes through.")
          : root.landed ? qsTr("The switch went through: you're working in %1 now. Anything you typed stays.").arg(root.account)
          : qsTr("The call and its wrap-up stay in the account they started in.")
    actionText: root.failed ? qsTr("Retry") : root.landed ? qsTr("OK") : ""
    actionName: root.landed ? qsTr("OK, working in %1").arg(root.account) : qsTr("Retry the switch to %1").arg(root.account)
    secondText: availability.isAdmin && !root.landed ? qsTr("Stay in my account") : ""
    secondName: qsTr("Stay in my account, without switching to %1").arg(root.account)
    titleObjectName: "switchNoticeTitle"
    detailObjectName: "switchNoticeDetail"
    actionObjectName: "switchRetry"
    secondObjectName: "switchStay"
    onActed: {
        if (root.landed)
            availability.dismissSwitchLanded()
        else
            availability.retrySwitch()
    }
    onSecondActed: availability.switchToAccount("")
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// The strip under the header while the backend has not confirmed a hang-up this client sent for
// one of the agent's calls: that customer's line may still be open. It goes by itself once the
// backend shows the call over; nothing for the agent to do meanwhile. A hang-up given up
// unconfirmed is said until the agent dismisses it: that line could not be confirmed closed.
ShellNotice {
    id: root

    readonly property bool givenUp: call.hangUpGivenUp === true

    objectName: "hangUpNotice"
    shown: app.loggedIn && (call.hangUpUnconfirmed === true || root.givenUp)
    icon: "phone-off"
    title: root.givenUp ? qsTr("A customer's line could not be confirmed closed")
                        : qsTr("A customer's line may still be open")
    detail: root.givenUp ? qsTr("Ending a call was never confirmed, and the dialer has stopped trying.")
                         : qsTr("Ending the call hasn't been confirmed yet. The dialer keeps trying until it is.")
    actionText: root.givenUp ? qsTr("Dismiss") : ""
    actionName: qsTr("Dismiss the notice that a line could not be confirmed closed")
    titleObjectName: "hangUpNoticeTitle"
    detailObjectName: "hangUpNoticeDetail"
    actionObjectName: "hangUpNoticeDismiss"
    onActed: call.dismissHangUpGivenUp()
}

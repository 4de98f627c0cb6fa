// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// The strip under the header while the backend has not confirmed a hang-up this client sent for
// one of the agent's calls: that customer's line may still be open. It goes by itself once the
// backend shows the call over; nothing for the agent to do meanwhile.
ShellNotice {
    id: root

    objectName: "hangUpNotice"
    shown: app.loggedIn && call.hangUpUnconfirmed === true
    icon: "phone-off"
    title: qsTr("A customer's line may still be open")
    detail: qsTr("Ending the call hasn't been confirmed yet. The dialer keeps trying until it is.")
    titleObjectName: "hangUpNoticeTitle"
    detailObjectName: "hangUpNoticeDetail"
}

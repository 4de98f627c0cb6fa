// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// The strip under the header that says, once, that unsent call data kept from an earlier run
// could not be read and where the file was kept. Gone when dismissed.
ShellNotice {
    id: root

    readonly property string file: call.unreadWritesFile || ""

    objectName: "unreadWritesNotice"
    shown: app.loggedIn && root.file !== ""
    icon: "save"
    title: qsTr("Unsent call data from an earlier session could not be read")
    detail: qsTr("The file was kept as %1").arg(root.file)
    detailElide: Text.ElideMiddle
    actionText: qsTr("OK")
    actionName: qsTr("Dismiss the notice about unread call data")
    titleObjectName: "noticeTitle"
    detailObjectName: "noticeFile"
    actionObjectName: "noticeDismiss"
    onActed: call.dismissUnreadWrites()
}

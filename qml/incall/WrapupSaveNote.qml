// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Layouts
import OrvixDialer
import "WrapupLogic.js" as Wrapup

// Whether the backend has the call's data: "Not saved yet" while a write waits to go again, the
// backend's reason once it refused one. Its line is kept for the whole wrap-up, so nothing
// moves when it appears.
Text {
    id: root

    // "waiting", "refused" or "".
    readonly property string saveState: Wrapup.saveState(call.notSavedYet, call.saveError)

    Layout.fillWidth: true
    Layout.preferredHeight: 16
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    text: root.saveState === "refused" ? qsTr("Not saved: %1").arg(call.saveError)
                                       : root.saveState === "waiting" ? qsTr("Not saved yet") : ""
    textFormat: Text.PlainText
    elide: Text.ElideRight
    color: root.saveState === "refused" ? Theme.red : Theme.amber
    font.family: Theme.fontUi
    font.pixelSize: 11
    font.bold: true
    Accessible.role: Accessible.StaticText
    Accessible.name: root.text
    Accessible.ignored: root.text === ""
}

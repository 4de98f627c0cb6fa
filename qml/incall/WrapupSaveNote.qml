// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Layouts
import OrvixDialer
import "WrapupLogic.js" as Wrapup

// Whether the backend has the call's data: "Not saved yet" while a write waits to go again, the
// backend's reason once it refused one, and that a newer edit of the customer's record was kept
// over this call's. Its line is kept for the whole wrap-up, so nothing moves when it appears.
Text {
    id: root

    // "waiting", "refused", "superseded" or "".
    readonly property string saveState: Wrapup.saveState(call.notSavedYet, call.saveError, call.recordSuperseded)

    Layout.fillWidth: true
    Layout.preferredHeight: 16
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    text: root.saveState === "refused" ? qsTr("Not saved: %1").arg(call.saveError)
          : root.saveState === "waiting" ? qsTr("Not saved yet")
          : root.saveState === "superseded" ? qsTr("Customer record: a newer edit superseded this call's") : ""
    textFormat: Text.PlainText
    elide: Text.ElideRight
    color: root.saveState === "refused" ? Theme.red : root.saveState === "superseded" ? Theme.textDim : Theme.amber
    font.family: Theme.fontUi
    font.pixelSize: 11
    font.bold: true
    Accessible.role: Accessible.StaticText
    Accessible.name: root.text
    Accessible.ignored: root.text === ""
}

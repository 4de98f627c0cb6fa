// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// Sits inside a stored field's editor whose value is an earlier call's edit that the backend has
// not stored yet; the editor leaves room for it and says the same in its accessible name.
Text {
    objectName: "unsavedMark"
    text: qsTr("Not saved yet")
    textFormat: Text.PlainText
    color: Theme.amber
    font.family: Theme.fontUi
    font.pixelSize: 10
    font.bold: true
    Accessible.ignored: true
}

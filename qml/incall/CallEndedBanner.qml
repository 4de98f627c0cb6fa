// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Layouts
import OrvixDialer
import "WrapupLogic.js" as Wrapup

// Why the call ended, tinted by how badly, with the talk time.
Rectangle {
    id: root

    // The in-call screen whose flags and functions this section reads.
    property Item view: null
    readonly property var _v: root.view

    readonly property string severity: Wrapup.severity(call.endReason)
    // The call ended badly: the customer hung up, the connection failed, or a rejection.
    readonly property bool severe: root.severity === "severe"
    // The call did not connect: no answer, busy or cancelled.
    readonly property bool warn: root.severity === "warn"

    visible: call.state === "completed" && call.endReason !== ""
    implicitHeight: 46
    implicitWidth: row.implicitWidth + 32
    radius: Theme.radiusLg
    border.width: 1
    // The severe and warning tints are fixed, the same in both themes.
    color: root.severe ? Qt.rgba(0.90, 0.24, 0.24, 0.14) : root.warn ? Qt.rgba(0.96, 0.62, 0.07, 0.14) : Theme.surfaceHi
    border.color: root.severe ? Theme.red : root.warn ? Theme.amber : Theme.borderSoft

    Accessible.role: Accessible.StaticText
    Accessible.name: reason.text + (time.text !== "" ? ", " + time.text : "")

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 10

        Icon {
            objectName: "endIcon"
            name: Wrapup.severityIcon(root.severity)
            size: 18
            color: root.severe ? Theme.red : root.warn ? Theme.amber : Theme.textDim
        }
        Text {
            id: reason
            objectName: "endReason"
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            text: call.endReason
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: root.severe ? Theme.red : root.warn ? Theme.amber : Theme.text
            font.family: Theme.fontUi
            font.pixelSize: 15
            font.bold: true
        }
        Text {
            id: time
            objectName: "endTime"
            text: call.durationSec > 0 && root._v ? root._v.fmt(call.durationSec) : ""
            textFormat: Text.PlainText
            color: Theme.textDim
            font.family: "monospace"
            font.pixelSize: 13
        }
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls
import OrvixDialer
import "ConferenceToastLogic.js" as Logic

// Says that adding a participant, or a hold or resume, failed. One toast for both: a later
// failure replaces the message and shows it for the full time again.
Rectangle {
    id: root

    // The in-call screen whose flags and functions this section reads.
    property Item view: null
    // The failure on show, as the call controller sent it; empty hides the toast.
    property string message: ""
    // The widest the toast gets; the text elides beyond it.
    property real maxWidth: Math.max(120, Math.min(520, (parent ? parent.width : 520) - 48))
    // How long a message stays up.
    readonly property int showMs: 4000

    // The text on show, without the reply body of a failed request. Neither goes to the log: the
    // call controller has logged the failure as the log may show it.
    readonly property string shownText: Logic.shownText(root.message)
    readonly property alias timer: mergeErrTimer

    function show(text) {
        root.message = text
        mergeErrTimer.restart()
    }

    objectName: "mergeError"
    visible: root.message !== ""
    z: 50
    implicitWidth: Math.min(label.implicitWidth + 28, root.maxWidth)
    implicitHeight: 36
    radius: 10
    color: Qt.rgba(Theme.red.r, Theme.red.g, Theme.red.b, 0.16)
    border.width: 1
    border.color: Theme.red

    Accessible.role: Accessible.AlertMessage
    Accessible.name: root.shownText

    Label {
        id: label
        objectName: "mergeErrTxt"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, root.width - 28)
        text: root.shownText
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        color: Theme.red
        font.family: Theme.fontUi
        font.pixelSize: 12
    }

    Timer {
        id: mergeErrTimer
        interval: root.showMs
        repeat: false
        onTriggered: root.message = ""
    }

    Connections {
        target: typeof call !== "undefined" ? call : null
        function onMergeFailed(message) { root.show(message) }
        function onHoldFailed(message) { root.show(message) }
    }
}

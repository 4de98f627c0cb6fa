// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls
import OrvixDialer
import "ConferenceToastLogic.js" as Logic

// Says that adding a participant was accepted, or that adding one, or a hold or resume, failed.
// One toast for all: a later message replaces the earlier and shows it for the full time again.
Rectangle {
    id: root

    // The in-call screen whose flags and functions this section reads.
    property Item view: null
    // The message on show, as the call controller sent it; empty hides the toast.
    property string message: ""
    // The message confirms an accepted request instead of reporting a failure.
    property bool confirming: false
    // The widest the toast gets; the text elides beyond it.
    property real maxWidth: Math.max(120, Math.min(520, (parent ? parent.width : 520) - 48))
    // How long a message stays up.
    readonly property int showMs: 4000

    // The text on show, without the reply body of a failed request. Neither goes to the log: the
    // call controller has logged the failure as the log may show it.
    readonly property string shownText: Logic.shownText(root.message)
    readonly property alias timer: mergeErrTimer

    function show(text, confirms) {
        root.confirming = confirms === true
        root.message = text
        mergeErrTimer.restart()
    }

    // A merge that settles without a failure was accepted: the party is being dialled. The
    // failure, when there is one, is signalled right after the merge settles.
    readonly property bool _merging: typeof call !== "undefined" && call ? call.merging : false
    property bool _mergeFailed: false
    function _mergeSettled() {
        if (!root._mergeFailed)
            root.show(qsTr("Dialling them into the call"), true)
    }
    on_MergingChanged: {
        if (root._merging)
            root._mergeFailed = false
        else
            Qt.callLater(root._mergeSettled) // qmllint disable
    }

    objectName: "mergeError"
    visible: root.message !== ""
    z: 50
    implicitWidth: Math.min(label.implicitWidth + 28, root.maxWidth)
    implicitHeight: 36
    radius: 10
    readonly property color tone: root.confirming ? Theme.green : Theme.red
    color: Qt.rgba(root.tone.r, root.tone.g, root.tone.b, 0.16)
    border.width: 1
    border.color: root.tone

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
        color: root.tone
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
        function onMergeFailed(message) {
            root._mergeFailed = true
            root.show(message)
        }
        function onHoldFailed(message) { root.show(message) }
    }
}

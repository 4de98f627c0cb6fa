// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// Says that new content waits for the resting pointer, and how much of it, in a place kept for
// it: its room is taken whether it shows or not, so it moves nothing as it comes and goes. A cue
// only: what waits shows once the pointer moves or leaves, a key is pressed or the window is left,
// never on a timer, so nothing comes under a resting hand unasked.
Item {
    id: root

    // How many changes wait (answers, cards, heard fields, a failure, rows gone).
    property int count: 0
    readonly property bool shown: root.count > 0
    // Neutral words: what waits may be rows that went as well as rows that came.
    readonly property string label: root.count === 1 ? qsTr("1 change")
                                                     : qsTr("%1 changes").arg(Math.min(root.count, 99))
    // Where its host's room is tight: the number alone, a badge.
    property bool compact: false

    objectName: "waitCue"
    implicitWidth: Math.ceil(metrics.advanceWidth(qsTr("%1 changes").arg(99))) + 2 * 8
    implicitHeight: 18
    // What a screen reader hears begins with the words drawn.
    Accessible.role: Accessible.StaticText
    Accessible.name: root.shown ? qsTr("%1: waiting for the pointer to move, or a key").arg(root.label) : ""
    Accessible.ignored: !root.shown

    FontMetrics {
        id: metrics
        font.family: Theme.fontUi
        font.pixelSize: 10
        font.bold: true
    }
    Rectangle {
        id: pill
        width: root.compact ? root.height : root.width
        height: root.height
        // Too tight even for the number: the cue is heard only.
        visible: root.shown && root.width >= root.height
        radius: height / 2
        // A badge on what its host puts it on: filled, so it reads over it.
        color: root.compact ? Theme.brand : "transparent"
        border.width: 1
        border.color: root.compact ? Theme.brand : Theme.brandLight
    }
    Text {
        id: word
        objectName: "waitCueText"
        anchors.centerIn: pill
        visible: pill.visible
        text: root.compact ? String(Math.min(root.count, 9)) + (root.count > 9 ? "+" : "") : root.label
        textFormat: Text.PlainText
        color: root.compact ? "white" : Theme.brandLight
        font.family: Theme.fontUi
        font.pixelSize: 10
        font.bold: true
    }
}

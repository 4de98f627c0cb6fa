// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer
import "CopilotCardLogic.js" as CopilotCardLogic

// The Copilot card's tips: one is typed out one character at a time when the card shows, then
// stays whole; the next one comes the next time the card is shown.
Item {
    id: root

    // The tip may be typed out; otherwise it shows whole.
    property bool animate: false
    readonly property var tips: [
        qsTr("Customer asks “what's the price?” — your next line appears in about 0.6 s."),
        qsTr("Suggestions come in the customer's language: Hindi, Hinglish or English."),
        qsTr("Answers are grounded in your knowledge base — nothing invented."),
        qsTr("Live transcript and tips scroll alongside the call.")
    ]
    // The tip shown, the characters of it typed so far, and whether the caret is drawn.
    property int idx: 0
    property int n: 0
    property bool caret: true
    readonly property int tipLength: root.tips[root.idx].length
    readonly property alias typing: typeTimer
    readonly property alias blinking: caretTimer

    // Two lines are reserved, so typing a tip of up to two lines does not resize the card.
    implicitHeight: Math.max(tipText.implicitHeight, 2 * metrics.lineSpacing + 2)

    onVisibleChanged: {
        if (root.visible && root.n >= root.tipLength) {
            root.idx = (root.idx + 1) % root.tips.length
            root.n = 0
        }
    }

    FontMetrics {
        id: metrics
        font: tipText.font
    }

    ReadText {
        id: tipText
        objectName: "tipText"
        // The whole tip, also while only part of it is typed: heard once, as it will read.
        Accessible.name: root.tips[root.idx]
        width: root.width
        text: CopilotCardLogic.tipLine(root.tips[root.idx], root.animate ? root.n : root.tipLength,
                                       root.caret && typeTimer.running)
        textFormat: Text.PlainText
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        color: Qt.rgba(1, 1, 1, 0.92)
        font.family: Theme.fontUi
        font.pixelSize: 12
    }

    Timer {
        id: typeTimer
        interval: 22
        repeat: true
        running: root.animate && root.n < root.tipLength
        onTriggered: root.n = root.n + 1
    }
    // The caret blinks only while a tip is being typed.
    Timer {
        id: caretTimer
        interval: 520
        repeat: true
        running: typeTimer.running
        onTriggered: root.caret = !root.caret
        onRunningChanged: root.caret = true
    }
}

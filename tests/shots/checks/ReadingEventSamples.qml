// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// Texts that only an event brings, for the reading check's run through every event. Always
// there: a notice that reads itself when a service's error comes, and a text unread at rest (the
// checks at rest report that one, not the run through the events). `fault` adds one that a
// screen reader cannot read: a service's error shown as a plain text, a notice the page's own
// event raises, a count drawn on a canvas as callers queue.
Rectangle {
    id: root

    property string fault: ""
    property string toast: ""

    color: "white"
    implicitWidth: 420
    implicitHeight: column.implicitHeight + 20

    Column {
        id: column
        x: 10
        y: 10
        width: root.width - 20
        spacing: 6

        Text { text: "Unread at rest" }
        ReadText {
            visible: text !== ""
            text: analytics.error
        }
        Text {
            objectName: "errorText"
            visible: root.fault === "service" && text !== ""
            text: analytics.error
        }
        Text {
            objectName: "toastText"
            visible: root.fault === "listed" && text !== ""
            text: root.toast
        }
        Canvas {
            objectName: "drawnCount"
            readonly property int waiting: incoming.incomingCalls.length
            visible: root.fault === "drawn"
            width: 120
            height: 20
            onWaitingChanged: requestPaint()
            onPaint: {
                const ctx = getContext("2d")
                ctx.clearRect(0, 0, width, height)
                if (waiting > 0)
                    ctx.fillText(waiting + " waiting", 2, 14)
            }
        }
    }
}

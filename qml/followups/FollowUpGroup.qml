// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// One due group: its header ("OVERDUE  ·  3") and a card per follow-up.
Column {
    id: root

    // {"title", "overdue", "rows"} as the page groups them.
    property var group: ({ "title": "", "overdue": false, "rows": [] })
    property var now: new Date()
    property bool callEnabled: true
    // Call dials at once; otherwise it only puts the number in the dialer's field.
    property bool dialsAtOnce: true

    signal callRequested(string number)
    signal doneRequested(string id)

    spacing: 8

    ReadText {
        objectName: "groupHeader"
        width: root.width
        text: root.group.title.toUpperCase() + "  ·  " + root.group.rows.length
        // In its own case: capitals may be spelt out letter by letter.
        Accessible.name: root.group.title + ", " + root.group.rows.length
        color: root.group.overdue ? Theme.amber : Theme.textFaint
        font.family: Theme.fontUi
        font.pixelSize: 11
        font.bold: true
        font.letterSpacing: 1.2
        elide: Text.ElideRight
    }
    Repeater {
        model: root.group.rows
        delegate: FollowUpRow {
            required property var modelData
            width: root.width
            followUp: modelData
            overdue: root.group.overdue
            now: root.now
            callEnabled: root.callEnabled
            dialsAtOnce: root.dialsAtOnce
            onCallRequested: (number) => root.callRequested(number)
            onDoneRequested: (id) => root.doneRequested(id)
        }
    }
}

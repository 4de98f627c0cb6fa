// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import OrvixDialer

// The live transcript panel: the call's transcript as a chat, the caller on the left and the
// agent on the right. The list is bound to the transcript model itself, so a new line makes one
// delegate and a growing line updates one; it keeps to the newest line unless the agent has
// scrolled up to read, and follows again once they are back at the bottom.
Item {
    id: root

    // The in-call screen whose flags and functions this section reads.
    property Item view: null
    // The same screen untyped, for reading its own members.
    readonly property var _v: root.view

    // The call is answered: picks the empty-state text.
    readonly property bool live: !!root._v && root._v.live === true
    // The list keeps to its end as lines arrive; false once the agent scrolls away from it.
    property bool following: true
    property bool _pinning: false
    // The transcript list, for the screen's tests and shots.
    readonly property alias list: chat

    // Never asks for width: the list's content would otherwise widen the column it sits in.
    implicitWidth: 0
    implicitHeight: heading.implicitHeight + 14 + 160

    // Puts the list at its end while following.
    function pinToEnd() {
        if (!root.following || chat.count === 0 || root._pinning)
            return
        root._pinning = true
        chat.positionViewAtEnd()
        root._pinning = false
    }
    // The content grew or its estimate changed: keeps the end in view only when the newest row
    // is already made. Jumping on every change of the estimate while the list fills over a
    // long transcript makes it build and drop rows over and over.
    function _keepEnd() {
        if (chat.count > 0 && chat.itemAtIndex(chat.count - 1) !== null)
            root.pinToEnd()
    }
    // The agent's own scrolling decides: following again only when left at the bottom.
    function _settle() {
        root.following = chat.count === 0 || chat.atYEnd
    }

    Label {
        id: heading
        x: 16
        y: 14
        text: qsTr("LIVE TRANSCRIPT")
        color: Theme.textFaint
        font.family: Theme.fontUi
        font.pixelSize: 10
        font.bold: true
        font.letterSpacing: 1.5
    }

    ListView {
        id: chat
        objectName: "transcriptList"

        // The rows are taller than the list: room is kept for the scroll bar.
        readonly property bool overflow: chat.contentHeight > chat.height
        readonly property real bubbleMax: Math.min(chat.width * 0.74, 460)

        anchors.fill: parent
        anchors.margins: 14
        anchors.topMargin: heading.y + heading.height + 8
        clip: true
        spacing: 8
        cacheBuffer: 6000
        boundsBehavior: Flickable.StopAtBounds
        model: call.transcript

        ScrollBar.vertical: VScrollBar {
            onPressedChanged: pressed ? root.following = false : root._settle()
        }

        add: Transition {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 220 }
        }

        onMovementStarted: root.following = false
        onMovementEnded: root._settle()
        onContentHeightChanged: root._keepEnd()
        onHeightChanged: root.pinToEnd()
        onCountChanged: root.pinToEnd()

        delegate: Item {
            id: rowItem

            required property string speaker
            required property string text
            required property bool agent
            required property bool interim
            // The row's roles as one object: a model without the optional "tail" role still
            // gives a delegate.
            required property var model

            readonly property string tail: rowItem.model.tail || ""

            readonly property bool mine: rowItem.agent
            readonly property string shownText: rowItem.text
                + (rowItem.tail ? " " + rowItem.tail + " …" : "")
                + (rowItem.interim ? " …" : "")

            width: chat.overflow ? chat.width - 14 : chat.width
            // Computed here, not by a positioner: a Column sizes itself only at its next polish,
            // and the list would meanwhile see rows of height 0 and make delegates for them all.
            // Whole pixels, so every row and its bubble's halves start on a pixel row.
            height: Math.ceil(speakerLabel.height) + 3 + bubble.height
            // One line as a screen reader hears it: who spoke, then what they said.
            Accessible.role: Accessible.StaticText
            Accessible.name: rowItem.speaker + ": " + rowItem.shownText

            Text {
                id: speakerLabel
                objectName: "speakerLabel"
                x: rowItem.mine ? rowItem.width - width - 8 : 8
                text: rowItem.speaker
                textFormat: Text.PlainText
                color: rowItem.mine ? Theme.brandLight : Theme.green
                font.family: Theme.fontUi
                font.pixelSize: 11
                font.bold: true
            }

            BubbleShape {
                id: bubble
                objectName: "bubble"
                x: rowItem.mine ? rowItem.width - width : 0
                y: Math.ceil(speakerLabel.height) + 3
                width: label.width + 26
                height: Math.ceil(label.height) + 18
                // Faded, not so far that its words stop reading.
                opacity: rowItem.interim ? 0.8 : 1.0
                topLeftRadius: rowItem.mine ? 18 : 5
                topRightRadius: rowItem.mine ? 5 : 18
                bottomLeftRadius: 18
                bottomRightRadius: 18
                gradientTop: rowItem.mine ? Theme.brand : "transparent"
                gradientBottom: rowItem.mine ? Theme.brandDark : "transparent"
                fillColor: rowItem.mine ? "transparent" : Theme.surface
                strokeColor: rowItem.mine ? "transparent" : Theme.borderSoft
                strokeWidth: rowItem.mine ? 0 : 1

                Text {
                    id: label
                    objectName: "bubbleText"
                    x: 13
                    y: 9
                    width: Math.min(implicitWidth, chat.bubbleMax)
                    text: rowItem.shownText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: rowItem.mine ? "white" : Theme.text
                    font.family: Theme.fontUi
                    font.pixelSize: 14
                    font.italic: rowItem.interim
                    lineHeight: 1.2
                }
            }
        }
    }

    Column {
        objectName: "emptyState"
        anchors.centerIn: chat
        spacing: 10
        visible: chat.count === 0

        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "message"
            size: 38
            color: Theme.textFaint
            opacity: 0.7
        }
        Label {
            objectName: "emptyText"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, chat.width)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.live ? qsTr("Listening… transcript appears here in real time")
                            : qsTr("Transcript will appear here")
            color: Theme.textFaint
            font.family: Theme.fontUi
            font.pixelSize: 13
        }
    }
}

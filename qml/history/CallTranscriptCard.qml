// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrvixDialer
import "CallDetailLogic.js" as Logic
import "../kit/PhoneFormat.js" as PhoneFormat

// The open call's transcript as chat bubbles: the agent's turns at the right, the caller's at
// the left. While the detail loads a bar runs; a failed fetch says so and offers to try again.
Rectangle {
    id: root

    // What the card shows: "loading", "failed", "empty" or "turns".
    readonly property string state_: Logic.transcriptState(history.loadingDetail, history.detailError,
                                                            (history.messages || []).length)

    radius: Theme.radiusXl
    color: Theme.surfaceDeep
    border.color: Theme.border
    border.width: 1

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 6

        ReadText {
            Layout.fillWidth: true
            text: qsTr("TRANSCRIPT")
            color: Theme.textFaint
            font.family: Theme.fontUi
            font.pixelSize: 10
            font.bold: true
            font.letterSpacing: 1.5
        }

        LoadingBar {
            objectName: "detailLoading"
            Layout.fillWidth: true
            Layout.topMargin: 2
            running: history.loadingDetail
        }

        // Turns and collected values the backend gave that could not be drawn are left out, and
        // said; the note comes with the detail, as the turns and values it joins do.
        UnreadNote {
            objectName: "detailUnread"
            Layout.fillWidth: true
            count: history.loadingDetail ? 0 : (history.detailUnread || 0) // qmllint disable
            one: qsTr("1 item of this call could not be read and is not shown.")
            many: qsTr("%1 items of this call could not be read and are not shown.")
            font.pixelSize: 11
        }

        ReadText {
            objectName: "noTranscript"
            Layout.fillWidth: true
            visible: root.state_ === "empty"
            topPadding: 16
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: qsTr("No transcript for this call")
            color: Theme.textFaint
            font.family: Theme.fontUi
            font.pixelSize: 12
        }

        ColumnLayout {
            objectName: "detailFailed"
            Layout.fillWidth: true
            Layout.topMargin: 16
            visible: root.state_ === "failed"
            spacing: 8

            ReadText {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: qsTr("Couldn’t load this call’s transcript and data.")
                color: Theme.text
                font.family: Theme.fontUi
                font.pixelSize: 12
                font.bold: true
            }
            ReadText {
                objectName: "detailErrorText"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
                text: history.detailError || ""
                textFormat: Text.PlainText
                color: Theme.textFaint
                font.family: Theme.fontUi
                font.pixelSize: 11
            }
            ActionButton {
                objectName: "retryDetail"
                Layout.alignment: Qt.AlignHCenter
                label: qsTr("Try again")
                iconName: "refresh"
                onClicked: history.openCall(history.openCallId)
            }
        }

        ListView {
            id: list
            objectName: "transcriptList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: root.state_ === "turns"
            clip: true
            spacing: 8
            boundsBehavior: Flickable.StopAtBounds
            model: root.state_ === "turns" ? history.messages : []
            ScrollBar.vertical: VScrollBar {}

            readonly property bool overflow: list.contentHeight > list.height
            // The room the turns take: the scroll bar keeps its own strip while shown.
            readonly property real turnWidth: list.width - (list.overflow ? 14 : 0)

            delegate: Item {
                id: turn

                required property var modelData
                // The turn is the agent's side.
                readonly property bool mine: turn.modelData.agent === true
                readonly property string shown: PhoneFormat.masked(turn.modelData.content, dialerPerms)

                width: list.turnWidth
                height: speaker.height + 2 + bubble.height
                Accessible.role: Accessible.StaticText
                Accessible.name: speaker.text + ": " + turn.shown

                Text {
                    id: speaker
                    objectName: "speaker"
                    x: turn.mine ? turn.width - width - 6 : 6
                    text: turn.mine ? qsTr("Agent") : qsTr("Caller")
                    color: turn.mine ? Theme.brandLight : Theme.green
                    font.family: Theme.fontUi
                    font.pixelSize: 10
                    font.bold: true
                }

                BubbleShape {
                    id: bubble
                    objectName: "bubble"
                    x: turn.mine ? turn.width - width : 0
                    y: speaker.height + 2
                    width: body.width + 24
                    height: body.height + 16
                    topLeftRadius: turn.mine ? 16 : 5
                    topRightRadius: turn.mine ? 5 : 16
                    bottomLeftRadius: 16
                    bottomRightRadius: 16
                    gradientTop: turn.mine ? Theme.brand : "transparent"
                    gradientBottom: turn.mine ? Theme.brandDark : "transparent"
                    fillColor: turn.mine ? "transparent" : Theme.surface
                    strokeColor: Qt.rgba(1, 1, 1, 0.06)
                    strokeWidth: turn.mine ? 0 : 1

                    Text {
                        id: body
                        objectName: "turnText"
                        x: 12
                        y: 8
                        width: Logic.turnTextWidth(implicitWidth, list.turnWidth)
                        text: turn.shown
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        lineHeight: 1.15
                        lineHeightMode: Text.ProportionalHeight
                        color: turn.mine ? "white" : Theme.text
                        font.family: Theme.fontUi
                        font.pixelSize: 14
                    }
                }
            }
        }

        // Keeps the title at the top while the list is not shown.
        Item {
            Layout.fillHeight: true
            visible: !list.visible
        }
    }
}

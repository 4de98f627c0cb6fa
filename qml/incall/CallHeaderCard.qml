// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrvixDialer
import "InCallLogic.js" as Logic

// Who is on the line and the call's status: the number (or the AI agent's name), the agent,
// the status word or running time, the waiting callers, and the live marker with the media
// figures while the call is answered.
Rectangle {
    id: root

    // The in-call screen whose flags and functions this section reads.
    property Item view: null
    // The same screen untyped, for reading its own members.
    readonly property var _v: root.view

    readonly property bool live: !!root._v && root._v.live
    readonly property bool calling: !!root._v && root._v.calling
    // The number as this agent may see it, else the AI agent's name.
    readonly property string title: root._v ? (root._v.shownNumber() !== ""
        ? root._v.shownNumber() : root._v.maskText(root._v.agentText())) : ""
    readonly property string agentText: root._v ? root._v.maskText(root._v.agentText()) : ""
    readonly property string status: root._v ? root._v.statusText() : ""

    // The controls the keyboard can be on that the simple layout's bar has too, by what they do.
    readonly property var controls: ({ "queue": badge })

    // Animations run only while seen and while the application is in front.
    readonly property bool animate: root.visible && Theme.motionLive

    // What the live extras leave of the card beside the title; the meter and then the media path
    // give way on narrow windows rather than cut the number or push the card past its edge.
    // At least a whole number's room, shown or masked: the agent's right to see numbers changing
    // mid-call changes the title's width, and must not bring or take the meter beside it.
    readonly property real _titleNeeds: Math.max(80, Math.min(Math.ceil(Math.max(titleMetrics.advanceWidth,
        numberMetrics.advanceWidth, maskedMetrics.advanceWidth)) + 4, 240))
    readonly property real _room: root.width - 36 - 52 - 16 - root._titleNeeds
        - (badge.visible ? badge.implicitWidth + 16 : 0) - (root.live ? liveMarker.implicitWidth + 16 : 0)
        - (langPicker.visible ? langPicker.implicitWidth + 16 : 0)
    readonly property bool _meterFits: root._room >= meter.implicitWidth + 16
    // The media path's slot is as wide as its widest text, and kept while the path is not yet
    // known: the path becoming known, or changing, moves nothing beside it.
    readonly property real _pathWidth: Math.ceil(pathMetrics.advanceWidth) + 2
    readonly property bool _pathFits: root._room >= meter.implicitWidth + root._pathWidth + 32

    objectName: "headerCard"
    visible: !!root._v && !root._v.topBar
    implicitHeight: 80
    radius: Theme.radiusXl
    color: Theme.surfaceHi
    border.width: 1
    border.color: Theme.borderSoft
    clip: true

    Accessible.role: Accessible.Grouping
    Accessible.name: Logic.joinNonEmpty([root.title, root.agentText, root.status], ", ")

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 18
        anchors.rightMargin: 18
        spacing: 16

        Item {
            Layout.preferredWidth: 52
            Layout.preferredHeight: 52
            Layout.alignment: Qt.AlignVCenter

            Rectangle {
                id: ring
                objectName: "pulseRing"
                anchors.centerIn: parent
                width: 52
                height: 52
                radius: 26
                color: root.live ? Theme.brandDark : Theme.amber
                opacity: 0
                visible: root.calling

                // A few rings when the call starts ringing, then it rests unseen.
                ParallelAnimation {
                    id: ringPulse
                    running: root.calling && root.animate
                    loops: Theme.loopsFor(1500)
                    alwaysRunToEnd: true
                    NumberAnimation {
                        target: ring; property: "opacity"
                        from: 0.35; to: 0; duration: 1500; easing.type: Easing.OutQuad
                    }
                    NumberAnimation {
                        target: ring; property: "scale"
                        from: 1.0; to: 1.7; duration: 1500; easing.type: Easing.OutQuad
                    }
                    onRunningChanged: if (!ringPulse.running) { ring.opacity = 0; ring.scale = 1 }
                }
            }
            Rectangle {
                anchors.centerIn: parent
                width: 52
                height: 52
                radius: 26
                gradient: Gradient {
                    GradientStop { position: 0; color: Theme.brand }
                    GradientStop { position: 1; color: Theme.brandDark }
                }
                Icon {
                    anchors.centerIn: parent
                    name: "user"
                    size: 26
                    color: "white"
                }
            }
        }

        ColumnLayout {
            id: textColumn
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            Layout.preferredWidth: 0
            Layout.alignment: Qt.AlignVCenter
            spacing: 3

            TextMetrics {
                id: titleMetrics
                font: titleLabel.font
                text: root.title
            }
            TextMetrics {
                id: numberMetrics
                font: titleLabel.font
                text: "+91 98765 43210"
            }
            TextMetrics {
                id: maskedMetrics
                font: titleLabel.font
                text: "+91 XXX-XXX-XXXX"
            }
            Label {
                id: titleLabel
                objectName: "headerTitle"
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                text: root.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.text
                font.family: Theme.fontMono
                font.pixelSize: 20
                font.bold: true
            }

            // Placed by hand: an empty agent label keeps its place and its 8-pixel gap.
            Item {
                objectName: "statusRow"
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                implicitHeight: Math.max(agentLabel.implicitHeight, statusLabel.implicitHeight)

                Label {
                    id: agentLabel
                    objectName: "headerAgent"
                    anchors.verticalCenter: parent.verticalCenter
                    // Cut only when the row would run past the card at the narrowest widths.
                    width: Math.min(Math.ceil(agentMetrics.advanceWidth),
                                    Math.max(0, textColumn.width - statusLabel.implicitWidth - 19))
                    text: root.agentText
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.textDim
                    font.family: Theme.fontUi
                    font.pixelSize: 13
                }
                // The label's natural width: its own implicit width follows its elided text.
                TextMetrics {
                    id: agentMetrics
                    font: agentLabel.font
                    text: agentLabel.text
                }
                Rectangle {
                    id: dot
                    objectName: "headerDot"
                    anchors.verticalCenter: parent.verticalCenter
                    x: agentLabel.width + 8
                    width: 3
                    height: 3
                    radius: 2
                    color: Theme.textFaint
                    visible: call.agentName !== ""
                }
                Label {
                    id: statusLabel
                    objectName: "headerStatus"
                    anchors.verticalCenter: parent.verticalCenter
                    x: agentLabel.width + 8 + (dot.visible ? dot.width + 8 : 0)
                    text: root.status
                    textFormat: Text.PlainText
                    color: root._v ? root._v.statusColor() : Theme.textDim
                    font.family: Theme.fontMono
                    font.pixelSize: 13
                    font.bold: true
                    Behavior on color { ColorAnimation { duration: 250 } }
                }
            }
        }

        // Next to the title, which gives it the room: a caller queuing or leaving moves nothing
        // to its right.
        QueueBadge {
            id: badge
            Layout.alignment: Qt.AlignVCenter
        }

        BandwidthMeter {
            id: meter
            objectName: "headerMeter"
            visible: root.live && root._meterFits
            steadyRoom: true
        }

        TextMetrics {
            id: pathMetrics
            font: mediaPath.font
            text: "WebRTC · line · direct"
        }
        Label {
            id: mediaPath
            objectName: "mediaPath"
            Layout.alignment: Qt.AlignVCenter
            visible: root.live && root._pathFits
            Layout.preferredWidth: root._pathWidth
            elide: Text.ElideRight
            text: call.mediaPath
            textFormat: Text.PlainText
            color: Theme.textFaint
            font.family: Theme.fontUi
            font.pixelSize: 10
        }

        // The call as the customer has it: live, or on hold while the agent holds them. As wide
        // as the wider word, so the change moves nothing beside it.
        Rectangle {
            id: liveMarker
            objectName: "liveMarker"

            readonly property bool held: call.othersHeld === true
            readonly property color tone: liveMarker.held ? Theme.amber : Theme.red
            readonly property string word: liveMarker.held ? qsTr("ON HOLD") : qsTr("LIVE")

            Layout.alignment: Qt.AlignVCenter
            visible: root.live
            implicitHeight: 24
            implicitWidth: 8 + 6 + 20 + Math.ceil(Math.max(markerWord.font.pixelSize, markerWord.advanceWidth(qsTr("LIVE")),
                                                          markerWord.advanceWidth(qsTr("ON HOLD"))))
            radius: 12
            color: Qt.rgba(liveMarker.tone.r, liveMarker.tone.g, liveMarker.tone.b, 0.12)
            border.width: 1
            border.color: Qt.rgba(liveMarker.tone.r, liveMarker.tone.g, liveMarker.tone.b, 0.45)
            Accessible.role: Accessible.StaticText
            Accessible.name: liveMarker.held ? qsTr("On hold") : qsTr("Live")

            FontMetrics {
                id: markerWord
                font: liveWord.font
            }

            RowLayout {
                anchors.centerIn: parent
                spacing: 6

                Rectangle {
                    id: liveDot
                    Layout.preferredWidth: 8
                    Layout.preferredHeight: 8
                    radius: 4
                    color: liveMarker.tone

                    // Blinks a few times when the call goes live, then stays lit.
                    SequentialAnimation on opacity {
                        id: liveBlink
                        running: root.live && root.animate
                        loops: Theme.loopsFor(1400)
                        alwaysRunToEnd: true
                        NumberAnimation { from: 1; to: 0.3; duration: 700 }
                        NumberAnimation { from: 0.3; to: 1; duration: 700 }
                        onRunningChanged: if (!liveBlink.running) liveDot.opacity = 1
                    }
                }
                Label {
                    id: liveWord
                    objectName: "liveWord"
                    text: liveMarker.word
                    color: liveMarker.tone
                    font.family: Theme.fontUi
                    font.pixelSize: 10
                    font.bold: true
                    font.letterSpacing: 1
                }
            }
        }

        // Switches the live transcription's language; shown while the transcript runs, taking
        // the pointer once the call is answered. Right of the parts that come and go or change
        // width with the call (the meter, the media path, the live marker), so they never move
        // it.
        // Only there while the transcript runs: the page holds the account's transcript being
        // turned on or off mid-call while the pointer rests on this card, so the parts beside it
        // (the waiting callers' badge, the meter) do not move under it.
        Item {
            objectName: "languageSlot"
            Layout.alignment: Qt.AlignVCenter
            visible: langPicker.visible
            implicitWidth: langPicker.implicitWidth
            implicitHeight: langPicker.implicitHeight

            LanguagePicker {
                id: langPicker
                objectName: "languagePicker"
                anchors.fill: parent
                visible: !!root._v && root._v.transcriptOn === true
                live: root.live
            }
        }

    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrvixDialer

// The simple layout's one card on top: who the call is with, its status, the current nudge
// and every call control in one row. Stays through the wrap-up with the final status only.
Rectangle {
    id: root

    // The in-call screen whose flags and functions this section reads.
    property Item view: null

    readonly property var _v: root.view
    readonly property bool _live: root._v ? root._v.live === true : false
    readonly property bool _calling: root._v ? root._v.calling === true : false
    readonly property bool _ringing: call.state === "ringing"
    // Its motion runs only while someone can see it.
    readonly property bool _animate: root.visible && Theme.motionLive
    // End call, or Cancel while the call rings.
    readonly property alias endButton: topEndBtn
    // The controls the keyboard can be on, by what they do: the call bar and the header card
    // have the same.
    readonly property var controls: ({ "mute": muteBtn, "hold": holdBtn, "merge": mergeBtn, "noise": noise,
                                       "end": topEndBtn, "queue": queueBadge })

    // The card with every word shown: the call's controls at full width beside the name at its
    // narrowest and the status chip at its widest. What the live call adds beside them (a nudge,
    // callers waiting, the meter) does not count: it must not turn the labelled controls into
    // glyphs under the pointer, and the controls are placed apart from it. A narrower card shows
    // them as glyphs only.
    readonly property real _fullNeed: 30 + 44 + 14 + 120 + 14 + root._chipNeed + 14
        + muteBtn.fullWidth + holdBtn.fullWidth + mergeBtn.fullWidth + 3 * 6
        + noise.fullWidth + 6 + 1 + 6 + topEndBtn.implicitWidth
    // The status chip at its widest: its longest usual word and the running time.
    readonly property real _chipNeed: Math.max(statusChip.implicitWidth, 24 + 8 + 8 + 8
        + Math.ceil(Math.max(chipWord.font.pixelSize, chipWord.advanceWidth(qsTr("On hold")),
                             chipWord.advanceWidth(qsTr("Live")), chipWord.advanceWidth(qsTr("Connecting…")),
                             chipWord.advanceWidth(qsTr("In Progress"))))
        + Math.ceil(Math.max(chipTime.font.pixelSize, chipTime.advanceWidth("00:00"))))
    readonly property bool compact: root.width < root._fullNeed
    // The traffic meter shows only where the row beside the controls has room for it as well.
    readonly property bool _meterFits: root.width - 30 - controls.implicitWidth - 14
        >= 44 + 14 + 120 + 14 + statusChip.implicitWidth
           + (nudgePill.visible ? 14 + nudgePill.Layout.minimumWidth : 0)
           + (queueBadge.visible ? 14 + queueBadge.implicitWidth : 0) + 14 + meter.implicitWidth

    FontMetrics {
        id: chipWord
        font.family: Theme.fontUi
        font.pixelSize: 13
        font.bold: true
    }
    FontMetrics {
        id: chipTime
        font.family: Theme.fontMono
        font.pixelSize: 13
    }

    implicitWidth: topRow.implicitWidth + (controls.visible ? controls.implicitWidth + 14 : 0) + 30
    implicitHeight: Math.max(topRow.implicitHeight, controls.visible ? controls.implicitHeight : 0) + 24
    radius: Theme.radiusXl
    color: Theme.surfaceHi
    border.width: 1
    border.color: root._ringing ? Qt.rgba(0.96, 0.62, 0.07, 0.35) : Theme.borderSoft
    clip: true

    RowLayout {
        id: topRow
        anchors.left: parent.left
        anchors.right: controls.visible ? controls.left : parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 16
        anchors.rightMargin: 14
        spacing: 14

        Rectangle {
            objectName: "avatar"
            Layout.preferredWidth: 44
            Layout.preferredHeight: 44
            radius: 22
            color: Theme.brand

            Label {
                objectName: "initial"
                anchors.centerIn: parent
                visible: call.prospectName !== ""
                text: call.prospectName.charAt(0).toUpperCase()
                textFormat: Text.PlainText
                color: "white"
                font.family: Theme.fontUi
                font.pixelSize: 16
                font.bold: true
            }
            Icon {
                anchors.centerIn: parent
                visible: call.prospectName === ""
                name: "user"
                size: 20
                color: "white"
            }
        }

        ColumnLayout {
            objectName: "identity"
            // Shrinks (to a floor) when the card is tight; never wider than the name needs.
            Layout.fillWidth: true
            Layout.minimumWidth: Math.min(120, implicitWidth)
            Layout.maximumWidth: Math.min(340, implicitWidth)
            spacing: 2

            Label {
                objectName: "title"
                Layout.fillWidth: true
                text: root._v ? root._v.callTitle() : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.text
                font.family: Theme.fontUi
                font.pixelSize: 16
                font.bold: true
            }
            Label {
                objectName: "subtitle"
                Layout.fillWidth: true
                visible: text !== ""
                text: root._v ? root._v.callSubtitle() : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.textDim
                font.family: Theme.fontUi
                font.pixelSize: 13
            }
        }

        Rectangle {
            id: statusChip
            objectName: "statusChip"

            // A call whose other parties the agent holds is not live to them.
            readonly property bool held: root._live && call.othersHeld
            readonly property color tone: statusChip.held ? Theme.amber : root._live ? Theme.green
                                        : root._ringing ? Theme.amber : Theme.textDim
            readonly property string word: statusChip.held ? qsTr("On hold") : root._live ? qsTr("Live")
                                         : root._v ? root._v.statusText() : ""

            implicitHeight: 30
            implicitWidth: statusRow.implicitWidth + 24
            radius: 15
            color: Qt.rgba(statusChip.tone.r, statusChip.tone.g, statusChip.tone.b, 0.12)
            border.width: 1
            border.color: Qt.rgba(statusChip.tone.r, statusChip.tone.g, statusChip.tone.b, 0.45)
            Accessible.role: Accessible.StaticText
            Accessible.name: statusChip.word + (root._live && root._v ? " " + root._v.fmt(call.durationSec) : "")

            RowLayout {
                id: statusRow
                anchors.centerIn: parent
                spacing: 8

                Rectangle {
                    id: dot
                    objectName: "statusDot"
                    Layout.preferredWidth: 8
                    Layout.preferredHeight: 8
                    radius: 4
                    color: statusChip.tone

                    // Blinks a few times when the call starts, then stays lit.
                    SequentialAnimation on opacity {
                        running: root._calling && root._animate
                        loops: Theme.loopsFor(1400)
                        alwaysRunToEnd: true
                        NumberAnimation { to: 0.3; duration: 700 }
                        NumberAnimation { to: 1; duration: 700 }
                    }
                }
                Label {
                    objectName: "statusWord"
                    text: statusChip.word
                    textFormat: Text.PlainText
                    color: statusChip.tone
                    font.family: Theme.fontUi
                    font.pixelSize: 13
                    font.bold: true
                }
                Label {
                    objectName: "statusTime"
                    visible: root._live
                    text: root._v ? root._v.fmt(call.durationSec) : ""
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.family: Theme.fontMono
                    font.pixelSize: 13
                }
            }

            HoverHandler {
                id: statusHover
            }
            PlainToolTip {
                objectName: "mediaPathTip"
                visible: statusHover.hovered && call.mediaPath !== ""
                text: call.mediaPath
            }
        }

        Rectangle {
            id: nudgePill
            objectName: "topNudgePill"
            visible: call.state === "in-progress" && call.nudge.kind !== ""
            Layout.fillWidth: true
            // Narrower still beside glyph-only controls and waiting callers, where the row is tight.
            Layout.minimumWidth: Math.min(root.compact && queueBadge.visible ? 60 : 100, implicitWidth)
            Layout.maximumWidth: Math.min(300, implicitWidth)
            implicitWidth: topNudge.implicitWidth + 20
            implicitHeight: 26
            radius: 13
            color: Qt.rgba(0.96, 0.62, 0.07, 0.11)
            border.width: 1
            border.color: Qt.rgba(0.96, 0.62, 0.07, 0.38)

            RowLayout {
                id: topNudge
                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                spacing: 5

                Icon {
                    Layout.preferredWidth: 11
                    Layout.preferredHeight: 11
                    size: 11
                    name: "clock"
                    color: Theme.amber
                }
                Label {
                    objectName: "topNudgeText"
                    Layout.fillWidth: true
                    text: call.nudge.text
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: Theme.amber
                    font.family: Theme.fontUi
                    font.pixelSize: 11
                }
                Icon {
                    objectName: "topNudgeClose"
                    Layout.preferredWidth: 10
                    Layout.preferredHeight: 10
                    size: 10
                    name: "x"
                    color: Theme.amber

                    MouseArea {
                        objectName: "dismiss"
                        anchors.fill: parent
                        anchors.margins: -6
                        cursorShape: Qt.PointingHandCursor
                        Accessible.role: Accessible.Button
                        Accessible.name: qsTr("Dismiss")
                        onClicked: call.nudge.dismiss()
                    }
                }
            }
        }

        QueueBadge {
            id: queueBadge
            Layout.alignment: Qt.AlignVCenter
        }

        Item {
            Layout.fillWidth: true
        }

        BandwidthMeter {
            id: meter
            objectName: "bandwidth"
            visible: root._live && root._meterFits
        }
    }

    // The call's controls, placed apart from the row beside them: what comes and goes there
    // (a nudge, callers waiting, the meter) never moves them under the pointer.
    RowLayout {
        id: controls
        objectName: "controls"
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        visible: call.state !== "completed"
        spacing: 6

        CallPill {
            id: muteBtn
            objectName: "topMute"
            iconOnly: root.compact
            iconName: call.muted ? "mic-off-fill" : "mic-fill"
            text: call.muted ? qsTr("Unmute") : qsTr("Mute")
            words: [qsTr("Mute"), qsTr("Unmute")]
            active: call.muted
            enabled: root._live
            onClicked: call.toggleMute()
        }
        CallPill {
            id: holdBtn
            objectName: "topHold"
            iconOnly: root.compact
            iconName: "pause"
            text: call.holdPending ? qsTr("Holding…") : call.othersHeld ? qsTr("Resume") : qsTr("Hold")
            words: [qsTr("Hold"), qsTr("Holding…"), qsTr("Resume")]
            active: call.othersHeld || call.holdPending
            enabled: root._live
            busy: call.holdPending
            onClicked: if (!holdBtn.busy) call.toggleHold()
        }
        CallPill {
            id: mergeBtn
            objectName: "topMerge"
            iconOnly: root.compact
            iconName: "plus"
            text: call.merging ? qsTr("Adding…") : qsTr("Add call")
            words: [qsTr("Add call"), qsTr("Adding…")]
            enabled: root._live
            busy: call.merging
            onClicked: {
                if (!mergeBtn.busy && root._v && root._v.mergeDialog)
                    root._v.mergeDialog.open()
            }
        }
        NoiseToggle {
            id: noise
            objectName: "topNoise"
            implicitHeight: 44
            steadyWidth: true
            iconOnly: root.compact
        }
        Rectangle {
            Layout.preferredWidth: 1
            Layout.preferredHeight: 28
            color: Theme.buttonBorder
        }
        Button {
            id: topEndBtn
            objectName: "topEndBtn"
            implicitHeight: 44
            leftPadding: 18
            rightPadding: 18
            hoverEnabled: true
            text: root._live ? qsTr("End call") : qsTr("Cancel")
            // As wide as the wider of its two words: the controls to its left keep their
            // place when Cancel turns into End call.
            implicitWidth: leftPadding + rightPadding + 16 + 8
                           + Math.max(cancelWidth.advanceWidth, endWidth.advanceWidth)
            scale: pressed ? 0.96 : 1

            TextMetrics {
                id: cancelWidth
                font.family: Theme.fontUi
                font.pixelSize: 14
                font.bold: true
                text: qsTr("Cancel")
            }
            TextMetrics {
                id: endWidth
                font.family: Theme.fontUi
                font.pixelSize: 14
                font.bold: true
                text: qsTr("End call")
            }
            Behavior on scale {
                NumberAnimation { duration: 90; easing.type: Easing.OutCubic }
            }
            Accessible.name: topEndBtn.text
            activeFocusOnTab: true
            // Return and Enter press it too, not only Space.
            Keys.onReturnPressed: topEndBtn.clicked()
            Keys.onEnterPressed: topEndBtn.clicked()
            FocusRing {
                shown: topEndBtn.visualFocus
                innerRadius: 12
            }
            onClicked: call.hangup()

            contentItem: RowLayout {
                spacing: 8

                Icon {
                    Layout.alignment: Qt.AlignVCenter
                    Layout.preferredWidth: 16
                    Layout.preferredHeight: 16
                    name: "phone-fill"
                    filled: true
                    size: 16
                    color: "white"
                    rotation: 135
                }
                Text {
                    Layout.alignment: Qt.AlignVCenter
                    text: topEndBtn.text
                    textFormat: Text.PlainText
                    color: "white"
                    font.family: Theme.fontUi
                    font.pixelSize: 14
                    font.bold: true
                }
            }
            background: Rectangle {
                radius: 12
                // The deeper red carries the white words in both modes.
                color: topEndBtn.hovered ? Qt.darker(Theme.redDark, 1.12) : Theme.redDark
            }
        }
    }
}

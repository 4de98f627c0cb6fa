// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrvixDialer

// The call controls under the transcript or at the bottom of the screen: a status row with the
// coaching nudge, the quiet-microphone warning and the noise switch, and the round mute, hold,
// add-call and end buttons. Empty once the call has ended: the wrap-up bar takes over.
Item {
    id: root

    // The in-call screen whose flags and functions this section reads.
    property Item view: null

    readonly property var _v: root.view
    readonly property bool _live: root._v ? root._v.live === true : false
    readonly property bool _ended: call.state === "completed"
    readonly property bool _inProgress: call.state === "in-progress"
    // The muted and held look: a deep amber disc in both modes, with a pale glyph that reads on it.
    readonly property color heldFill: "#78350F"
    readonly property color heldInk: "#FBBF24"
    // Waiting marks run only while someone can see them, and rest after a few seconds of an
    // answer that does not come.
    readonly property bool _animate: root.visible && Theme.motionLive
    // The pending hold's pulse and the merge's spin.
    readonly property alias holdPulse: holdPulseAnim
    readonly property alias mergeSpin: mergeSpinAnim
    // End, or Cancel while the call rings.
    readonly property alias endButton: endBtn
    // The controls the keyboard can be on, by what they do: the simple layout's bar has the same.
    readonly property var controls: ({ "mute": muteCtl.button, "hold": holdCtl.button, "merge": mergeCtl.button,
                                       "noise": noiseToggle, "end": endBtn })

    // Never asks the column for width: a long nudge would otherwise widen the transcript column.
    implicitWidth: 0
    implicitHeight: column.implicitHeight

    // An amber hint with a glyph, a one-line text and a close mark.
    component HintPill: Rectangle {
        id: pill

        property string glyph: ""
        property string text: ""
        property real maxTextWidth: 270
        readonly property alias label: hintText
        signal dismissed()

        width: Math.min(hintRow.implicitWidth + 20, statusRow.width)
        height: 24
        radius: 12
        color: Qt.rgba(0.96, 0.62, 0.07, 0.11)
        border.width: 1
        border.color: Qt.rgba(0.96, 0.62, 0.07, 0.38)

        RowLayout {
            id: hintRow
            anchors.centerIn: parent
            width: Math.min(implicitWidth, pill.width - 20)
            spacing: 5

            Icon {
                Layout.preferredWidth: 11
                Layout.preferredHeight: 11
                size: 11
                name: pill.glyph
                color: Theme.amber
            }
            Label {
                id: hintText
                Layout.fillWidth: true
                Layout.maximumWidth: pill.maxTextWidth
                text: pill.text
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.amber
                font.family: Theme.fontUi
                font.pixelSize: 10
            }
            Icon {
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
                    onClicked: pill.dismissed()
                }
            }
        }
    }

    // A round control over its caption.
    component RoundControl: ColumnLayout {
        id: ctl

        property string caption: ""
        property color captionColor: Theme.textDim
        property color fill: Theme.surfaceHover
        property color ring: Theme.buttonBorder
        // The "on" look and the fade fade in over time; add call switches at once.
        property bool smooth: true
        property bool live: false
        // Its request runs: the button stays where it is, under the pointer and with the
        // keyboard, faded, and a press asks nothing more until the request settles.
        property bool busy: false
        property string iconName: ""
        property bool iconFilled: false
        property real iconSize: 25
        property color iconColor: Theme.text
        readonly property alias button: btn
        readonly property alias hovered: btn.hovered
        readonly property alias glyph: glyph
        signal clicked()

        spacing: 4

        Button {
            id: btn
            objectName: ctl.objectName + "Btn"
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 46
            implicitHeight: 46
            padding: 0
            hoverEnabled: true
            enabled: ctl.live
            opacity: enabled && !ctl.busy ? 1 : 0.4
            scale: ctl.busy ? 1 : pressed ? 0.92 : hovered ? 1.04 : 1
            Behavior on opacity {
                enabled: ctl.smooth
                NumberAnimation { duration: 160 }
            }
            Behavior on scale {
                NumberAnimation { duration: 110; easing.type: Easing.OutCubic }
            }
            Accessible.name: ctl.caption
            activeFocusOnTab: true
            // Return and Enter press it too, not only Space.
            Keys.onReturnPressed: btn.clicked()
            Keys.onEnterPressed: btn.clicked()
            FocusRing {
                shown: btn.visualFocus
                innerRadius: 23
            }
            // Disabled (the call not live yet), the button loses the keyboard and gets it back
            // without the keyboard's reason: the ring comes back with it when the keyboard had it.
            property bool _keyboardHad: false
            onVisualFocusChanged: if (btn.enabled) btn._keyboardHad = btn.visualFocus
            onEnabledChanged: if (btn.enabled && btn._keyboardHad) Qt.callLater(() => { // qmllint disable
                if (btn.activeFocus)
                    btn.focusReason = Qt.TabFocusReason
            })
            onClicked: if (!ctl.busy) ctl.clicked()

            contentItem: Item {
                Icon {
                    id: glyph
                    anchors.centerIn: parent
                    name: ctl.iconName
                    filled: ctl.iconFilled
                    size: ctl.iconSize
                    color: ctl.iconColor
                    Behavior on color {
                        enabled: ctl.smooth
                        ColorAnimation { duration: 200 }
                    }
                }
            }
            background: Rectangle {
                radius: 23
                color: ctl.fill
                border.width: 1
                border.color: ctl.ring
                Behavior on color {
                    ColorAnimation { duration: 200 }
                }
                Behavior on border.color {
                    enabled: ctl.smooth
                    ColorAnimation { duration: 200 }
                }
            }
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: ctl.caption
            textFormat: Text.PlainText
            color: ctl.captionColor
            font.family: Theme.fontUi
            font.pixelSize: 10
        }
    }

    ColumnLayout {
        id: column
        width: root.width
        spacing: 0

        RowLayout {
            id: statusRow
            objectName: "statusRow"
            Layout.fillWidth: true
            Layout.bottomMargin: 6
            visible: !root._ended
            spacing: 8

            // Apart from the hints, on the row's foot: a nudge or a quiet-mic hint coming (on
            // more than one line in a narrow bar) moves it nowhere.
            NoiseToggle {
                id: noiseToggle
                objectName: "noiseToggle"
                compact: true
                steadyWidth: true
                Layout.alignment: Qt.AlignLeft | Qt.AlignBottom
            }
            Flow {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignBottom
                spacing: 8

                HintPill {
                    id: nudgeBar
                    objectName: "nudgeBar"
                    visible: root._inProgress && call.nudge.kind !== ""
                    glyph: "clock"
                    text: call.nudge.text
                    maxTextWidth: 270
                    onDismissed: call.nudge.dismiss()
                }
                HintPill {
                    objectName: "quietMicPill"
                    visible: root._inProgress && call.micTooQuiet
                    glyph: "mic"
                    text: qsTr("Your mic is quiet — move it closer or raise the input volume")
                    maxTextWidth: 300
                    onDismissed: call.dismissMicTooQuiet()
                }
            }
        }

        RowLayout {
            id: controls
            objectName: "controlsRow"
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: 4
            visible: !root._ended
            spacing: 22

            RoundControl {
                id: muteCtl
                objectName: "mute"
                live: root._live
                caption: call.muted ? qsTr("Unmute") : qsTr("Mute")
                fill: call.muted ? root.heldFill : muteCtl.hovered ? Theme.buttonBorder : Theme.surfaceHover
                ring: call.muted ? Theme.amber : Theme.buttonBorder
                iconName: call.muted ? "mic-off-fill" : "mic-fill"
                iconFilled: true
                iconSize: 22
                iconColor: call.muted ? root.heldInk : Theme.text
                onClicked: call.toggleMute()
            }
            RoundControl {
                id: holdCtl
                objectName: "hold"
                live: root._live
                busy: call.holdPending
                caption: call.holdPending ? qsTr("Holding…") : call.othersHeld ? qsTr("Resume") : qsTr("Hold")
                captionColor: call.othersHeld || call.holdPending ? Theme.amber : Theme.textDim
                fill: call.othersHeld ? root.heldFill : holdCtl.hovered ? Theme.buttonBorder : Theme.surfaceHover
                ring: call.othersHeld ? Theme.amber : Theme.buttonBorder
                iconName: call.othersHeld ? "phone-off" : "phone"
                iconSize: 25
                iconColor: call.othersHeld ? root.heldInk : Theme.text
                onClicked: call.toggleHold()

                // Finishes its cycle when the request settles, so the glyph never stays faded.
                SequentialAnimation {
                    id: holdPulseAnim
                    running: call.holdPending && root._animate
                    loops: Theme.loopsFor(800)
                    alwaysRunToEnd: true
                    NumberAnimation { target: holdCtl.glyph; property: "opacity"; to: 0.35; duration: 400 }
                    NumberAnimation { target: holdCtl.glyph; property: "opacity"; to: 1.0; duration: 400 }
                }
            }
            RoundControl {
                id: mergeCtl
                objectName: "merge"
                smooth: false
                live: root._live
                busy: call.merging
                caption: call.merging ? qsTr("Adding…") : qsTr("Add call")
                fill: mergeCtl.hovered ? Theme.buttonBorder : Theme.surfaceHover
                ring: call.merging ? Theme.brand : Theme.buttonBorder
                iconName: "plus"
                iconSize: 25
                iconColor: call.merging ? Theme.brandLight : Theme.text
                onClicked: {
                    if (root._v && root._v.mergeDialog)
                        root._v.mergeDialog.open()
                }

                NumberAnimation {
                    id: mergeSpinAnim
                    target: mergeCtl.glyph
                    property: "rotation"
                    from: 0
                    to: 360
                    duration: 900
                    loops: Theme.loopsFor(900)
                    running: call.merging && root._animate
                    onRunningChanged: {
                        if (!running)
                            mergeCtl.glyph.rotation = 0
                    }
                }
            }
            ColumnLayout {
                spacing: 4

                Button {
                    id: endBtn
                    objectName: "endBtn"
                    Layout.alignment: Qt.AlignHCenter
                    implicitWidth: 56
                    implicitHeight: 56
                    padding: 0
                    hoverEnabled: true
                    scale: pressed ? 0.92 : hovered ? 1.04 : 1
                    Behavior on scale {
                        NumberAnimation { duration: 110; easing.type: Easing.OutCubic }
                    }
                    Accessible.name: root._live ? qsTr("End call") : qsTr("Cancel call")
                    activeFocusOnTab: true
                    // Return and Enter press it too, not only Space.
                    Keys.onReturnPressed: endBtn.clicked()
                    Keys.onEnterPressed: endBtn.clicked()
                    FocusRing {
                        shown: endBtn.visualFocus
                        innerRadius: 28
                    }
                    onClicked: call.hangup()

                    contentItem: Item {
                        Icon {
                            anchors.centerIn: parent
                            name: "phone-fill"
                            filled: true
                            size: 25
                            color: "white"
                            rotation: 135
                        }
                    }
                    background: Rectangle {
                        radius: 28
                        gradient: Gradient {
                            GradientStop { position: 0; color: endBtn.hovered ? "#fb7185" : "#f43f5e" }
                            GradientStop { position: 1; color: Theme.red }
                        }
                    }
                }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: qsTr("End")
                    textFormat: Text.PlainText
                    color: Theme.textDim
                    font.family: Theme.fontUi
                    font.pixelSize: 10
                }
            }
        }
    }
}

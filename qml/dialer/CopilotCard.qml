// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Layouts
import OrvixDialer
import "CopilotCardLogic.js" as CopilotCardLogic

// The Live Copilot card of the dialer screen: the feature's state, the agent that will coach
// the next call, and rotating tips over an animated brand backdrop.
Item {
    id: root

    // The dialer screen whose state this block reads and writes.
    property Item screen: null
    // The same screen untyped, for reading its own members.
    readonly property var _s: root.screen

    // The card's motion plays only while it is seen, the window is in front and the feature is
    // on for the account, so a dialer behind another window or page paints nothing.
    readonly property bool animate: root.visible && Theme.motionLive && root.chipState !== "off"
                                    && root.chipState !== "unread"
    readonly property bool agentSet: !!root._s && root._s.agentMode === "agent" && root._s.agentId !== ""
    readonly property string chipState: CopilotCardLogic.chip(availability.copilotChecked === true,
                                                              availability.copilotEnabled === true,
                                                              availability.featuresFailed === true)
    readonly property string pillState: CopilotCardLogic.pill(availability.copilotChecked === true,
                                                              availability.copilotEnabled === true,
                                                              root.agentSet, availability.featuresFailed === true)
    readonly property real radius: Theme.radiusXl
    readonly property alias sweep: sweepAnim

    // Not in the compact layouts: the keypad pane stays free of it.
    visible: !!root._s && root._s.mode <= 1
    implicitWidth: 560
    implicitHeight: copilotCol.implicitHeight + 32
    Layout.fillWidth: true
    Layout.minimumWidth: 0
    Layout.maximumWidth: 560
    Layout.alignment: Qt.AlignHCenter
    Layout.topMargin: 6

    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: Theme.brandDark
    }

    Canvas {
        id: art
        objectName: "art"
        // Horizontal position of the light sweep, as a fraction of the width.
        property real phase: -0.4

        anchors.fill: parent
        onPhaseChanged: art.requestPaint()
        onWidthChanged: art.requestPaint()
        onHeightChanged: art.requestPaint()

        onPaint: {
            const ctx = art.getContext("2d")
            const w = art.width
            const h = art.height
            const r = Math.min(root.radius, w / 2, h / 2)
            ctx.reset()
            ctx.beginPath()
            ctx.moveTo(r, 0)
            ctx.lineTo(w - r, 0)
            ctx.arcTo(w, 0, w, r, r)
            ctx.lineTo(w, h - r)
            ctx.arcTo(w, h, w - r, h, r)
            ctx.lineTo(r, h)
            ctx.arcTo(0, h, 0, h - r, r)
            ctx.lineTo(0, r)
            ctx.arcTo(0, 0, r, 0, r)
            ctx.closePath()
            ctx.clip()

            const base = ctx.createLinearGradient(0, 0, w, h)
            base.addColorStop(0.0, Theme.brand)
            base.addColorStop(1.0, Theme.brandDark)
            ctx.fillStyle = base
            ctx.fillRect(0, 0, w, h)

            const glow = ctx.createRadialGradient(0.12 * w, 0, 0, 0.12 * w, 0, 0.5 * w)
            glow.addColorStop(0.0, "rgba(255,255,255,0.22)")
            glow.addColorStop(1.0, "rgba(255,255,255,0)")
            ctx.fillStyle = glow
            ctx.fillRect(0, 0, w, h)

            ctx.lineWidth = 1.2
            for (let k = 1; k <= 5; ++k) {
                ctx.strokeStyle = "rgba(255,255,255," + (0.16 - 0.025 * k) + ")"
                ctx.beginPath()
                ctx.arc(w - 34, h / 2, 22 * k, 0, 2 * Math.PI)
                ctx.stroke()
            }

            const x = art.phase * w
            const band = 0.18 * w
            const sweep = ctx.createLinearGradient(x - band - 0.5 * h, 0, x + band, h)
            sweep.addColorStop(0.0, "rgba(255,255,255,0)")
            sweep.addColorStop(0.5, "rgba(255,255,255,0.20)")
            sweep.addColorStop(1.0, "rgba(255,255,255,0)")
            ctx.fillStyle = sweep
            ctx.fillRect(0, 0, w, h)
        }

        // One pass when the card shows; it rests off the card.
        NumberAnimation {
            id: sweepAnim
            target: art; property: "phase"
            running: root.animate
            alwaysRunToEnd: true
            from: -0.4; to: 1.4; duration: 2600; easing.type: Easing.InOutSine
        }
    }

    SpotlightOverlay {
        anchors.fill: parent
        cornerRadius: root.radius
        tint: "white"
        strength: 0.14
        spotRadius: 220
        breathing: root.animate
    }

    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: "transparent"
        border.color: Qt.rgba(1, 1, 1, 0.20)
        border.width: 1
    }

    ColumnLayout {
        id: copilotCol
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        spacing: 12

        // Logo, title and strap line, and the agent pill beside them; where the three do not
        // fit whole on one line the pill moves under the title, so nothing is cut short.
        Item {
            id: header
            // The pill's width beside the title: its own, within the larger of 140 and 46 %.
            readonly property real pillBeside: Math.min(pill.implicitWidth, Math.max(140, 0.46 * root.width))
            // What the title with its chip, or the strap line, needs whole.
            readonly property real textNeed: Math.max(titleText.implicitWidth + 8 + chipBox.width, strap.implicitWidth)
            // The card's width inside its margins, known as soon as the card's is (the layout sets
            // this item's own only later).
            readonly property real room: Math.max(0, root.width - 32)
            readonly property bool pillBelow: header.textNeed > header.room - 52 - 12 - header.pillBeside
            // The first line's height: the logo's, or the title block's when taller.
            readonly property real lineHeight: Math.max(40, textCol.height, header.pillBelow ? 0 : pill.height)

            objectName: "copilotHeader"
            Layout.fillWidth: true
            implicitHeight: header.lineHeight + (header.pillBelow ? 10 + pill.height : 0)

            Rectangle {
                y: (header.lineHeight - height) / 2
                width: 40
                height: 40
                radius: 12
                color: Qt.rgba(1, 1, 1, 0.16)
                border.color: Qt.rgba(1, 1, 1, 0.22)
                border.width: 1

                Image {
                    anchors.centerIn: parent
                    width: 22
                    height: 22
                    sourceSize.width: 24
                    sourceSize.height: 24
                    smooth: true
                    source: "qrc:/qt/qml/OrvixDialer/assets/logo.svg"
                }
            }

            Column {
                id: textCol
                x: 52
                y: (header.lineHeight - height) / 2
                width: Math.max(0, header.room - 52 - (header.pillBelow ? 0 : 12 + header.pillBeside))
                // Only a card narrower than any window gives it trims the title and chip.
                clip: true
                spacing: 2

                // The chip goes under the title when both do not fit on the line.
                Flow {
                    width: textCol.width
                    spacing: 8

                    ReadText {
                        id: titleText
                        width: Math.min(implicitWidth, textCol.width)
                        height: Math.max(implicitHeight, chipBox.height)
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                        text: qsTr("Live Copilot")
                        color: "white"
                        font.family: Theme.fontUi
                        font.pixelSize: 15
                        font.bold: true
                    }
                    Item {
                        width: chipBox.width
                        height: titleText.height

                        Rectangle {
                            id: chipBox
                            anchors.verticalCenter: parent.verticalCenter
                            // As wide as its widest word: the title line, and whether the
                            // pill fits beside it, stay as the features are read.
                            width: Math.ceil(Math.max(upcomingTxt.implicitWidth, chipMetrics.advanceWidth(qsTr("UPCOMING")),
                                                      chipMetrics.advanceWidth(qsTr("ENABLED")),
                                                      chipMetrics.advanceWidth(qsTr("NOT READ")),
                                                      chipMetrics.advanceWidth(qsTr("NOT ENABLED")))) + 12
                            height: 16
                            radius: 8
                            color: Qt.rgba(1, 1, 1, 0.22)
                            border.color: Qt.rgba(1, 1, 1, 0.35)
                            border.width: 1

                            FontMetrics {
                                id: chipMetrics
                                font: upcomingTxt.font
                            }
                            ReadText {
                                id: upcomingTxt
                                objectName: "upcomingTxt"
                                anchors.centerIn: parent
                                text: root.chipState === "upcoming" ? qsTr("UPCOMING")
                                    : root.chipState === "enabled" ? qsTr("ENABLED")
                                    : root.chipState === "unread" ? qsTr("NOT READ") : qsTr("NOT ENABLED")
                                color: "white"
                                font.family: Theme.fontUi
                                font.pixelSize: 8
                                font.bold: true
                                font.letterSpacing: 0.8
                            }
                        }
                    }
                }
                ReadText {
                    id: strap
                    width: parent.width
                    text: Branding.shortName + " · " + qsTr("your next line, whispered live")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    color: Qt.rgba(1, 1, 1, 0.74)
                    font.family: Theme.fontUi
                    font.pixelSize: 11
                }
            }

            CopilotAgentPill {
                id: pill
                objectName: "agentPill"
                x: header.pillBelow ? 52 : header.room - width
                y: header.pillBelow ? header.lineHeight + 10 : (header.lineHeight - height) / 2
                width: header.pillBelow ? Math.min(pill.implicitWidth, Math.max(0, header.room - 52)) : header.pillBeside
                pillState: root.pillState
                agentName: root._s ? root._s.agentName : ""
                agentSet: root.agentSet
                animate: root.animate
                onActivated: if (root._s) root._s.showAgentPicker()
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Qt.rgba(1, 1, 1, 0.14)
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            Icon {
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 1
                name: "message"
                size: 14
                color: Qt.rgba(1, 1, 1, 0.8)
            }

            CopilotTips {
                id: tipBox
                objectName: "tipBox"
                Layout.fillWidth: true
                animate: root.animate
            }
        }
    }
}

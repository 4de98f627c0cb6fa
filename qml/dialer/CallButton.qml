// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import OrvixDialer

// The glossy Call pill. A light streak sweeps across it once when it becomes enabled or shows
// with the application active; otherwise nothing on it moves.
Button {
    id: root

    // Draws the hovered look without a pointer, for review pages.
    property bool hoverPreview: false
    // The streak may move: enabled, shown, and the application in front.
    readonly property bool live: root.enabled && root.visible && Theme.motionLive
    readonly property bool lit: root.hovered || root.hoverPreview
    // Position of the streak as a share of the width.
    property real phase: -0.4

    objectName: "callBtn"
    implicitWidth: 300
    implicitHeight: 56
    padding: 0
    hoverEnabled: true
    // Reached with Tab; a click leaves the typing where it was.
    focusPolicy: Qt.TabFocus
    scale: root.down ? 0.98 : 1
    Behavior on scale { NumberAnimation { duration: 110; easing.type: Easing.OutCubic } }
    Accessible.name: qsTr("Call")
    Keys.onReturnPressed: if (root.enabled) root.clicked()
    Keys.onEnterPressed: if (root.enabled) root.clicked()

    // Rests with the streak off the pill; each start begins a fresh sweep.
    NumberAnimation {
        id: sweep
        target: root; property: "phase"; from: -0.4; to: 1.4
        running: root.live
        alwaysRunToEnd: true
        duration: 1400; easing.type: Easing.InOutSine
    }

    contentItem: RowLayout {
        spacing: 9
        Item { Layout.fillWidth: true }
        Icon {
            name: "phone-fill"
            filled: true
            size: 17
            color: "white"
        }
        Text {
            Layout.alignment: Qt.AlignVCenter
            text: qsTr("Call")
            color: "white"
            font.family: Theme.fontUi
            font.pixelSize: 15
            font.weight: Font.DemiBold
        }
        Item { Layout.fillWidth: true }
    }

    background: Item {
        opacity: root.enabled ? 1 : 0.5
        Behavior on opacity { NumberAnimation { duration: 160 } }

        Rectangle {
            width: parent.width
            height: parent.height
            y: root.down ? 1 : 3
            radius: height / 2
            color: Qt.rgba(Theme.brandDark.r * 0.6, Theme.brandDark.g * 0.6, Theme.brandDark.b * 0.6, 0.45)
        }

        Rectangle {
            id: callPill
            anchors.fill: parent
            radius: height / 2
            border.width: 1
            border.color: Qt.darker(Theme.brandDark, 1.25)
            gradient: Gradient {
                GradientStop { position: 0.0; color: Qt.lighter(Theme.brand, root.lit ? 1.10 : 1.03) }
                GradientStop { position: 0.5; color: Theme.brand }
                GradientStop { position: 1.0; color: Theme.brandDark }
            }

            // Gloss cap: the upper part of a pill inset 2 px, cut off straight at its lower
            // edge, so its corners follow the pill's round ends rather than poke past them.
            Item {
                id: gloss
                x: 2
                y: 2
                width: parent.width - 4
                height: Math.round(parent.height * 0.48)
                clip: true

                Rectangle {
                    width: parent.width
                    height: callPill.height - 4
                    radius: height / 2
                    gradient: Gradient {
                        GradientStop { position: 0.0; color: Qt.rgba(1, 1, 1, 0.32) }
                        GradientStop { position: gloss.height / Math.max(1, callPill.height - 4); color: Qt.rgba(1, 1, 1, 0.08) }
                        GradientStop { position: 1.0; color: Qt.rgba(1, 1, 1, 0.08) }
                    }
                }
            }

            // Inner bevel.
            Rectangle {
                anchors.fill: parent
                anchors.margins: 1
                radius: callPill.radius - 1
                color: "transparent"
                border.width: 1
                border.color: Qt.rgba(1, 1, 1, 0.26)
            }
        }

        Canvas {
            id: callSheen
            anchors.fill: parent
            property real phase: root.phase
            onPhaseChanged: requestPaint()
            onWidthChanged: requestPaint()
            onPaint: {
                const ctx = getContext("2d")
                const w = width, h = height, r = h / 2
                ctx.reset()
                if (w <= 0 || h <= 0)
                    return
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
                const x = callSheen.phase * w
                const band = w * 0.09
                const g = ctx.createLinearGradient(x - band - h * 0.5, 0, x + band, h)
                g.addColorStop(0.00, Qt.rgba(1, 1, 1, 0))
                g.addColorStop(0.42, Qt.rgba(1, 1, 1, 0.10))
                g.addColorStop(0.50, Qt.rgba(1, 1, 1, 0.55))
                g.addColorStop(0.58, Qt.rgba(1, 1, 1, 0.10))
                g.addColorStop(1.00, Qt.rgba(1, 1, 1, 0))
                ctx.fillStyle = g
                ctx.fillRect(0, 0, w, h)
            }
        }

        SpotlightOverlay {
            anchors.fill: parent
            cornerRadius: height / 2
            tint: "white"
            strength: 0.16
            spotRadius: 120
        }
    }

    FocusRing {
        shown: root.visualFocus
        innerRadius: root.height / 2
    }

    HoverHandler { cursorShape: Qt.PointingHandCursor }
}

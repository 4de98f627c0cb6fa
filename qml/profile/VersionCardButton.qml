// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls.Basic
import OrvixDialer

// The version card's update action: outlined in the brand colour, or filled for the download.
Button {
    id: root

    // The text; also the accessible name.
    property string label: ""
    // Glyph before the label.
    property string iconName: ""
    // Filled brand background with white ink instead of the outline.
    property bool filled: false
    // Turns the glyph while work runs.
    property bool spinning: false
    // Drawn as off while its work runs; it still takes the press (its host ignores it), so a hand
    // resting on it as the work starts is not left on a dead control.
    property bool dimmed: false
    // Every label it may take: as wide as the widest, so a label changing moves nothing beside it.
    property var labels: []
    readonly property real _labelRoom: {
        let room = labelText.implicitWidth
        for (const l of root.labels)
            room = Math.max(room, Math.ceil(inkMetrics.advanceWidth(String(l))))
        return room
    }

    // The accent's ink tint on the outline: the accent itself is too dark to read on a dark card.
    readonly property color ink: root.filled ? "white" : Theme.brandLight

    implicitHeight: 34
    leftPadding: root.filled ? 16 : 14
    rightPadding: root.filled ? 16 : 14
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    scale: root.down && !Theme.reducedMotion ? 0.97 : 1
    Behavior on scale {
        enabled: !Theme.reducedMotion
        NumberAnimation { duration: 90 }
    }

    Accessible.role: Accessible.Button
    Accessible.name: root.label

    contentItem: Row {
        spacing: 6

        Icon {
            id: glyph
            objectName: "glyph"
            anchors.verticalCenter: parent.verticalCenter
            width: 13
            height: 13
            size: 13
            name: root.iconName
            color: root.ink

            RotationAnimation on rotation {
                id: spin
                running: root.spinning && !Theme.reducedMotion && root.visible
                    && Qt.application.state === Qt.ApplicationActive // qmllint disable
                from: 0
                to: 360
                duration: 800
                loops: Animation.Infinite
                // Each new run starts upright.
                onRunningChanged: if (!spin.running) glyph.rotation = 0
            }
        }
        Text {
            id: labelText
            anchors.verticalCenter: parent.verticalCenter
            width: root._labelRoom
            horizontalAlignment: Text.AlignHCenter
            text: root.label
            textFormat: Text.PlainText
            color: root.ink
            font.family: Theme.fontUi
            font.pixelSize: 12
            font.bold: true
        }
    }

    FontMetrics {
        id: inkMetrics
        font: labelText.font
    }

    background: Rectangle {
        radius: 9
        opacity: root.enabled && !root.dimmed ? 1 : 0.5
        color: root.filled ? (root.hovered ? Theme.brandDark : Theme.brand)
                           : (root.down || root.hovered ? Theme.brandSoft : "transparent")
        border.width: root.filled ? 0 : 1
        border.color: Theme.brand
    }

    FocusRing {
        objectName: "focusRing"
        shown: root.visualFocus
        innerRadius: 9
    }

    HoverHandler { cursorShape: Qt.PointingHandCursor }
}

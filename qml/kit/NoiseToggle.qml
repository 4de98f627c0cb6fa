// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import "NoiseToggleLogic.js" as Logic
import "KeyActivation.js" as KeyActivation

// The agent's switch for enhanced noise cancellation: a pill with a headset glyph, a label and
// a hand-drawn switch. It shows the effective state; without the entitlement it is locked.
Item {
    id: root

    // Smaller pill matching the status pills of the in-call strip.
    property bool compact: false
    // Draws the hovered look without a pointer, for previews of the kit.
    property bool hoverPreview: false
    // The call controller; the context object by default.
    property var controller: typeof call !== "undefined" ? call : null
    // The account's switches could not be read (a locked toggle then says so); from the
    // availability context object by default.
    property bool featuresUnread: typeof availability !== "undefined" && !!availability // qmllint disable
                                  && availability.featuresFailed === true // qmllint disable

    // The account is entitled to the feature.
    readonly property bool allowed: root.controller ? root.controller.noiseCancellationAllowed : false
    // The suppression is in effect.
    readonly property bool on: root.controller ? root.controller.noiseCancellationActive : false
    readonly property string visualState: Logic.state(root.allowed, root.on)
    readonly property var inks: Logic.colours(root.visualState, pointer.containsMouse || root.hoverPreview)

    function ink(v) {
        if (typeof v === "string")
            return v === "white" ? "#FFFFFF" : Theme[v]
        return Qt.rgba(v[0], v[1], v[2], v[3])
    }

    // The label's room fits its widest words in any state, so the pill keeps its width (and what
    // sits beside it its place) as the entitlement is read or the switch flips. The spare room is
    // shared out on both sides of the glyph, words and switch, which stay together.
    property bool steadyWidth: false
    // Only the glyph and the switch, for a bar too narrow for every word; the tooltip and the
    // accessible name still say what it is.
    property bool iconOnly: false
    // The pill's width with its words shown, whatever `iconOnly` says.
    readonly property real fullWidth: glyph.size + root._labelRoom + track.width + 2 * content.spacing
        + (root.compact ? 18 : 24)

    implicitWidth: root.iconOnly ? content.implicitWidth + (root.compact ? 18 : 24) : root.fullWidth
    readonly property real _labelRoom: !root.steadyWidth ? label.implicitWidth : Math.ceil(Math.max(label.implicitWidth,
                                                          plainMetrics.advanceWidth(qsTr("Noise cancel · off")),
                                                          plainMetrics.advanceWidth(qsTr("Noise cancel")),
                                                          root.compact ? 0 : boldMetrics.advanceWidth(qsTr("Noise cancel"))))
    implicitHeight: root.compact ? 24 : 32
    activeFocusOnTab: true
    Accessible.role: Accessible.CheckBox
    Accessible.name: qsTr("Noise cancellation")
    // The pill's words (locked, "off") and what the tooltip says.
    Accessible.description: label.text + " — " + tip.text
    Accessible.checkable: true
    Accessible.checked: root.on
    Accessible.onPressAction: root.toggle()
    Keys.onPressed: (event) => KeyActivation.press(event, () => root.toggle())

    // Flips the agent's preference; a locked toggle does nothing.
    function toggle() {
        if (root.allowed && root.controller)
            root.controller.setNoiseCancellation(!root.controller.noiseCancellation)
    }

    FocusRing {
        shown: root.activeFocus
        innerRadius: root.height / 2
    }

    Rectangle {
        id: pill
        objectName: "pill"
        anchors.fill: parent
        radius: Math.min(Theme.radiusPill, height / 2)
        color: root.ink(root.inks.fill)
        border.width: 1
        border.color: root.ink(root.inks.border)
        Behavior on color {
            ColorAnimation { duration: Theme.dur }
        }
        Behavior on border.color {
            ColorAnimation { duration: Theme.dur }
        }
    }

    Row {
        id: content
        anchors.centerIn: parent
        spacing: root.compact ? 6 : 8

        Icon {
            id: glyph
            anchors.verticalCenter: parent.verticalCenter
            width: size
            height: size
            size: root.compact ? 12 : 14
            name: "headset"
            color: root.ink(root.inks.glyph)
            Behavior on color {
                ColorAnimation { duration: Theme.dur }
            }
        }
        Text {
            id: label
            objectName: "label"
            anchors.verticalCenter: parent.verticalCenter
            visible: !root.iconOnly
            text: root.allowed ? qsTr("Noise cancel") : qsTr("Noise cancel · off")
            textFormat: Text.PlainText
            font.family: Theme.fontUi
            font.pixelSize: root.compact ? 10 : 11
            font.bold: Logic.labelBold(root.visualState, root.compact)
            color: root.ink(root.inks.label)
            Behavior on color {
                ColorAnimation { duration: Theme.dur }
            }
        }
        Rectangle {
            id: track
            objectName: "track"
            anchors.verticalCenter: parent.verticalCenter
            width: root.compact ? 26 : 30
            height: root.compact ? 14 : 16
            radius: height / 2
            color: root.ink(root.inks.track)
            border.width: 1
            border.color: root.ink(root.inks.trackBorder)
            Behavior on color {
                ColorAnimation { duration: Theme.dur }
            }

            Rectangle {
                id: knob
                objectName: "knob"
                y: 2
                x: root.on ? track.width - width - 2 : 2
                width: root.compact ? 10 : 12
                height: width
                radius: width / 2
                color: root.ink(root.inks.knob)
                Behavior on color {
                    ColorAnimation { duration: Theme.dur }
                }
                Behavior on x {
                    NumberAnimation { duration: Theme.durFast; easing.type: Easing.OutCubic }
                }
            }
        }
    }

    FontMetrics {
        id: plainMetrics
        font.family: label.font.family
        font.pixelSize: label.font.pixelSize
    }
    FontMetrics {
        id: boldMetrics
        font.family: label.font.family
        font.pixelSize: label.font.pixelSize
        font.bold: true
    }

    MouseArea {
        id: pointer
        objectName: "pointer"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Logic.clickable(root.visualState) ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: root.toggle()
    }

    PlainToolTip {
        id: tip
        objectName: "tooltip"
        // Not for a toggle taken out of the window with its bar.
        visible: (pointer.containsMouse || root.activeFocus) && root.Window.window !== null
        delay: 300
        text: root.visualState === "locked"
            ? (root.featuresUnread ? qsTr("Your account's features could not be read, so this stays off until they are.")
                                   : qsTr("Not enabled for your account — contact your admin."))
            : root.visualState === "on"
                ? qsTr("Enhanced noise cancellation is on. Background voices, fans and keyboard noise are removed before your audio leaves this machine.")
                : qsTr("Turn on to remove background voices, fans and keyboard noise from your microphone.")
    }
}

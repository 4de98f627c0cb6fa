// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls.Basic
import "ActionButtonLogic.js" as Logic

// A labelled secondary action with an icon, a busy spinner and a reason shown when it is
// disabled. Its width follows the label only, so it never changes size while busy.
Button {
    id: root

    // The text; also the accessible name.
    property string label: ""
    // Glyph shown before the label.
    property string iconName: ""
    // Work in progress: disabled, and the icon slot spins "refresh".
    property bool busy: false
    // Filled accent style for the one most likely action of a surface.
    property bool primary: false
    // Tooltip and accessible description while there is no disabled reason.
    property string hint: ""
    // When set, the button is disabled and this is its tooltip and description.
    property string disabledReason: ""
    // Draws the hovered look without a pointer, for previews of the kit.
    property bool hoverPreview: false

    readonly property string visualState: Logic.state(root.enabled, root.down, root.hovered || root.hoverPreview)
    readonly property string tooltipText: Logic.tooltip(root.hint, root.disabledReason)
    readonly property bool spinning: root.busy && !Theme.reducedMotion
    readonly property bool animate: !Theme.reducedMotion

    function ink(v) {
        if (typeof v === "string") {
            if (v === "white")
                return "#FFFFFF"
            return v === "transparent" ? "transparent" : Theme[v]
        }
        if (v.rgba)
            return Qt.rgba(v.rgba[0], v.rgba[1], v.rgba[2], v.rgba[3])
        if (v.lighter)
            return Qt.lighter(Theme.brand, v.lighter)
        return Qt.darker(Theme.brand, v.darker)
    }

    enabled: !root.busy && root.disabledReason === ""
    hoverEnabled: true
    implicitWidth: 14 + 7 + labelText.implicitWidth + 26
    implicitHeight: 32
    padding: 0
    scale: root.down && root.animate ? 0.98 : 1.0
    Behavior on scale {
        enabled: root.animate
        NumberAnimation { duration: Theme.durFast }
    }

    // A focused button takes Return and Enter as well as Space.
    Keys.onReturnPressed: if (root.enabled) root.clicked()
    Keys.onEnterPressed: if (root.enabled) root.clicked()

    Accessible.role: Accessible.Button
    Accessible.name: root.label
    Accessible.description: root.tooltipText

    contentItem: Item {
        Row {
            anchors.centerIn: parent
            spacing: 7

            Icon {
                id: glyph
                objectName: "glyph"
                anchors.verticalCenter: parent.verticalCenter
                width: 14
                height: 14
                size: 14
                name: root.busy ? "refresh" : root.iconName
                color: root.ink(Logic.iconInk(root.visualState, root.primary))

                RotationAnimation on rotation {
                    running: root.spinning && root.visible
                        && Qt.application.state === Qt.ApplicationActive // qmllint disable
                    from: 0
                    to: 360
                    duration: 900
                    loops: Animation.Infinite
                }
            }
            Text {
                id: labelText
                objectName: "label"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, Math.min(implicitWidth, root.width - 14 - 7 - 26))
                text: root.label
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: root.ink(Logic.labelInk(root.visualState, root.primary))
                font.family: Theme.fontUi
                font.pixelSize: 12
                font.weight: root.primary ? Font.Medium : Font.Normal
            }
        }
    }

    background: Item {
        implicitWidth: root.implicitWidth
        implicitHeight: 32
        opacity: root.enabled ? 1.0 : 0.5
        Behavior on opacity {
            enabled: root.animate
            NumberAnimation { duration: Theme.durFast }
        }

        Rectangle {
            id: fill
            anchors.fill: parent
            radius: Theme.radius
            color: root.ink(Logic.fill(root.visualState, root.primary))
            border.width: root.primary ? 0 : 1
            border.color: root.ink(Logic.border(root.visualState, root.hovered || root.hoverPreview))
            Behavior on color {
                enabled: root.animate
                ColorAnimation { duration: Theme.durFast }
            }
        }
        Rectangle {
            id: focusRing
            objectName: "focusRing"
            anchors.fill: parent
            anchors.margins: -3
            radius: Theme.radius + 3
            color: "transparent"
            border.width: 2
            // The accent's text tint, as on every ring: the plain accent is too dark on dark.
            border.color: Theme.brandLight
            opacity: root.visualFocus ? 1 : 0
            Behavior on opacity {
                enabled: root.animate
                NumberAnimation { duration: Theme.durFast }
            }
        }
    }

    PlainToolTip {
        objectName: "tooltip"
        // With the keyboard on it too: its words are not only the pointer's.
        visible: (root.hovered || root.visualFocus) && root.tooltipText !== ""
        delay: 400
        text: root.tooltipText
    }
}

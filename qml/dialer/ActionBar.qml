// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import OrvixDialer
import "DialPadLogic.js" as DialPadLogic

// The in-call controls shown under the Call button. Outside a call only "Keypad" is enabled:
// it hands the keyboard to the pad above.
RowLayout {
    id: root

    // Narrow layouts tighten the bar.
    property bool stacked: false
    // The tiniest layout: the labels give way to tooltips whatever the width.
    property bool tiny: false
    readonly property var entries: [
        { "icon": "user", "label": qsTr("Add call"), "inCallOnly": true },
        { "icon": "pause", "label": qsTr("Hold"), "inCallOnly": true },
        { "icon": "shuffle", "label": qsTr("Transfer"), "inCallOnly": true },
        { "icon": "keypad", "label": qsTr("Keypad"), "inCallOnly": false }
    ]
    // Icons alone, named by their tooltips and accessible names, wherever a label would be cut.
    readonly property bool iconsOnly: root.tiny
        || !DialPadLogic.actionLabelsFit(root.width, root.entries.length, root.spacing, root.stacked ? 8 : 16,
                                         15, 7, Math.max(...root.entries.map(e => metrics.advanceWidth(e.label))))

    readonly property bool inCall: typeof call !== "undefined" && call !== null && call.state !== "idle" // qmllint disable

    // "Keypad" was pressed.
    signal keypadWanted()

    spacing: root.stacked ? 6 : 12

    FontMetrics {
        id: metrics
        font.family: Theme.fontUi
        font.pixelSize: 13
    }

    Repeater {
        model: root.entries

        Button {
            id: btn
            required property var modelData

            objectName: "action_" + modelData.icon
            Layout.fillWidth: true
            Layout.preferredWidth: 0
            Layout.minimumWidth: 0
            Layout.preferredHeight: 42
            enabled: !modelData.inCallOnly || root.inCall
            opacity: enabled ? 1 : 0.5
            hoverEnabled: true
            // Reached with Tab; a click leaves the keyboard where it was.
            focusPolicy: Qt.TabFocus
            leftPadding: root.stacked ? 8 : 16
            rightPadding: root.stacked ? 8 : 16
            topPadding: 0
            bottomPadding: 0
            Accessible.name: modelData.label
            // Space clicks by itself (the style's own); Return and Enter do too.
            Keys.onReturnPressed: if (btn.enabled) btn.clicked()
            Keys.onEnterPressed: if (btn.enabled) btn.clicked()
            onClicked: if (btn.modelData.icon === "keypad") root.keypadWanted()

            FocusRing {
                shown: btn.visualFocus
                innerRadius: 12
            }

            // Centred icon and label; the label elides when the cell is too tight for it.
            contentItem: Item {
                implicitWidth: content.implicitWidth
                implicitHeight: content.implicitHeight
                RowLayout {
                    id: content
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, parent.width)
                    spacing: 7
                    Icon {
                        name: btn.modelData.icon
                        size: 15
                        color: Theme.textDim
                    }
                    Text {
                        visible: !root.iconsOnly
                        Layout.fillWidth: true
                        Layout.minimumWidth: 0
                        Layout.alignment: Qt.AlignVCenter
                        text: btn.modelData.label
                        color: Theme.textDim
                        elide: Text.ElideRight
                        font.family: Theme.fontUi
                        font.pixelSize: 13
                    }
                }
            }
            background: Rectangle {
                radius: 12
                border.width: 1
                border.color: Theme.border
                color: btn.hovered && btn.enabled
                    ? (Theme.dark ? Qt.rgba(1, 1, 1, 0.04) : Qt.rgba(0, 0, 0, 0.025))
                    : "transparent"
                Behavior on color { ColorAnimation { duration: Theme.durFast } }
            }

            HoverHandler { cursorShape: Qt.PointingHandCursor }
            PlainToolTip {
                objectName: "actionTip"
                visible: root.iconsOnly && (btn.hovered || btn.visualFocus)
                delay: 300
                text: btn.modelData.label
            }
        }
    }
}

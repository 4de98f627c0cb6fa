// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "KeypadKeys.js" as KeypadKeys

// The twelve-key dial pad. A click plays the key's tone itself, so every pad sounds wherever it
// is placed, then reports the key; the number belongs to the embedder.
ColumnLayout {
    id: root

    // Written by the embedder (whether its number is non-empty); nothing here depends on it.
    property bool hasValue: false
    // Spacing between keys.
    readonly property int gap: KeypadKeys.gapFor(width)

    // A key was clicked; emitted after its tone was requested.
    signal press(string digit)
    // For the embedder's delete handler; the pad has no delete key and never emits it.
    signal backspace()

    // Gives the keyboard to the first key, with its ring, so digits and arrows work the pad.
    function focusFirstKey() {
        keys.itemAt(0).forceActiveFocus(Qt.TabFocusReason)
    }

    Layout.minimumWidth: 0
    spacing: 0

    GridLayout {
        id: grid
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.minimumWidth: 0
        columns: 3
        rowSpacing: root.gap
        columnSpacing: root.gap

        Repeater {
            id: keys
            model: KeypadKeys.keys

            Button {
                id: key
                required property string modelData
                required property int index
                readonly property string subLabel: KeypadKeys.subLabel(modelData)

                objectName: "key_" + modelData
                Layout.preferredWidth: 0
                Layout.minimumWidth: 0
                Layout.fillWidth: true
                Layout.preferredHeight: 54
                Layout.minimumHeight: 44
                Layout.maximumHeight: 76
                Layout.fillHeight: true
                hoverEnabled: true
                // Reached with Tab; a click leaves the typing where it was.
                focusPolicy: Qt.TabFocus
                padding: 0
                opacity: 0
                scale: down ? 0.94 : 1
                transform: Translate { id: shift; y: 6 }
                Accessible.role: Accessible.Button
                Accessible.name: modelData
                // The letters under the digit, as on the key.
                Accessible.description: key.subLabel
                Keys.onReturnPressed: key.clicked()
                Keys.onEnterPressed: key.clicked()

                Behavior on scale {
                    NumberAnimation { duration: 90; easing.type: Easing.OutCubic }
                }

                onClicked: {
                    if (typeof dtmf !== "undefined" && dtmf)
                        dtmf.play(modelData)
                    root.press(modelData)
                }

                contentItem: ColumnLayout {
                    spacing: 0
                    Item { Layout.fillHeight: true }
                    Text {
                        Layout.alignment: Qt.AlignHCenter
                        text: key.modelData
                        color: Theme.text
                        font.family: Theme.fontMono
                        font.pixelSize: 22
                        font.weight: Font.Medium
                    }
                    Text {
                        Layout.alignment: Qt.AlignHCenter
                        visible: key.subLabel !== ""
                        text: key.subLabel
                        color: Theme.textFaint
                        font.family: Theme.fontUi
                        font.pixelSize: 9
                        font.letterSpacing: 1.1
                        font.weight: Font.Medium
                    }
                    Item { Layout.fillHeight: true }
                }

                background: Rectangle {
                    radius: 14
                    border.width: 1
                    color: key.down ? Theme.brandSoft : (key.hovered ? Theme.surfaceHover : Theme.surfaceSubtle)
                    border.color: key.hovered ? Theme.buttonBorderHi : Theme.buttonBorder
                    Behavior on color { ColorAnimation { duration: 160 } }
                    Behavior on border.color { ColorAnimation { duration: 160 } }

                    Rectangle {
                        anchors.top: parent.top
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.margins: 1
                        height: 1
                        radius: 14
                        color: Theme.dark ? Qt.rgba(1, 1, 1, 0.06) : Qt.rgba(0, 0, 0, 0.04)
                    }
                    SpotlightOverlay {
                        anchors.fill: parent
                        cornerRadius: 14
                        tint: Theme.brandLight
                        strength: 0.22
                        spotRadius: 90
                    }
                }

                FocusRing {
                    shown: key.visualFocus
                    innerRadius: 14
                }

                // The staggered fade-up runs once per creation of the key, reduced motion or not.
                SequentialAnimation {
                    id: entrance
                    PauseAnimation { duration: key.index * Theme.stagger }
                    ParallelAnimation {
                        NumberAnimation {
                            target: key; property: "opacity"; to: 1; duration: Theme.dur
                            easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeCurve
                        }
                        NumberAnimation {
                            target: shift; property: "y"; to: 0; duration: Theme.dur
                            easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeCurve
                        }
                    }
                }
                Component.onCompleted: entrance.start()
            }
        }
    }
}

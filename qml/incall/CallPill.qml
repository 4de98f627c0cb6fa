// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrvixDialer

// A labelled call control of the simple layout's call bar: a glyph and a word on a pill, amber
// while its "on" state (muted, on hold) holds. The user handles `clicked`.
Button {
    id: root

    // The kit glyph drawn before the text; solid when its name says "-fill".
    property string iconName: ""
    // Paints the "on" state.
    property bool active: false
    // Its request runs: the pill stays where it is, under the pointer and with the keyboard, at
    // full strength with a turning glyph (its word, "Holding…", its accessible name and, when
    // only the glyph shows, its tooltip), and a press asks nothing more until the request settles.
    property bool busy: false
    // Only the glyph, for a card too narrow for every word; the word moves to the tooltip.
    property bool iconOnly: false
    // Every word the pill may show (Mute and Unmute, Hold and Resume…): it keeps the width of
    // the widest, so a changing word does not move the controls beside it under the pointer.
    property var words: []
    // The pill's width with its word shown, whatever `iconOnly` says.
    readonly property real fullWidth: leftPadding + rightPadding + 16 + 8 + root._wordWidth

    // Reads the metrics' font, so it is measured again once the font is set.
    readonly property real _wordWidth: {
        let w = wordMetrics.font.pixelSize > 0 ? wordMetrics.advanceWidth(root.text) : 0
        for (const s of root.words)
            w = Math.max(w, wordMetrics.advanceWidth(s))
        return Math.ceil(w)
    }
    FontMetrics {
        id: wordMetrics
        font.family: Theme.fontUi
        font.pixelSize: 13
        font.weight: Font.Medium
    }

    implicitWidth: root.iconOnly ? leftPadding + rightPadding + 16 : root.fullWidth
    implicitHeight: 44
    leftPadding: 14
    rightPadding: 14
    hoverEnabled: true
    opacity: enabled ? 1 : 0.4
    Behavior on opacity {
        NumberAnimation { duration: 160 }
    }

    Accessible.name: root.text
    activeFocusOnTab: true
    // Return and Enter press it too, not only Space.
    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()
    FocusRing {
        shown: root.visualFocus
        innerRadius: 12
    }
    // Disabled (the call not live yet), the pill loses the keyboard and gets it back without the
    // keyboard's reason: the ring comes back with it when the keyboard had it.
    property bool _keyboardHad: false
    onVisualFocusChanged: if (root.enabled) root._keyboardHad = root.visualFocus
    onEnabledChanged: if (root.enabled && root._keyboardHad) Qt.callLater(() => { // qmllint disable
        if (root.activeFocus)
            root.focusReason = Qt.TabFocusReason
    })

    contentItem: Item {
        RowLayout {
            anchors.centerIn: parent
            spacing: 8

            Icon {
                id: pillIcon
                objectName: "pillIcon"
                Layout.alignment: Qt.AlignVCenter
                Layout.preferredWidth: 16
                Layout.preferredHeight: 16
                size: 16
                name: root.busy ? "refresh" : root.iconName
                filled: !root.busy && root.iconName.indexOf("-fill") >= 0
                color: root.active ? Theme.amber : Theme.text

                RotationAnimation on rotation {
                    id: spin
                    running: root.busy && root.visible && Theme.motionLive
                             && Qt.application.state === Qt.ApplicationActive // qmllint disable
                    from: 0
                    to: 360
                    duration: 900
                    // A few turns, then it rests: a request that hangs does not keep it moving.
                    loops: Theme.loopsFor(900)
                    // Never rest tilted.
                    onRunningChanged: if (!spin.running) pillIcon.rotation = 0
                }
            }
            Text {
                objectName: "pillText"
                Layout.alignment: Qt.AlignVCenter
                visible: !root.iconOnly
                text: root.text
                textFormat: Text.PlainText
                color: root.active ? Theme.amber : Theme.text
                font.family: Theme.fontUi
                font.pixelSize: 13
                font.weight: Font.Medium
            }
        }
    }

    PlainToolTip {
        visible: root.iconOnly && (root.hovered || root.visualFocus)
        text: root.text
    }

    background: Rectangle {
        objectName: "pillFace"
        radius: 12
        // Theme washes, so the pill shows on the light surfaces too.
        color: root.active ? Qt.rgba(0.96, 0.62, 0.07, 0.14)
                           : root.hovered ? Theme.buttonBorder : Theme.surfaceHover
        border.width: 1
        border.color: root.active ? Theme.amber : Theme.buttonBorder
        Behavior on color {
            ColorAnimation { duration: 160 }
        }
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "PresenceModes.js" as PresenceModes
import "KeyActivation.js" as KeyActivation

// The agent's presence pill. It shows the mode it is given and reports a choice through `pick`;
// the owner changes the presence and feeds the new mode back.
Rectangle {
    id: root

    // The presence mode to show: "available", "away" or "dnd".
    property string mode: "away"
    // A presence change is in flight: dimmed, and the pill does not open.
    property bool updating: false
    // Dot only, for a narrow header.
    property bool compact: false
    // Presentation of each mode, keyed by mode.
    readonly property var meta: {
        var m = {}
        for (var i = 0; i < PresenceModes.order.length; ++i) {
            var k = PresenceModes.order[i]
            var e = PresenceModes.meta[k]
            var c = Theme[e.colorKey]
            m[k] = { "label": e.label, "sub": e.sub, "color": c, "dot": c }
        }
        return m
    }
    // The entry of the current mode; "away" for an empty or unknown mode.
    readonly property var cur: PresenceModes.isKnown(mode) ? meta[mode] : meta["away"]
    // The popup, for hosts and review pages that open it.
    readonly property alias popup: popup

    signal pick(string mode)

    // Opens the chooser unless a change is in flight.
    function openChooser() {
        if (!root.updating)
            popup.open()
    }
    // Picks a mode from the chooser: a new mode is reported, the chooser closes either way.
    function choose(mode) {
        if (mode !== root.mode)
            root.pick(mode)
        popup.close()
    }

    function tint(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }

    // The pill is as wide as its longest label whatever the mode: a change of presence moves
    // nothing beside it. The spare room is shared out on both sides of the dot, label and caret,
    // which stay together.
    readonly property real _labelRoom: {
        let w = 0
        for (let i = 0; i < PresenceModes.order.length; ++i)
            w = Math.max(w, labelMetrics.advanceWidth(PresenceModes.meta[PresenceModes.order[i]].label))
        return Math.ceil(w)
    }

    FontMetrics {
        id: labelMetrics
        font.family: Theme.fontUi
        font.pixelSize: 11
        font.bold: true
    }

    implicitWidth: content.implicitWidth + 22 + (root.compact ? 0 : Math.max(0, root._labelRoom - modeLabel.Layout.preferredWidth))
    implicitHeight: 28
    radius: 14
    color: tint(cur.color, 0.16)
    border.width: 1
    border.color: cur.color
    opacity: updating ? 0.6 : 1
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: qsTr("Presence: %1").arg(root.cur.label)
    Accessible.onPressAction: root.openChooser()
    Keys.onPressed: event => KeyActivation.press(event, root.openChooser)

    FocusRing {
        shown: root.activeFocus
        innerRadius: root.radius
    }

    RowLayout {
        id: content
        anchors.centerIn: parent
        spacing: 7

        Rectangle {
            implicitWidth: 8
            implicitHeight: 8
            radius: 4
            color: root.cur.dot
        }
        Text {
            id: modeLabel
            objectName: "modeLabel"
            visible: !root.compact
            text: root.cur.label
            Layout.preferredWidth: Math.ceil(implicitWidth)
            color: root.cur.color
            font.family: Theme.fontUi
            font.pixelSize: 11
            font.bold: true
        }
        Text {
            objectName: "caret"
            visible: !root.compact
            text: "▾"
            color: Theme.textFaint
            font.family: Theme.fontUi
            font.pixelSize: 9
        }
    }

    MouseArea {
        anchors.fill: parent
        enabled: !root.updating
        cursorShape: Qt.PointingHandCursor
        onClicked: root.openChooser()
    }

    Popup {
        id: popup
        y: root.height + 6
        x: root.width - width
        width: 268
        padding: 6
        topMargin: 8
        bottomMargin: 8
        modal: true
        dim: false
        focus: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

        background: Rectangle {
            radius: 14
            color: Theme.bgTop
            border.width: 1
            border.color: Theme.borderHover
        }

        contentItem: Column {
            id: choices
            spacing: 2

            Repeater {
                model: PresenceModes.order

                Rectangle {
                    id: row
                    required property string modelData
                    readonly property var entry: root.meta[modelData]
                    readonly property bool selected: modelData === root.mode

                    // By id: a row's parent is gone for a moment while the chooser is torn down.
                    width: choices.width
                    height: 54
                    radius: 10
                    color: selected ? root.tint(entry.color, 0.14)
                                    : (rowMouse.containsMouse ? Theme.surfaceHover : "transparent")
                    border.width: selected ? 1 : 0
                    border.color: root.tint(entry.color, 0.55)
                    Accessible.role: Accessible.RadioButton
                    Accessible.name: row.entry.label
                    Accessible.description: row.entry.sub
                    Accessible.checkable: true
                    Accessible.checked: row.selected
                    Accessible.onPressAction: root.choose(row.modelData)

                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 12
                        anchors.rightMargin: 12
                        spacing: 11

                        Rectangle {
                            implicitWidth: 12
                            implicitHeight: 12
                            radius: 6
                            color: row.entry.dot
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 1
                            Text {
                                Layout.fillWidth: true
                                text: row.entry.label
                                color: Theme.text
                                elide: Text.ElideRight
                                font.family: Theme.fontUi
                                font.pixelSize: 13
                                font.bold: true
                            }
                            Text {
                                Layout.fillWidth: true
                                text: row.entry.sub
                                color: Theme.textDim
                                elide: Text.ElideRight
                                font.family: Theme.fontUi
                                font.pixelSize: 11
                            }
                        }
                        Text {
                            visible: row.selected
                            text: "✓"
                            color: row.entry.color
                            font.family: Theme.fontUi
                            font.pixelSize: 14
                            font.bold: true
                        }
                    }

                    MouseArea {
                        id: rowMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.choose(row.modelData)
                    }
                }
            }
        }
    }
}

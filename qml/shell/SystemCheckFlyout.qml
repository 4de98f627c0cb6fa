// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import OrvixDialer
import "SystemCheckLogic.js" as Logic
import "NavLogic.js" as NavLogic
import "../kit/KeyActivation.js" as KeyActivation

// "System check": drops under the settings button while the pointer rests on it or the keyboard
// is on it. The host binds anchorHovered to the button's hover, anchorFocused to its keyboard
// focus and blocked to the settings sheet being open. Tab from the button enters the flyout
// (takeKeyboard()); Tab from its last control goes on from the button, Backtab and Escape go back to it.
Popup {
    id: root

    // The button it hangs from.
    property Item anchorItem: null
    property bool anchorHovered: false
    property bool anchorFocused: false
    // Nothing opens while this holds (the settings sheet is up).
    property bool blocked: false

    // The live microphone check, which the status strip shows too; null without one.
    property var mic: typeof micCheck !== "undefined" ? micCheck : null // qmllint disable
    readonly property var entries: Logic.rows(systemInfo.checks, root.mic ? root.mic.state : "",
                                              NavLogic.micLabel(root.mic ? root.mic.state : ""))
    readonly property string overall: Logic.overall(root.entries)
    // What to do while the connection fails.
    readonly property string hint: Logic.hint(systemInfo.checks)
    readonly property color overallColor: Theme[Logic.tone(root.overall)]

    // The button was clicked: go away before the sheet opens.
    function dismiss() {
        openTimer.stop()
        root.close()
    }
    // Tab from the button: the keyboard onto the flyout's control; false while it is closed.
    function takeKeyboard() {
        if (!root.opened)
            return false
        recheck.forceActiveFocus(Qt.TabFocusReason)
        return true
    }
    // The keyboard out of the flyout: on to what follows the button, or back onto it (closing
    // the flyout when `closing`). The focus moves first, so the closing popup has none to hand back.
    function _leave(forward, closing) {
        if (!root.anchorItem)
            return
        if (forward)
            root.anchorItem.nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
        else
            root.anchorItem.forceActiveFocus(Qt.BacktabFocusReason)
        if (forward || closing)
            root.close()
    }

    function _label(key) {
        switch (key) {
        case "os": return qsTr("Operating system")
        case "net": return qsTr("Internet")
        case "mic": return qsTr("Microphone")
        default: return qsTr("Speakers / headset")
        }
    }

    objectName: "sysFlyout"
    parent: root.anchorItem
    x: root.anchorItem ? root.anchorItem.width - root.width : 0
    y: root.anchorItem ? root.anchorItem.height + 8 : 0
    width: 252
    padding: 10
    modal: false
    dim: false
    // Opened by hovering: it never takes the focus from what the agent is typing into, so
    // Escape reaches it through a window shortcut instead.
    focus: false
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    // Named for a screen reader (the popup's own item is what it meets).
    Component.onCompleted: root.contentItem.parent.title = qsTr("System check")
    onAnchorHoveredChanged: root.anchorHovered ? openTimer.restart() : closeTimer.restart()
    onAnchorFocusedChanged: root.anchorFocused ? openTimer.restart() : closeTimer.restart()
    onActiveFocusChanged: if (!root.activeFocus) closeTimer.restart()

    Shortcut {
        sequences: ["Escape"]
        enabled: root.opened
        // From inside, the keyboard goes back to the button.
        onActivated: root.activeFocus ? root._leave(false, true) : root.close()
    }

    Timer {
        id: openTimer
        interval: 350
        onTriggered: if ((root.anchorHovered || root.anchorFocused) && !root.blocked && root.anchorItem) root.open()
    }
    Timer {
        id: closeTimer
        interval: 300
        onTriggered: if (!root.anchorHovered && !content.hovered && !root.anchorFocused && !root.activeFocus) root.close()
    }

    background: Rectangle {
        radius: 12
        color: Theme.bgTop
        border.width: 1
        border.color: Theme.borderHover
    }

    contentItem: Item {
        id: content
        readonly property bool hovered: hover.hovered
        implicitWidth: column.implicitWidth
        implicitHeight: column.implicitHeight

        HoverHandler {
            id: hover
            onHoveredChanged: if (!hovered) closeTimer.restart()
        }

        ColumnLayout {
            id: column
            anchors.fill: parent
            spacing: 6

            RowLayout {
                Layout.fillWidth: true
                spacing: 6

                Text {
                    text: qsTr("System check")
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.family: Theme.fontUi
                    font.pixelSize: 12
                    font.bold: true
                }
                Item { Layout.fillWidth: true }
                Rectangle {
                    objectName: "sysPill"
                    Layout.preferredHeight: 18
                    Layout.preferredWidth: pillText.implicitWidth + 14
                    radius: 9
                    Accessible.role: Accessible.StaticText
                    Accessible.name: qsTr("Status: %1").arg(pillText.text)
                    color: Qt.rgba(root.overallColor.r, root.overallColor.g, root.overallColor.b, 0.16)
                    border.width: 1
                    border.color: root.overallColor
                    Text {
                        id: pillText
                        objectName: "sysPillText"
                        anchors.centerIn: parent
                        Accessible.ignored: true
                        text: Logic.pill(root.overall) === "ready" ? qsTr("Ready")
                            : Logic.pill(root.overall) === "issues" ? qsTr("Issues") : qsTr("Checking")
                        textFormat: Text.PlainText
                        color: root.overallColor
                        font.family: Theme.fontUi
                        font.pixelSize: 10
                        font.bold: true
                    }
                }
                Button {
                    id: recheck
                    objectName: "sysRecheck"
                    Layout.preferredWidth: 22
                    Layout.preferredHeight: 18
                    padding: 0
                    hoverEnabled: true
                    // Reached with Tab from the button; a click leaves the focus where it was.
                    focusPolicy: Qt.TabFocus
                    Accessible.name: qsTr("Check again")
                    onClicked: systemInfo.refresh()
                    Keys.onPressed: (event) => {
                        if (event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab) {
                            event.accepted = true
                            root._leave(event.key === Qt.Key_Tab, false)
                        } else if (event.key === Qt.Key_Escape) {
                            event.accepted = true
                            root._leave(false, true)
                        } else {
                            KeyActivation.press(event, systemInfo.refresh)
                        }
                    }
                    contentItem: Item {
                        Icon {
                            anchors.centerIn: parent
                            name: "refresh"
                            size: 11
                            color: Theme.textDim
                        }
                    }
                    background: Rectangle {
                        radius: 6
                        color: recheck.hovered ? Theme.card : "transparent"
                    }
                    HoverHandler { cursorShape: Qt.PointingHandCursor }

                    FocusRing {
                        shown: recheck.visualFocus
                        innerRadius: 6
                    }
                }
            }

            Repeater {
                model: root.entries
                // One line of the screen reader's reading per check: its label and its value.
                delegate: RowLayout {
                    id: checkRow
                    required property var modelData
                    objectName: "sysRow_" + checkRow.modelData.key
                    Layout.fillWidth: true
                    spacing: 7
                    Accessible.role: Accessible.StaticText
                    Accessible.name: label.text + ": " + value.text

                    Rectangle {
                        // Level with the first line of a value that wraps.
                        Layout.alignment: Qt.AlignTop
                        Layout.topMargin: (label.implicitHeight - 7) / 2
                        Layout.preferredWidth: 7
                        Layout.preferredHeight: 7
                        radius: 3.5
                        color: Theme[Logic.tone(checkRow.modelData.status)]
                    }
                    Text {
                        id: label
                        objectName: "sysLabel"
                        Layout.alignment: Qt.AlignTop
                        text: root._label(checkRow.modelData.key)
                        textFormat: Text.PlainText
                        color: Theme.textDim
                        font.family: Theme.fontUi
                        font.pixelSize: 11
                        Accessible.ignored: true
                    }
                    Item { Layout.fillWidth: true }
                    // A long value (the operating system's full name) wraps rather than be cut:
                    // there is no other place to read it.
                    Text {
                        id: value
                        objectName: "sysValue"
                        Layout.maximumWidth: 112
                        horizontalAlignment: Text.AlignRight
                        text: checkRow.modelData.value
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: Theme[Logic.tone(checkRow.modelData.status)]
                        font.family: Theme.fontUi
                        font.pixelSize: 11
                        Accessible.ignored: true
                    }
                }
            }

            Text {
                objectName: "sysHint"
                visible: root.hint !== ""
                Layout.fillWidth: true
                Layout.maximumWidth: 232
                text: root.hint
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.textDim
                font.family: Theme.fontUi
                font.pixelSize: 11
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}

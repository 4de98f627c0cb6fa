// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import OrvixDialer
import "DispositionLogic.js" as Disp

// The wrap-up form: one disposition from the catalogue of the account that owns the call, a
// sub-disposition when the chosen one has any, and a free-text note. When that catalogue could
// not be read the header says so and which list shows instead, with Try again. Everything shown is the controller's; every touch
// of the form holds the wrap-up countdown, since the agent is not done yet.
ColumnLayout {
    id: root

    // The call owner's catalogue, one chip per entry in display order: as it was drawn while
    // the pointer rests on the picker (`restArea`), so no chip moves under it.
    readonly property var options: outcomesHold.shown || []
    // Where a resting pointer holds the chips: the picker, or the card its host puts it on.
    property Item restArea: root
    // The owner's catalogue could not be read: the saved copy or the built-in list shows.
    readonly property bool unread: call.outcomesUnread === true
    // The sub-dispositions of the chosen disposition.
    readonly property var subOptions: Disp.subOptions(root.options, call.disposition)
    // Whether the note field is laid out under the chips; a host that keeps it in view by
    // placing it itself sets false and hands it over as `note`.
    property bool noteInside: true
    // The note field, where text typed on a chip goes.
    property var note: noteSlot.item
    // Whether the row of sub-dispositions is laid out under the chips; a host that keeps it in
    // view by placing it itself (a `DispositionSubRow` for this picker) sets false.
    property bool subInside: true
    // Some entry of the catalogue has sub-dispositions: their row keeps its room while none
    // shows, so choosing an outcome fills it instead of growing the form under the pointer.
    readonly property bool reservesSub: root.options.some(e => e && Array.isArray(e.children) && e.children.length > 0)
    // The row of sub-dispositions shows: kept for them, or holding some.
    readonly property bool subShown: root.reservesSub || root.subOptions.length > 0

    // Working on the form stops the countdown before the change lands.
    function touch() {
        call.holdWrapup()
    }
    // Keys that reached a chip: Return, Enter and Space press it; typed text is meant for the
    // note (the agent thinks the cursor is there) and goes into it instead of pressing anything.
    function chipKey(event, pick) {
        const what = Disp.chipKey(event.key, event.text, event.modifiers)
        if (what === "type" && root.note) {
            event.accepted = true
            root.note.typeIn(event.text)
        } else if (what === "press") {
            event.accepted = true
            if (!event.isAutoRepeat)
                pick()
        }
    }
    // Puts the keyboard on the first outcome; false when there is none to choose.
    function focusFirstChip() {
        const chip = chipRepeater.count > 0 ? chipRepeater.itemAt(0) : null
        if (!chip || !chip.visible)
            return false
        chip.forceActiveFocus(Qt.TabFocusReason)
        return true
    }

    objectName: "dispositionPicker"
    spacing: 10

    RowLayout {
        Layout.fillWidth: true
        // Clear's height whether it shows or not: it appearing does not push the chips down.
        Layout.minimumHeight: clearBtn.implicitHeight
        spacing: 8

        Icon {
            name: "tag"
            size: 15
            color: Theme.textFaint
        }
        Label {
            text: qsTr("DISPOSITION")
            color: Theme.textFaint
            font.family: Theme.fontUi
            font.pixelSize: 10
            font.bold: true
            font.letterSpacing: 1.5
        }
        // Room kept whether it shows or not: what waits for the pointer is said without moving
        // anything.
        WaitCue {
            objectName: "outcomesWaitCue"
            count: (outcomesHold.waiting ? 1 : 0) + (leftOutNote.waiting ? 1 : 0)
        }
        Item {
            visible: !unreadNote.visible
            Layout.fillWidth: true
        }
        // In the header's own row, which keeps its height: coming or going moves no chip.
        ReadText {
            id: unreadNote
            objectName: "outcomesUnread"
            visible: root.unread
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            horizontalAlignment: Text.AlignRight
            // What matters first: an elided line keeps its start.
            text: call.outcomesSource === "saved" ? qsTr("Outcomes not read · showing the saved list")
                                                  : qsTr("Outcomes not read · showing the standard list")
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: Theme.amber
            font.family: Theme.fontUi
            font.pixelSize: 10
        }
        Button {
            id: retryBtn
            objectName: "outcomesRetry"
            visible: root.unread
            implicitHeight: 22
            // As wide saying it tries as offering to: nothing beside it moves as it is pressed.
            implicitWidth: Math.max(tryWord.advanceWidth, tryingWord.advanceWidth) + 16
            leftPadding: 8
            rightPadding: 8
            Accessible.name: qsTr("Try reading this account's outcomes again")
            // The word on it, which its name does not start with.
            Accessible.description: retryLabel.text
            focusPolicy: Qt.TabFocus
            Keys.onReturnPressed: retryBtn.clicked()
            Keys.onEnterPressed: retryBtn.clicked()
            FocusRing {
                shown: retryBtn.visualFocus
                innerRadius: 6
            }
            TextMetrics {
                id: tryWord
                font: retryLabel.font
                text: qsTr("Try again")
            }
            TextMetrics {
                id: tryingWord
                font: retryLabel.font
                text: qsTr("Trying again…")
            }
            contentItem: Text {
                id: retryLabel
                horizontalAlignment: Text.AlignHCenter
                text: call.outcomesRetrying === true ? tryingWord.text : tryWord.text
                textFormat: Text.PlainText
                color: Theme.text
                font.family: Theme.fontUi
                font.pixelSize: 11
                font.bold: true
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                radius: 6
                color: retryBtn.hovered ? Qt.rgba(1, 1, 1, 0.06) : "transparent"
                border.width: 1
                border.color: Theme.borderHover
            }
            onClicked: {
                root.touch()
                root._readAsked = true
                outcomesHold.take()
                call.retryOutcomes()
            }
        }
        Button {
            id: clearBtn
            objectName: "clearBtn"
            visible: call.disposition !== ""
            implicitHeight: 22
            leftPadding: 8
            rightPadding: 8
            Accessible.name: qsTr("Clear disposition")
            // A click leaves the keyboard where it was: taking it would scroll the card to follow it.
            focusPolicy: Qt.TabFocus
            // Return and Enter press it too, not only Space.
            Keys.onReturnPressed: clearBtn.clicked()
            Keys.onEnterPressed: clearBtn.clicked()
            // Text typed here is meant for the note, as on a chip; Space still presses.
            Keys.onPressed: (event) => {
                if (Disp.chipKey(event.key, event.text, event.modifiers) === "type")
                    root.chipKey(event, clearBtn.clicked)
            }
            FocusRing {
                shown: clearBtn.visualFocus
                innerRadius: 6
            }
            contentItem: Text {
                text: qsTr("Clear")
                color: Theme.textDim
                font.family: Theme.fontUi
                font.pixelSize: 11
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                radius: 6
                color: clearBtn.hovered ? Qt.rgba(1, 1, 1, 0.06) : "transparent"
            }
            onClicked: {
                root.touch()
                call.setDisposition("")
            }
        }
    }

    // Outcomes the backend gave without their key are not offered, and said; held while the
    // pointer rests on the picker, so the chips under it stay put.
    PointerRest {
        id: pickerRest
        area: root.restArea
        margin: 12
    }
    // A catalogue read again while the pointer rests here waits for it to move, said in the
    // header; the one Try again asked for shows at once.
    property bool _readAsked: false
    function _readDone() {
        root._readAsked = false
    }
    PointerHold {
        id: outcomesHold
        rest: root._readAsked ? null : pickerRest
        value: call.outcomes || []
    }
    Connections {
        target: call
        function onOutcomesRetryingChanged() {
            if (call.outcomesRetrying !== true)
                Qt.callLater(root._readDone) // qmllint disable
        }
        function onOutcomesChanged() {
            if (root._readAsked)
                Qt.callLater(root._readDone) // qmllint disable
        }
    }
    UnreadNote {
        id: leftOutNote
        objectName: "dispositionsUnread"
        Layout.fillWidth: true
        rest: pickerRest
        count: call.outcomesLeftOut || 0 // qmllint disable
        one: qsTr("1 outcome could not be read and is not offered.")
        many: qsTr("%1 outcomes could not be read and are not offered.")
        font.pixelSize: 11
    }

    GridLayout {
        objectName: "dispGrid"
        Layout.fillWidth: true
        columns: 2
        rowSpacing: 8
        columnSpacing: 8
        visible: root.options.length > 0

        Repeater {
            id: chipRepeater
            model: root.options

            delegate: Rectangle {
                id: chip

                required property var modelData
                readonly property string key: String(chip.modelData.key || "")
                readonly property bool sel: call.disposition !== "" && call.disposition === chip.key
                readonly property color accent: Disp.accent(chip.modelData.color, Theme.textDim)
                readonly property real lum: Disp.lum(chip.accent)
                // Named so: a property called "onAccent" would parse as a signal handler and read black.
                readonly property color accentInk: Disp.onAccent(chip.lum)
                readonly property color ink: chip.sel ? chip.accentInk : Theme.text

                objectName: "chip:" + chip.key
                Layout.fillWidth: true
                Layout.preferredWidth: 0
                Layout.minimumWidth: 0
                Layout.preferredHeight: 38
                radius: 10
                border.width: 1
                color: Disp.fill(chip.accent, chip.sel, chipMouse.containsMouse)
                border.color: Disp.border(chip.accent, chip.sel)
                activeFocusOnTab: true
                Accessible.role: Accessible.Button
                Accessible.name: String(chip.modelData.label || "")
                Accessible.checkable: true
                Accessible.checked: chip.sel
                Accessible.description: badge.suggested ? qsTr("Suggested") : ""
                Accessible.onPressAction: chip.pick()

                function pick() {
                    root.touch()
                    call.setDisposition(Disp.tapValue(call.disposition, chip.key))
                }

                Keys.onPressed: (event) => root.chipKey(event, chip.pick)
                FocusRing {
                    shown: chip.activeFocus
                    innerRadius: 10
                }

                Behavior on color {
                    ColorAnimation { duration: Theme.durFast; easing.type: Easing.Linear }
                }
                Behavior on border.color {
                    ColorAnimation { duration: Theme.durFast; easing.type: Easing.Linear }
                }

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 10
                    anchors.rightMargin: 10
                    spacing: 8

                    Icon {
                        name: chip.modelData.icon ? String(chip.modelData.icon) : "tag"
                        size: 14
                        color: chip.ink
                    }
                    Label {
                        objectName: "chipLabel"
                        Layout.fillWidth: true
                        Layout.minimumWidth: 0
                        text: String(chip.modelData.label || "")
                        textFormat: Text.PlainText
                        color: chip.ink
                        font.family: Theme.fontUi
                        font.pixelSize: 12
                        font.bold: chip.sel
                        elide: Text.ElideRight
                    }
                    Label {
                        objectName: "autoTag"
                        visible: chip.modelData.isDefault === true && !chip.sel
                        text: qsTr("auto")
                        color: Theme.text
                        opacity: 0.7
                        font.family: Theme.fontUi
                        font.pixelSize: 9
                    }
                }

                Rectangle {
                    id: badge
                    objectName: "suggestedBadge"

                    readonly property bool suggested: Disp.suggested(call.disposition,
                                                                     call.assist.dispositionSuggestion, chip.key)

                    visible: badge.suggested
                    anchors.top: parent.top
                    anchors.right: parent.right
                    anchors.topMargin: -7
                    anchors.rightMargin: 8
                    z: 2
                    radius: 7
                    height: 16
                    width: sugTxt.implicitWidth + 12
                    color: Theme.brand

                    Text {
                        id: sugTxt
                        anchors.centerIn: parent
                        text: "✦ " + qsTr("Suggested")
                        color: "white"
                        font.family: Theme.fontUi
                        font.pixelSize: 9
                        font.bold: true
                    }
                }

                MouseArea {
                    id: chipMouse
                    objectName: "chipMouse"
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: chip.pick()
                }
            }
        }
    }

    Loader {
        id: subSlot
        objectName: "subSlotLoader"
        Layout.fillWidth: true
        Layout.minimumWidth: 0
        active: root.subInside
        visible: root.subInside && root.subShown
        sourceComponent: DispositionSubRow { picker: root }
    }

    Loader {
        id: noteSlot
        objectName: "noteSlot"
        Layout.fillWidth: true
        Layout.minimumWidth: 0
        active: root.noteInside
        visible: noteSlot.active
        sourceComponent: DispositionNote {}
    }
}

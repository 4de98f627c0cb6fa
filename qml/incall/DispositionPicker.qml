// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import OrvixDialer
import "DispositionLogic.js" as Disp

// The wrap-up form: one disposition from the account's catalogue, a sub-disposition when the
// chosen one has any, and a free-text note. Everything shown is the controller's; every touch
// of the form holds the wrap-up countdown, since the agent is not done yet.
ColumnLayout {
    id: root

    // The catalogue, one chip per entry in display order.
    readonly property var options: dialer.dispositions || []
    // The sub-dispositions of the chosen disposition.
    readonly property var subOptions: Disp.subOptions(root.options, call.disposition)
    // Whether the note field is laid out under the chips; a host that keeps it in view by
    // placing it itself sets false and hands it over as `note`.
    property bool noteInside: true
    // The note field, where text typed on a chip goes.
    property var note: noteSlot.item
    // The block of sub-dispositions, for a host that scrolls it into view.
    readonly property Item subBlock: subBlock
    // Some entry of the catalogue has sub-dispositions: their row keeps its room while none
    // shows, so choosing an outcome fills it instead of growing the form under the pointer.
    readonly property bool reservesSub: root.options.some(e => e && Array.isArray(e.children) && e.children.length > 0)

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
        Item {
            Layout.fillWidth: true
        }
        Button {
            id: clearBtn
            objectName: "clearBtn"
            visible: call.disposition !== ""
            implicitHeight: 22
            leftPadding: 8
            rightPadding: 8
            Accessible.name: qsTr("Clear disposition")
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

    Item {
        objectName: "subSlot"
        Layout.fillWidth: true
        visible: root.reservesSub || subBlock.visible
        // One row of sub-dispositions at least while the catalogue has any.
        implicitHeight: Math.max(subBlock.visible ? subBlock.implicitHeight : 0,
                                 root.reservesSub ? subHeading.implicitHeight + subBlock.spacing + 28 : 0)

        // The kept row says why it is empty rather than showing a blank band.
        Label {
            id: subHint
            objectName: "subHint"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: root.reservesSub && !subBlock.visible
            text: Disp.subHint(call.disposition, root.options, qsTr("Pick an outcome to see its details"),
                               qsTr("No further detail for this outcome"))
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            color: Theme.textDim
            font.family: Theme.fontUi
            font.pixelSize: 11
            font.italic: true
        }

        ColumnLayout {
            id: subBlock
            objectName: "subBlock"
            width: parent.width
            spacing: 6
            visible: root.subOptions.length > 0

            Label {
                id: subHeading
                text: qsTr("SUB DISPOSITION")
                color: Theme.textFaint
                font.family: Theme.fontUi
                font.pixelSize: 10
                font.bold: true
                font.letterSpacing: 1.5
            }
            Flow {
                Layout.fillWidth: true
                spacing: 6

                Repeater {
                    model: root.subOptions

                    delegate: Rectangle {
                        id: subChip

                        required property var modelData
                        readonly property string key: String(subChip.modelData.key || "")
                        readonly property bool sel: call.dispositionSub !== "" && call.dispositionSub === subChip.key

                        function pick() {
                            root.touch()
                            call.setDispositionSub(Disp.tapValue(call.dispositionSub, subChip.key))
                        }

                        objectName: "sub:" + subChip.key
                        height: 28
                        // Never wider than the row, so a long label elides instead of overflowing.
                        width: Math.min(subLabel.implicitWidth + 20, parent ? parent.width : Infinity)
                        radius: 8
                        color: subChip.sel ? Qt.rgba(0.486, 0.227, 0.929, 0.18)
                                           : subMouse.containsMouse ? Qt.rgba(1, 1, 1, 0.05) : Theme.cardInput
                        border.width: 1
                        border.color: subChip.sel ? Theme.brandLight : Theme.borderHard
                        activeFocusOnTab: true
                        Accessible.role: Accessible.Button
                        Accessible.name: subLabel.text
                        Accessible.checkable: true
                        Accessible.checked: subChip.sel
                        Accessible.onPressAction: subChip.pick()
                        Keys.onPressed: (event) => root.chipKey(event, subChip.pick)
                        FocusRing {
                            shown: subChip.activeFocus
                            innerRadius: 8
                        }

                        Label {
                            id: subLabel
                            anchors.centerIn: parent
                            width: Math.min(subLabel.implicitWidth, subChip.width - 20)
                            text: String(subChip.modelData.label || "")
                            textFormat: Text.PlainText
                            color: subChip.sel ? Theme.text : Theme.textDim
                            font.family: Theme.fontUi
                            font.pixelSize: 11
                            font.bold: subChip.sel
                            elide: Text.ElideRight
                        }
                        MouseArea {
                            id: subMouse
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: subChip.pick()
                        }
                    }
                }
            }
        }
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

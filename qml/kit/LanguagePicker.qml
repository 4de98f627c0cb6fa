// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls.Basic
import "LanguageLogic.js" as Logic

// A compact pill showing the live transcription's language that opens a list of the languages
// the bridge accepts; choosing one asks the call controller to switch.
Item {
    id: root

    // The call controller; the context object by default.
    property var controller: typeof call !== "undefined" ? call : null
    // The language in force, an English name such as "Hindi"; empty when none is known.
    property string current: root.controller ? root.controller.transcriptionLanguage : ""
    // A switch has been sent and is neither confirmed nor given up yet.
    property bool pending: root.controller ? root.controller.switchingLanguage : false
    // Set by the host while the call's media connection is up.
    property bool live: false
    // The pill takes the pointer only while this holds.
    readonly property bool switchable: root.live && !root.pending
    // Draws the hovered look without a pointer, for previews of the kit.
    property bool hoverPreview: false
    // The dropdown, for hosts that place or preview it.
    readonly property alias popup: dropdown
    readonly property bool hovered: root.switchable && (pointer.containsMouse || root.hoverPreview)

    readonly property var rows: root.controller ? root.controller.transcriptionLanguages : []
    readonly property bool isOpen: dropdown.visible
    readonly property string pillText: Logic.pillText(root.rows, root.current, root.pending,
        qsTr("Language"), qsTr("Switching…"))

    // The short label shown for a language value.
    function shortLabel(k) {
        return Logic.shortLabel(root.rows, k, qsTr("Language"))
    }
    // Opens or closes the list; `byKeys`: opened from the keyboard, its row shown at once.
    function toggle(byKeys) {
        if (dropdown.visible) {
            dropdown.close()
        } else {
            root._keyed = byKeys === true
            dropdown.open()
        }
    }
    // The agent works the list by the keys (opened by them, or an arrow since): the row they are
    // on is lit and ringed. By the pointer, only the row under it is lit.
    property bool _keyed: false
    // Asks for the language of row i and closes the list.
    function pick(i) {
        const row = root.rows[i]
        if (row && root.controller)
            root.controller.setTranscriptionLanguage(row.k)
        dropdown.close()
    }

    // From the keyboard: Tab reaches it while it can switch, Return, Enter or Space opens the
    // list, the arrows move in it and Return picks.
    activeFocusOnTab: root.switchable
    Keys.onReturnPressed: if (root.switchable) root.toggle(true)
    Keys.onEnterPressed: if (root.switchable) root.toggle(true)
    Keys.onSpacePressed: if (root.switchable) root.toggle(true)
    Accessible.role: Accessible.ComboBox
    Accessible.name: qsTr("Transcription language")
    Accessible.description: root.pillText

    // As wide as its widest word, whichever language is in force: a choice or a switch under
    // way does not shrink the pill under the pointer or move what sits beside it.
    implicitWidth: Math.ceil(root._widestLabel) + chevron.implicitWidth + 26
    implicitHeight: 26

    // Reads the metrics' font, so it is measured again once the font is set.
    readonly property real _widestLabel: {
        let w = labelMetrics.font.pixelSize > 0 ? labelMetrics.advanceWidth(root.pillText) : 0
        for (const s of [qsTr("Language"), qsTr("Switching…")])
            w = Math.max(w, labelMetrics.advanceWidth(s))
        for (const r of root.rows)
            w = Math.max(w, labelMetrics.advanceWidth(String(r.t || "")))
        return w
    }
    FontMetrics {
        id: labelMetrics
        font: label.font
    }

    Rectangle {
        id: pill
        objectName: "pill"
        anchors.fill: parent
        radius: 7
        // The accent's fractions, fixed: the open tint does not follow branding.
        color: root.isOpen ? Qt.rgba(0.486, 0.227, 0.929, 0.16)
            : root.hovered ? Qt.rgba(1, 1, 1, 0.06) : Theme.cardInput
        border.width: 1
        border.color: root.isOpen ? Theme.brand : root.hovered ? Theme.borderHover : Theme.borderHard
        opacity: root.switchable ? 1.0 : 0.5
        Behavior on color {
            ColorAnimation { duration: Theme.durFast }
        }
        Behavior on border.color {
            ColorAnimation { duration: Theme.durFast }
        }
        Behavior on opacity {
            NumberAnimation { duration: Theme.durFast }
        }

        Row {
            anchors.centerIn: parent
            spacing: 5

            Text {
                id: label
                objectName: "label"
                anchors.verticalCenter: parent.verticalCenter
                // A long value reported by the bridge elides instead of widening past the header.
                width: Math.max(0, Math.min(implicitWidth, root.width - 26 - chevron.implicitWidth))
                text: root.pillText
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.family: Theme.fontUi
                font.pixelSize: 11
                font.bold: true
                color: root.pending ? Theme.textDim : Theme.text
            }
            Text {
                id: chevron
                objectName: "chevron"
                anchors.verticalCenter: parent.verticalCenter
                visible: !root.pending
                text: "▾"
                textFormat: Text.PlainText
                font.family: Theme.fontUi
                font.pixelSize: 9
                color: Theme.textFaint
            }
        }

        MouseArea {
            id: pointer
            anchors.fill: parent
            enabled: root.switchable
            hoverEnabled: root.switchable
            cursorShape: Qt.PointingHandCursor
            onClicked: root.toggle()
        }

        FocusRing {
            shown: root.activeFocus && !root.isOpen
            innerRadius: 7
        }
    }

    Popup {
        id: dropdown
        objectName: "languagePopup"
        // Right-aligned with the pill: it sits near the right edge of its header.
        x: root.width - width
        y: root.height + 5
        width: 210
        // Popups are clipped at the window edge: cap to the room below the pill and scroll.
        height: Math.min(list.contentHeight + 8, 280, Math.max(60, dropdown.room - 8))
        padding: 4
        margins: 4
        // Focus, so that Escape closes it.
        focus: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent

        // Room below the pill, measured when it opens.
        property real room: 280

        onAboutToShow: dropdown.room = root.roomBelow()
        onOpened: list.positionViewAtIndex(list.currentIndex, ListView.Center)

        background: Rectangle {
            radius: 10
            color: Theme.bgTop
            border.width: 1
            border.color: Theme.borderHover
        }

        contentItem: ListView {
            id: list
            objectName: "list"
            clip: true
            model: root.rows
            currentIndex: Logic.currentRow(root.rows, root.current)
            focus: true
            keyNavigationEnabled: true
            Keys.onReturnPressed: root.pick(list.currentIndex)
            Keys.onEnterPressed: root.pick(list.currentIndex)
            // An arrow moves the keyed row: from now on it shows. The list moves it as ever.
            Keys.onPressed: (event) => {
                if ([Qt.Key_Up, Qt.Key_Down, Qt.Key_PageUp, Qt.Key_PageDown, Qt.Key_Home, Qt.Key_End]
                        .indexOf(event.key) >= 0)
                    root._keyed = true
                event.accepted = false
            }
            boundsBehavior: Flickable.StopAtBounds
            ScrollIndicator.vertical: ScrollIndicator {}

            // The pointer moving over the list takes over from the keys. A hover sent again as
            // the list opens under a pointer at rest is no move.
            HoverHandler {
                property point _at: Qt.point(-1, -1)
                onPointChanged: {
                    const at = point.scenePosition
                    if (_at.x >= 0 && (at.x !== _at.x || at.y !== _at.y))
                        root._keyed = false
                    _at = at
                }
                onHoveredChanged: if (!hovered) _at = Qt.point(-1, -1)
            }

            delegate: ItemDelegate {
                id: row
                required property var modelData
                required property int index
                readonly property bool chosen: row.modelData.k === root.current
                // The row the arrow keys are on, which Return picks, while the agent works the
                // list by the keys: lit as a hovered row is, with the ring.
                readonly property bool keyed: root._keyed && row.ListView.isCurrentItem && list.activeFocus
                readonly property bool lit: root._keyed ? row.keyed : row.hovered

                width: list.width - 4
                height: 30
                hoverEnabled: true
                // The row's words: the language, and its short label as the pill shows it.
                Accessible.name: qsTr("%1, %2").arg(row.modelData.k).arg(row.modelData.t)
                // The control reports its own checked state to a screen reader, over any set on
                // Accessible: the chosen row is checked. A click toggles it; the binding comes
                // straight back.
                checkable: true
                checked: row.chosen
                onToggled: row.checked = Qt.binding(() => row.chosen)
                padding: 0
                leftPadding: 4
                rightPadding: 4
                onClicked: root.pick(row.index)

                contentItem: Item {
                    Text {
                        id: name
                        objectName: "rowName"
                        anchors.left: parent.left
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.max(0, parent.width - shortText.implicitWidth - 14)
                        text: row.modelData.k
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.family: Theme.fontUi
                        font.pixelSize: 12
                        font.bold: row.chosen
                        color: row.chosen ? Theme.brandLight : row.lit ? Theme.text : Theme.textDim
                        Behavior on color {
                            ColorAnimation { duration: Theme.durFast }
                        }
                    }
                    Text {
                        id: shortText
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.modelData.t
                        textFormat: Text.PlainText
                        font.family: Theme.fontUi
                        font.pixelSize: 10
                        // The faint tier does not read on the lit row's tint.
                        color: row.lit ? Theme.textDim : Theme.textFaint
                    }
                }
                background: Rectangle {
                    radius: 7
                    color: row.lit ? Qt.rgba(0.486, 0.227, 0.929, 0.14) : "transparent"
                    border.width: 1
                    border.color: row.lit ? Qt.rgba(0.486, 0.227, 0.929, 0.32) : "transparent"
                    Behavior on color {
                        ColorAnimation { duration: Theme.durFast }
                    }
                    // Inside the row: the list clips what lies beyond it.
                    FocusRing {
                        objectName: "rowRing"
                        anchors.margins: 0
                        shown: row.keyed
                        innerRadius: 4
                    }
                }
            }
        }
    }

    // The window changed its size while the list was open: the pill may have moved, even out of
    // view, and the list measured for where it stood would lie over other controls. It closes,
    // the keyboard back on the pill (brought into view with it), to be opened again where it is.
    Connections {
        target: root.Window.window
        enabled: dropdown.visible
        function onWidthChanged() { root._closeForResize() }
        function onHeightChanged() { root._closeForResize() }
    }
    function _closeForResize() {
        const keyed = dropdown.activeFocus
        dropdown.close()
        if (keyed)
            root.forceActiveFocus(Qt.TabFocusReason)
    }

    // Room between the pill's bottom edge and the window's bottom edge.
    function roomBelow() {
        const win = root.Window.window
        if (!win)
            return 280
        return win.height - root.mapToItem(null, 0, root.height).y - 5
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "CallingTokens.js" as CallingTokens
import "KeyActivation.js" as KeyActivation

// The calling-number picker: one-tap chips for the numbers last called from, a box whose popup
// searches label and digits with the recent numbers first, and an origin tag per number. It
// reports every choice through `tokenSelected` and never assigns `tokenId` itself. The numbers
// are the business's own, not customers', so every agent sees them whole.
ColumnLayout {
    id: root

    // Id of the selected token; bound by the host.
    property string tokenId: ""
    // The popup's filter text; mirrors the search field.
    property string query: ""
    // The recently used token ids as last read from the store, newest first.
    property var recentIds: []
    // The numbers the picker shows. A list that empties while the pointer rests on the picker
    // keeps the numbers it had in place until the pointer moves, so the box does not go dead
    // under it; numbers coming show at once. Those kept are drawn as no longer available and
    // cannot be chosen.
    readonly property var tokens: (dialer.tokens || []).length === 0 && hasNumbers.shown ? root._lastTokens
                                                                                     : (dialer.tokens || [])
    // The last list that had numbers.
    property var _lastTokens: []
    readonly property bool loading: dialer.loadingTokens
    // The popup's rows, in display order.
    readonly property var filtered: CallingTokens.filter(tokens, query, recentIds)
    // The box, for hosts and review pages that open it.
    readonly property alias box: box

    // The agent chose a token, or the sync selected the first one.
    signal tokenSelected(string id)

    function digitsOf(name) { return CallingTokens.digitsOf(name) }
    function originOf(name) { return CallingTokens.originOf(name) }
    function isRecent(id) { return CallingTokens.isRecent(recentIds, id) }
    function nameFor(id) { return CallingTokens.nameFor(tokens, id) }
    // The service still offers the number: only such a one may be chosen.
    function offered(id) { return CallingTokens.indexOfId(dialer.tokens || [], id) >= 0 }
    function refreshRecents() {
        recentIds = typeof store !== "undefined" && store && store.recentTokenIds ? store.recentTokenIds() : []
    }
    // The agent's choice. A number no longer offered is not chosen: the picker shows the list as
    // it is instead (it says "No numbers available").
    function pick(id) {
        box.popup.close()
        if (root.offered(id))
            tokenSelected(id)
        else
            hasNumbers.take()
    }
    function violet(a) { return Qt.rgba(Branding.brandRgbParts[0], Branding.brandRgbParts[1], Branding.brandRgbParts[2], a) }
    function green(a) { return Qt.rgba(0.25, 0.72, 0.48, a) }

    spacing: 8
    Component.onCompleted: {
        root._lastTokens = dialer.tokens || []
        refreshRecents()
    }

    PointerRest {
        id: pickerRest
        area: root
    }
    PointerHold {
        id: hasNumbers
        rest: pickerRest
        value: (dialer.tokens || []).length > 0
        growsAtOnce: true
    }

    Connections {
        target: typeof call !== "undefined" ? call : null
        ignoreUnknownSignals: true
        function onStateChanged() {
            if (call.state === "idle")
                root.refreshRecents()
        }
    }
    Connections {
        target: dialer
        function onTokensChanged() {
            if ((dialer.tokens || []).length > 0)
                root._lastTokens = dialer.tokens
            box.syncFromTokenId()
        }
    }

    // An origin or "RECENT" tag.
    component Tag: Rectangle {
        property string text: ""
        property color ink: Theme.textDim
        implicitWidth: tagText.implicitWidth + 8
        implicitHeight: 15
        radius: 3
        visible: text !== ""
        Text {
            id: tagText
            anchors.centerIn: parent
            text: parent.text
            color: parent.ink
            font.family: Theme.fontUi
            font.pixelSize: 8
            font.bold: true
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        Rectangle {
            implicitWidth: 28
            implicitHeight: 28
            radius: 8
            color: root.violet(0.15)
            Icon {
                anchors.centerIn: parent
                name: "phone-fill"
                filled: true
                size: 15
                color: Theme.brandLight
            }
        }
        ReadByText {
            readBy: box
            text: qsTr("From Number")
            color: Theme.text
            font.family: Theme.fontUi
            font.pixelSize: 14
            font.bold: true
        }
        Text {
            Layout.fillWidth: true
            text: "*"
            color: Theme.red
            font.family: Theme.fontUi
            font.pixelSize: 14
        }
        // The numbers went while the pointer rests on the picker.
        WaitCue {
            objectName: "tokensWaitCue"
            count: hasNumbers.waiting ? 1 : 0
        }
    }

    // The recent numbers' line keeps its room while the list is away or reloading, so the box
    // and the cards under it stay put as the numbers come and go.
    Flow {
        objectName: "chips"
        Layout.fillWidth: true
        Layout.minimumHeight: 26
        spacing: 6
        visible: root.recentIds.length > 0

        Repeater {
            model: root.recentIds

            Rectangle {
                id: chip
                required property string modelData
                readonly property string label: root.nameFor(modelData)
                readonly property string shown: CallingTokens.shownLabel(label)
                readonly property string origin: root.originOf(label)
                readonly property bool active: modelData === root.tokenId
                // Kept in place while the pointer rests, but no longer offered.
                readonly property bool gone: !root.offered(modelData)

                objectName: "chip_" + modelData
                visible: label !== ""
                implicitWidth: chipRow.implicitWidth + 18
                implicitHeight: 26
                radius: 999
                color: active ? root.violet(0.22) : (chipMouse.containsMouse ? Theme.surfaceHi : Theme.surface)
                border.width: 1
                border.color: active ? Theme.brand : Theme.border
                Behavior on color { ColorAnimation { duration: Theme.durFast } }
                Accessible.role: Accessible.Button
                Accessible.name: chip.gone ? qsTr("Recently used number %1, no longer available").arg(chip.shown)
                                           : qsTr("Recently used number %1").arg(chip.shown)
                Accessible.description: chip.origin
                Accessible.onPressAction: root.pick(chip.modelData)
                activeFocusOnTab: chip.visible
                Keys.onPressed: (event) => KeyActivation.press(event, () => root.pick(chip.modelData))

                Row {
                    id: chipRow
                    anchors.centerIn: parent
                    spacing: 5
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        objectName: "chipText"
                        text: CallingTokens.chipText(chip.label)
                        textFormat: Text.PlainText
                        color: chip.active ? Theme.text : Theme.textDim
                        font.strikeout: chip.gone
                        font.family: Theme.fontMono
                        font.pixelSize: 11
                    }
                    Tag {
                        anchors.verticalCenter: parent.verticalCenter
                        implicitHeight: 14
                        text: chip.origin
                        color: text === "IN" ? root.green(0.18) : root.violet(0.20)
                        ink: text === "IN" ? Theme.green : Theme.brandLight
                    }
                }
                MouseArea {
                    id: chipMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.pick(chip.modelData)
                }
                PlainToolTip {
                    text: chip.gone ? qsTr("%1 — no longer available").arg(chip.shown) : chip.shown
                    visible: chipMouse.containsMouse || chip.activeFocus
                }
                FocusRing {
                    shown: chip.activeFocus
                    innerRadius: 13
                }
            }
        }
    }

    ComboBox {
        id: box
        objectName: "box"
        Layout.fillWidth: true
        // The labels' widths must not widen the picker past its container.
        Layout.preferredWidth: 0
        Layout.minimumWidth: 0
        model: root.tokens
        textRole: "name"
        valueRole: "id"
        // A reload keeps the numbers in hand pickable: the box never goes dead under the pointer.
        enabled: root.tokens.length > 0
        hoverEnabled: true
        readonly property string currentName: currentIndex >= 0 && currentIndex < root.tokens.length
            ? String(root.tokens[currentIndex].name) : ""
        // Told from the service's list: numbers kept in place for a resting pointer are gone.
        readonly property string shownText: CallingTokens.boxText(root.loading, dialer.tokens || [],
            root.nameFor(root.tokenId), currentName)

        // Selects the host's token when the list has it, else the first entry, announced.
        function syncFromTokenId() {
            const i = CallingTokens.indexOfId(root.tokens, root.tokenId)
            if (i >= 0) {
                currentIndex = i
            } else if (root.tokens.length > 0) {
                currentIndex = 0
                if (root.offered(root.tokens[0].id))
                    root.tokenSelected(root.tokens[0].id)
            }
        }
        Component.onCompleted: syncFromTokenId()
        onActivated: index => root.pick(root.tokens[index].id)
        Accessible.name: qsTr("From number: %1").arg(box.shownText)
        // Space opens the list (the style's own); Return and Enter do too.
        Keys.onReturnPressed: box.popup.open()
        Keys.onEnterPressed: box.popup.open()

        contentItem: Text {
            id: boxText
            objectName: "boxText"
            leftPadding: 12
            text: box.shownText
            textFormat: Text.PlainText
            color: Theme.text
            font.family: Theme.fontUi
            font.pixelSize: 13
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }

        background: Rectangle {
            implicitHeight: 42
            radius: 8
            color: box.hovered ? Qt.rgba(1, 1, 1, 0.04) : Theme.cardInput
            border.width: 1
            border.color: box.popup.visible ? Theme.brand : (box.hovered ? Theme.borderHover : Theme.borderHard)
            Behavior on color {
                ColorAnimation { duration: Theme.dur; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeCurve }
            }
            Behavior on border.color {
                ColorAnimation { duration: Theme.dur; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeCurve }
            }
            SpotlightOverlay {
                anchors.fill: parent
                cornerRadius: 8
                tint: Theme.brand
                strength: 0.18
                spotRadius: 180
            }
            FocusRing {
                shown: box.visualFocus
                innerRadius: 8
            }
        }

        PlainToolTip {
            text: boxText.text
            visible: (box.hovered || box.visualFocus) && !box.popup.visible && boxText.truncated
        }

        popup: Popup {
            y: box.height + 4
            width: box.width
            padding: 4
            height: Math.min(implicitHeight, 340)
            topMargin: 8
            bottomMargin: 8
            focus: true
            closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
            onOpened: {
                root.query = ""
                list.currentIndex = Math.max(0, CallingTokens.indexOfId(root.filtered, root.tokenId))
                list.positionViewAtIndex(list.currentIndex, ListView.Contain)
                search.forceActiveFocus()
            }
            onClosed: root.query = ""

            background: Rectangle {
                radius: 10
                color: Theme.bgTop
                border.width: 1
                border.color: Theme.borderHover
            }

            contentItem: ColumnLayout {
                spacing: 4

                Rectangle {
                    objectName: "searchBox"
                    Layout.fillWidth: true
                    Layout.margins: 2
                    implicitHeight: 34
                    radius: 8
                    color: Theme.cardInput
                    border.width: 1
                    border.color: search.activeFocus ? Theme.brand : Theme.borderHard

                    // The field fills the whole box, its text kept clear of the glyph and the
                    // clear button laid over its ends: the field a screen reader places, and the
                    // area a click focuses, is the box drawn.
                    Text {
                        id: searchGlyph
                        objectName: "searchGlyph"
                        anchors.left: parent.left
                        anchors.leftMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        text: "⌕"
                        textFormat: Text.PlainText
                        color: Theme.textDim
                        font.pixelSize: 14
                    }
                    TextField {
                        id: search
                        objectName: "search"
                        anchors.fill: parent
                        leftPadding: searchGlyph.anchors.leftMargin + searchGlyph.width + 6
                        rightPadding: clearSearch.visible ? clearSearch.width + clearSearch.anchors.rightMargin + 6 : 6
                        background: null
                        text: root.query
                        color: Theme.text
                        font.family: Theme.fontUi
                        font.pixelSize: 13
                        verticalAlignment: TextInput.AlignVCenter
                        placeholderText: qsTr("Search number or name…")
                        placeholderTextColor: Theme.textFaint
                        selectByMouse: true
                        Accessible.name: qsTr("Search from number")
                        onTextChanged: {
                            root.query = text
                            list.currentIndex = 0
                        }
                        // The arrows walk the rows while the typing stays in the search.
                        Keys.onUpPressed: list.decrementCurrentIndex()
                        Keys.onDownPressed: list.incrementCurrentIndex()
                        onAccepted: {
                            const i = list.currentIndex
                            if (i >= 0 && i < root.filtered.length)
                                root.pick(root.filtered[i].id)
                        }
                    }
                    Rectangle {
                        id: clearSearch
                        objectName: "clearSearch"
                        anchors.right: parent.right
                        anchors.rightMargin: 6
                        anchors.verticalCenter: parent.verticalCenter
                        visible: root.query !== ""
                        width: 20
                        height: 20
                        radius: 10
                        color: clearMouse.containsMouse ? Theme.cardAlt : "transparent"
                        Icon {
                            anchors.centerIn: parent
                            name: "x"
                            size: 12
                            color: Theme.textDim
                        }
                        MouseArea {
                            id: clearMouse
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: {
                                root.query = ""
                                search.forceActiveFocus()
                            }
                        }
                    }
                }

                // Keeps its line while no search is typed, so the popup does not grow under the
                // typing.
                ReadText {
                    objectName: "countLine"
                    Layout.preferredHeight: 14
                    opacity: root.query !== "" ? 1 : 0
                    // Not heard while it is not drawn.
                    Accessible.ignored: root.query === ""
                    leftPadding: 10
                    text: CallingTokens.countLine(root.filtered.length, root.tokens.length)
                    color: Theme.textFaint
                    font.family: Theme.fontUi
                    font.pixelSize: 10
                }

                ListView {
                    id: list
                    objectName: "rows"
                    Layout.fillWidth: true
                    // Sized for every number, not for the matches: a popup that shrank as the
                    // search narrowed would flip from above the box to below it mid-word.
                    Layout.preferredHeight: Math.min(root.tokens.length * 40, 240)
                    clip: true
                    model: root.filtered
                    ScrollIndicator.vertical: ScrollIndicator {}
                    onCurrentIndexChanged: list.positionViewAtIndex(list.currentIndex, ListView.Contain)

                    delegate: ItemDelegate {
                        id: row
                        required property var modelData
                        readonly property string label: modelData.name === undefined ? "" : String(modelData.name)
                        readonly property bool selected: modelData.id === root.tokenId
                        // Kept in place while the pointer rests, but no longer offered.
                        readonly property bool gone: !root.offered(modelData.id)
                        readonly property string origin: root.originOf(label)
                        // The row the arrows are on; Return picks it.
                        readonly property bool lit: row.hovered || row.ListView.isCurrentItem

                        width: ListView.view.width
                        height: 40
                        hoverEnabled: true
                        Accessible.name: CallingTokens.shownLabel(row.label)
                        // The tags drawn beside the number.
                        Accessible.description: [row.gone ? qsTr("No longer available") : "", row.origin,
                                                 root.isRecent(row.modelData.id) ? "RECENT" : ""]
                            .filter(tag => tag !== "").join(", ")
                        onClicked: root.pick(modelData.id)

                        contentItem: RowLayout {
                            spacing: 8
                            Text {
                                id: rowLabel
                                objectName: "rowLabel"
                                Layout.fillWidth: true
                                text: CallingTokens.shownLabel(row.label)
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                verticalAlignment: Text.AlignVCenter
                                color: row.lit || row.selected ? Theme.text : Theme.textDim
                                font.family: Theme.fontMono
                                font.pixelSize: 13
                                font.strikeout: row.gone
                                Behavior on color { ColorAnimation { duration: Theme.durFast } }
                            }
                            Tag {
                                text: row.origin
                                color: text === "IN" ? root.green(0.16) : root.violet(0.18)
                                ink: text === "IN" ? Theme.green : Theme.brandLight
                            }
                            Tag {
                                text: root.isRecent(row.modelData.id) ? "RECENT" : ""
                                color: Qt.rgba(1, 1, 1, 0.07)
                                ink: Theme.textDim
                            }
                            Icon {
                                visible: row.selected
                                name: "check"
                                size: 14
                                color: Theme.brandLight
                            }
                        }

                        background: Rectangle {
                            radius: 7
                            color: row.lit ? root.violet(0.14) : (row.selected ? Qt.rgba(1, 1, 1, 0.04) : "transparent")
                            border.width: 1
                            border.color: row.lit ? root.violet(0.32) : "transparent"
                            Behavior on color { ColorAnimation { duration: Theme.durFast } }
                            Behavior on border.color { ColorAnimation { duration: Theme.durFast } }
                            Rectangle {
                                anchors.left: parent.left
                                anchors.verticalCenter: parent.verticalCenter
                                height: parent.height * 0.55
                                width: row.lit ? 3 : 0
                                radius: 2
                                color: Theme.brand
                                Behavior on width {
                                    NumberAnimation { duration: Theme.dur; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeCurve }
                                }
                            }
                        }

                        PlainToolTip {
                            objectName: "rowTip"
                            text: rowLabel.text
                            // The row the keys light too, while the list is open.
                            visible: row.lit && box.popup.opened && rowLabel.truncated
                        }
                    }
                }
            }
        }
    }

    ReadText {
        Layout.fillWidth: true
        text: CallingTokens.hint(root.recentIds)
        color: Theme.textFaint
        wrapMode: Text.Wrap
        font.family: Theme.fontUi
        font.pixelSize: 11
    }
}

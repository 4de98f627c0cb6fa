// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrvixDialer
import "SettingsLogic.js" as Logic
import "../kit/FocusReturn.js" as FocusReturn

// The settings sheet: one modal popup that lives as long as the window, so its cards follow the
// services while it is closed. Nothing beneath takes a click or a key while it is open, the
// keyboard focus goes back where it was when it closes, and it never grows past the window:
// a short window gets a scrolling body.
Popup {
    id: root

    // Two columns: the window leaves room for them.
    readonly property bool wide: Logic.isWide(root._overlay ? root._overlay.width : undefined)
    // The inbound list is shown; collapsed again at every close.
    property bool inboundExpanded: false
    // Where the keyboard was when the sheet opened.
    property var _returnFocus: null
    readonly property Item _overlay: root.parent

    // For tests and review pages.
    readonly property alias body: body
    readonly property alias grid: settingsGrid
    readonly property alias availabilityCard: availabilityCard
    readonly property alias audioCard: audioCard
    readonly property alias keypadCard: keypadCard
    readonly property alias autoMicCard: autoMicCard
    readonly property alias logsCard: logsCard
    readonly property alias dataCard: dataCard
    readonly property alias inboundCard: inboundCard

    objectName: "deviceSettings"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Logic.sheetWidth(root._overlay ? root._overlay.width : undefined)
    height: Logic.sheetHeight(root.implicitHeight, root._overlay ? root._overlay.height : undefined)
    padding: 0
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    // Named for a screen reader: the popup's own item is the dialog it meets.
    Component.onCompleted: root.contentItem.parent.title = qsTr("Settings")
    onAboutToShow: root._returnFocus = FocusReturn.capture(root.parent ? root.parent.Window.window : null) // qmllint disable
    onClosed: {
        root.inboundExpanded = false
        FocusReturn.restore(root._returnFocus) // qmllint disable
        root._returnFocus = null
    }

    Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.78)
        Behavior on opacity {
            NumberAnimation { duration: Theme.dur; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeCurve }
        }
    }

    background: Rectangle {
        radius: 16
        color: Theme.bgTop
        border.width: 1
        border.color: Theme.borderHover
    }

    contentItem: Flickable {
        id: body

        readonly property bool overflow: body.contentHeight > body.height
        // The control the keyboard is on, scrolled into view once its own list has moved.
        readonly property Item focusedItem: body.Window.activeFocusItem
        onFocusedItemChanged: Qt.callLater(body.reveal) // qmllint disable

        function reveal() {
            const f = body.focusedItem
            if (!f || !root.opened)
                return
            let inside = false
            for (let p = f; p && !inside; p = p.parent)
                inside = p === column
            if (!inside)
                return
            const top = f.mapToItem(column, 0, 0).y - 12
            const bottom = top + f.height + 24
            const maxY = Math.max(0, body.contentHeight - body.height)
            if (top < body.contentY)
                body.contentY = Math.max(0, top)
            else if (bottom > body.contentY + body.height)
                body.contentY = Math.min(maxY, bottom - body.height)
        }

        implicitHeight: column.implicitHeight
        contentWidth: body.width
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.VerticalFlick
        interactive: body.overflow
        focus: true
        ScrollBar.vertical: VScrollBar {}

        // Keys stop here, so the page beneath never sees them; Tab and Backtab go on to move
        // through the sheet's own controls.
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab)
                return
            if (event.key === Qt.Key_Escape)
                root.close()
            event.accepted = true
        }

        ColumnLayout {
            id: column
            width: body.width
            spacing: 16

            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 18
                Layout.leftMargin: 18
                Layout.rightMargin: 14
                spacing: 10

                Icon {
                    name: "settings"
                    size: 19
                    color: Theme.text
                }
                Text {
                    text: qsTr("Settings")
                    color: Theme.text
                    font.family: Theme.fontUi
                    font.pixelSize: 17
                    font.bold: true
                }
                Item { Layout.fillWidth: true }
                Button {
                    id: closeButton
                    objectName: "closeSettings"
                    implicitWidth: 30
                    implicitHeight: 30
                    padding: 0
                    hoverEnabled: true
                    focusPolicy: Qt.StrongFocus
                    Accessible.name: qsTr("Close settings")
                    onClicked: root.close()
                    Keys.onReturnPressed: root.close()
                    Keys.onEnterPressed: root.close()

                    FocusRing {
                        shown: closeButton.visualFocus
                        innerRadius: 8
                    }
                    contentItem: Icon {
                        name: "x"
                        size: 17
                        color: Theme.textDim
                    }
                    background: Rectangle {
                        radius: 8
                        color: closeButton.hovered ? Theme.card : "transparent"
                    }
                }
            }

            GridLayout {
                id: settingsGrid
                objectName: "settingsGrid"
                Layout.fillWidth: true
                Layout.leftMargin: 18
                Layout.rightMargin: 18
                Layout.bottomMargin: 18
                columns: root.wide ? 2 : 1
                columnSpacing: 14
                rowSpacing: 14

                ColumnLayout {
                    objectName: "leftColumn"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 0
                    Layout.alignment: Qt.AlignTop
                    spacing: 14

                    AvailabilityCard { id: availabilityCard }
                    AudioCard { id: audioCard }
                }
                ColumnLayout {
                    objectName: "rightColumn"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 0
                    Layout.alignment: Qt.AlignTop
                    spacing: 14

                    KeypadTonesCard { id: keypadCard }
                    AutoMicLevelCard { id: autoMicCard }
                    CallLogsCard { id: logsCard }
                    DataCollectionCard { id: dataCard }
                }
                InboundNumbersCard {
                    id: inboundCard
                    Layout.columnSpan: settingsGrid.columns
                    expanded: root.inboundExpanded
                    onExpandRequested: (on) => root.inboundExpanded = on
                }
            }
        }
    }
}

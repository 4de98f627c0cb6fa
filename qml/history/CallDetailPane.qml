// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrvixDialer
import "CallDetailLogic.js" as Logic
import "../kit/PhoneFormat.js" as PhoneFormat
import "../kit/FocusReveal.js" as FocusReveal

// One call of the history: its facts, transcript, summary, collected data and contact. It reads
// the call open in `history`; on a narrow page it is a page of its own with a way back. When the
// cards are taller than the pane it scrolls, and a control the keyboard reaches is brought into
// view.
Item {
    id: root

    // The history page whose state this pane reads (narrow, detailOpen, statusColor, statusLabel).
    property Item page: null
    // The same page untyped, for reading and writing its own members.
    readonly property var _p: root.page
    // The contact card that closes the column.
    readonly property alias contactCard: contactCard

    readonly property bool narrow: root._p ? root._p.narrow === true : false
    readonly property bool callOpen: (history.openCallId || "") !== ""
    // The detail has arrived (not loading).
    readonly property bool settled: root.callOpen && !history.loadingDetail
    readonly property var collected: history.collectedData || []

    // The keyboard enters the pane: on its back button when it shows, else on its first stop.
    function focusFirst() {
        if (back.visible)
            back.forceActiveFocus(Qt.TabFocusReason)
        else
            column.nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
    }
    // Scrolls the pane so that `item` (inside it) is in view.
    function reveal(item) {
        if (!item)
            return
        const top = item.mapToItem(column, 0, 0).y
        scroller.contentY = FocusReveal.revealY(scroller.contentY, scroller.height, top, item.height,
                                                scroller.contentHeight, 8)
    }

    visible: !root.narrow || (root._p ? root._p.detailOpen === true : false)
    Layout.fillWidth: true
    Layout.fillHeight: true
    Layout.minimumWidth: 0

    // A control the keyboard reaches is scrolled into view.
    Connections {
        target: root.Window.window
        function onActiveFocusItemChanged() {
            const item = root.Window.window ? root.Window.window.activeFocusItem : null
            if (item && Logic.isInside(item, column))
                root.reveal(item)
        }
    }

    Flickable {
        id: scroller
        objectName: "detailScroller"
        // The cards are taller than the pane.
        readonly property bool overflow: scroller.contentHeight > scroller.height + 0.5

        anchors.fill: parent
        clip: true
        contentWidth: width
        contentHeight: column.height
        boundsBehavior: Flickable.StopAtBounds
        interactive: scroller.overflow
        ScrollBar.vertical: VScrollBar {
            objectName: "detailScrollBar"
        }

        ColumnLayout {
            id: column
            // The scroll bar keeps its own strip while it shows.
            width: scroller.width - (scroller.overflow ? 14 : 0)
            height: Math.max(scroller.height, implicitHeight)
            spacing: 16

            Rectangle {
                id: back
                objectName: "backButton"
                visible: root.narrow
                // Room for the focus ring inside the clipped pane.
                Layout.leftMargin: 3
                Layout.topMargin: 3
                Layout.preferredHeight: 34
                Layout.preferredWidth: backRow.implicitWidth + 24
                radius: 9
                color: backMouse.containsMouse ? Theme.card : "transparent"
                border.color: Theme.borderHard
                border.width: 1
                activeFocusOnTab: true
                Accessible.role: Accessible.Button
                Accessible.name: qsTr("Back to calls")
                Accessible.description: backLabel.text
                Accessible.onPressAction: back.goBack(false)
                Keys.onReturnPressed: back.goBack(true)
                Keys.onEnterPressed: back.goBack(true)
                Keys.onSpacePressed: back.goBack(true)

                // From the keyboard the list takes the focus back.
                function goBack(fromKeys) {
                    if (root._p)
                        root._p.detailOpen = false
                    if (fromKeys && root._p && root._p.focusList)
                        root._p.focusList()
                }

                FocusRing {
                    shown: back.activeFocus
                    innerRadius: 9
                }

                Row {
                    id: backRow
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6

                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "arrow-left"
                        size: 15
                        color: Theme.textDim
                    }
                    Text {
                        id: backLabel
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("All calls")
                        color: Theme.textDim
                        font.family: Theme.fontUi
                        font.pixelSize: 13
                    }
                }
                MouseArea {
                    id: backMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: back.goBack(false)
                }
            }

            Item {
                objectName: "emptyState"
                visible: !root.callOpen
                Layout.fillWidth: true
                // Claims the height only while shown, so an open call gets no blank strip.
                Layout.fillHeight: visible

                Column {
                    anchors.centerIn: parent
                    width: parent.width
                    spacing: 10

                    Icon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: "folder"
                        size: 40
                        color: Theme.textFaint
                        opacity: 0.7
                    }
                    ReadText {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: qsTr("Select a call to see its transcript & data")
                        color: Theme.textFaint
                        font.family: Theme.fontUi
                        font.pixelSize: 13
                    }
                }
            }

            CallInfoCard {
                objectName: "infoCard"
                visible: root.callOpen
                page: root.page
                Layout.fillWidth: true
                Layout.preferredHeight: implicitHeight
            }

            CallTranscriptCard {
                objectName: "transcriptCard"
                visible: root.callOpen
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumHeight: 240
            }

            Rectangle {
                objectName: "summaryCard"
                visible: root.settled && (history.callSummary || "") !== ""
                Layout.fillWidth: true
                Layout.preferredHeight: summaryColumn.implicitHeight + 26
                radius: Theme.radiusXl
                color: Theme.surface
                border.color: Theme.border
                border.width: 1

                ColumnLayout {
                    id: summaryColumn
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.leftMargin: 14
                    anchors.rightMargin: 14
                    spacing: 7

                    RowLayout {
                        spacing: 7
                        Icon {
                            name: "sparkle"
                            size: 13
                            color: Theme.brandLight
                        }
                        ReadText {
                            text: qsTr("CALL SUMMARY")
                            color: Theme.textFaint
                            font.family: Theme.fontUi
                            font.pixelSize: 10
                            font.bold: true
                            font.letterSpacing: 1.5
                        }
                    }
                    ReadText {
                        objectName: "summaryText"
                        Layout.fillWidth: true
                        text: PhoneFormat.masked(history.callSummary, dialerPerms)
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        lineHeight: 1.25
                        lineHeightMode: Text.ProportionalHeight
                        color: Theme.text
                        font.family: Theme.fontUi
                        font.pixelSize: 13
                    }
                }
            }

            Rectangle {
                id: collectedCard
                objectName: "collectedCard"
                visible: root.settled && root.collected.length > 0
                Layout.fillWidth: true
                Layout.preferredHeight: collectedColumn.implicitHeight + 26
                radius: Theme.radiusXl
                color: Theme.surface
                border.color: Theme.border
                border.width: 1

                ColumnLayout {
                    id: collectedColumn
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.leftMargin: 14
                    anchors.rightMargin: 14
                    spacing: 8

                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 7
                        Icon {
                            name: "clipboard"
                            size: 13
                            color: Theme.brandLight
                        }
                        ReadText {
                            Layout.fillWidth: true
                            text: qsTr("COLLECTED ON THIS CALL")
                            elide: Text.ElideRight
                            color: Theme.textFaint
                            font.family: Theme.fontUi
                            font.pixelSize: 10
                            font.bold: true
                            font.letterSpacing: 1.5
                        }
                        ReadText {
                            id: collectedCount
                            objectName: "collectedCount"
                            text: root.collected.length
                            Accessible.name: qsTr("%1 collected").arg(collectedCount.text)
                            color: Theme.textFaint
                            font.family: Theme.fontUi
                            font.pixelSize: 11
                        }
                    }

                    GridLayout {
                        objectName: "collectedGrid"
                        Layout.fillWidth: true
                        // The grid is the card less its side margins.
                        columns: collectedCard.width - 28 >= 520 ? 2 : 1
                        columnSpacing: 18
                        rowSpacing: 6

                        Repeater {
                            model: root.collected

                            RowLayout {
                                id: pair
                                required property var modelData
                                readonly property string shown: PhoneFormat.masked(Logic.readableValue(pair.modelData.key,
                                    pair.modelData.value, dialer.dispositions, qsTr("Yes"), qsTr("No")), dialerPerms)
                                objectName: "pair_" + String(pair.modelData.key)
                                Layout.preferredWidth: 0
                                Layout.fillWidth: true
                                spacing: 10
                                Accessible.role: Accessible.StaticText
                                Accessible.name: keyText.text + ": " + pair.shown

                                Text {
                                    id: keyText
                                    objectName: "pairKey"
                                    Layout.preferredWidth: 150
                                    Layout.minimumWidth: 0
                                    Layout.alignment: Qt.AlignTop
                                    text: Logic.prettyKey(pair.modelData.key)
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    color: Theme.textDim
                                    font.family: Theme.fontUi
                                    font.pixelSize: 12
                                }
                                Text {
                                    objectName: "pairValue"
                                    Layout.fillWidth: true
                                    Layout.minimumWidth: 0
                                    text: pair.shown
                                    textFormat: Text.PlainText
                                    wrapMode: Text.Wrap
                                    color: Theme.text
                                    font.family: Theme.fontUi
                                    font.pixelSize: 12
                                    font.bold: true
                                }
                            }
                        }
                    }
                }
            }

            CallContactCard {
                id: contactCard
                objectName: "contactCard"
                page: root.page
            }
        }
    }
}

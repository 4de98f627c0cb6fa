// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrvixDialer
import "../kit/KeyActivation.js" as KeyActivation
import "RecentCallsLogic.js" as RecentCallsLogic
import "DialerLogic.js" as DialerLogic
import "../kit/PhoneFormat.js" as PhoneFormat

// The recent and missed calls column of the dialer screen.
Item {
    id: root

    // The dialer screen whose state this block reads and writes.
    property Item screen: null
    // The same screen untyped, for reading its own members.
    readonly property var _s: root.screen

    readonly property string tab: root._s ? root._s.tab : "recent"
    readonly property bool stacked: root._s ? root._s.stacked : false
    readonly property int rowH: root._s ? root._s.rowH : 58
    // The list as the panel shows it (its calls, whether they load, and the failure): while the
    // pointer rests on the page, as it was until it moves or leaves.
    readonly property var _list: listHold.shown || ({})
    readonly property var allCalls: root._list.calls || []
    readonly property string _error: root._list.error || ""
    // The calls of the chosen tab, newest first; the missed ones from the calls as shown.
    readonly property var source: !root.screen ? []
        : root.tab === "missed" ? DialerLogic.missedCalls(root.allCalls) : root.allCalls
    // "rows", "loading", "error" or "empty".
    readonly property string listState: RecentCallsLogic.listState(rowsModel.count, root.allCalls.length,
                                                                  root._list.loading === true, root._error)
    // Calls are listed, but the backend's could not all be read: the list says it is short.
    readonly property bool listShort: root.allCalls.length > 0 && root._list.loading !== true
                                      && root._error !== ""
    // A retry keeps the notice, and the keyboard on its button, until it is answered.
    property bool _retrying: false
    readonly property bool _loading: history.loadingCalls === true
    on_LoadingChanged: if (!root._loading) root._retrying = false

    PointerHold {
        id: listHold
        rest: (root._s && root._s.pointerRest) || null
        value: ({ "calls": history.calls || [], "loading": history.loadingCalls === true,
                  "error": history.callsError || "" })
    }

    function openCall(callId) {
        history.openCall(callId)
        root.showHistory()
    }
    // Puts the raw number into the field to call back; nothing is dialled.
    function redial(number) {
        const field = root._s ? root._s.numberField : null
        if (!field)
            return
        // A number the rule refuses goes in as written, so the field says why it will not call it
        // rather than coming up empty.
        const normalized = app.normalizePhone(number)
        field.setValue(normalized !== "" ? normalized : number)
        if (root._s.stacked)
            root._s.pane = "keypad"
        field.forceActiveFocus()
    }
    function viewAll() {
        // Asked first: a history page built by this visit then waits for this answer.
        history.refresh()
        root.showHistory()
    }
    function showHistory() {
        if (typeof win !== "undefined" && win)
            win.currentView = "history"
    }

    implicitWidth: 320
    implicitHeight: column.implicitHeight + 24

    onSourceChanged: RecentCallsLogic.sync(rowsModel, root.source)
    Component.onCompleted: RecentCallsLogic.sync(rowsModel, root.source)

    // Keyed mirror of the shown calls, so a refresh with the same rows rebuilds no row.
    ListModel {
        id: rowsModel
    }

    Rectangle {
        anchors.fill: parent
        radius: Theme.radiusLg
        color: Theme.surface
        border.color: Theme.border
        border.width: 1
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10

        Row {
            id: tabRow
            Layout.fillWidth: true
            spacing: root.stacked ? 14 : 18

            Repeater {
                model: [
                    { "key": "recent", "label": qsTr("Recent") },
                    { "key": "missed", "label": qsTr("Missed") }
                ]
                delegate: RecentCallsTab {
                    required property var modelData
                    objectName: "tab_" + modelData.key
                    label: modelData.label
                    active: root.tab === modelData.key
                    badge: modelData.key === "missed" && root._s ? root._s.missedCount : 0
                    onActivated: if (root._s) root._s.tab = modelData.key
                }
            }
        }

        RowLayout {
            objectName: "shortListNotice"
            Layout.fillWidth: true
            visible: root.listShort || (root._retrying && root._loading)
            spacing: 8

            Text {
                objectName: "shortListText"
                Layout.fillWidth: true
                text: qsTr("Couldn't load all calls")
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.amber
                font.family: Theme.fontUi
                font.pixelSize: 12
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
                Accessible.description: PhoneFormat.masked(root._error, dialerPerms)
            }
            ActionButton {
                objectName: "shortListRetry"
                label: qsTr("Retry")
                iconName: "refresh"
                hint: qsTr("Load the calls from the server again")
                onClicked: {
                    root._retrying = true
                    history.refresh()
                }
            }
        }

        Item {
            id: listArea
            Layout.fillWidth: true
            Layout.fillHeight: true
            // Room for a few rows; the column stretches the list into whatever height is spare.
            implicitHeight: rowsModel.count > 0 ? Math.min(recentList.contentHeight, 5 * (root.rowH + 2)) : 96

            ListView {
                id: recentList
                objectName: "recentList"
                anchors.fill: parent
                clip: true
                spacing: 2
                boundsBehavior: Flickable.StopAtBounds
                model: rowsModel
                // From the rows' fixed height, not contentHeight: that follows the rows' width.
                readonly property bool overflows: rowsModel.count * (root.rowH + 2) - 2 > recentList.height

                delegate: RecentCallRow {
                    required property int index
                    objectName: "callRow"
                    // The row with the keyboard is the list's current one, which the list keeps
                    // built when it shrinks past it (a resize) until the row is back in view.
                    onActiveFocusChanged: if (activeFocus) recentList.currentIndex = index
                    width: recentList.width - (recentList.overflows ? 12 : 0)
                    screen: root.screen
                    onOpened: callId => root.openCall(callId)
                    onRedialRequested: number => root.redial(number)
                }

                ScrollBar.vertical: VScrollBar {}
            }

            LoadingBar {
                objectName: "listLoadingBar"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                running: history.loadingCalls === true
            }

            Column {
                anchors.centerIn: parent
                width: parent.width - 16
                spacing: 8
                visible: root.listState !== "rows"

                ReadText {
                    objectName: "emptyText"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    text: root.listState === "loading" ? qsTr("Loading calls…")
                        : root.listState === "error" ? qsTr("Couldn't load your calls")
                        : root.tab === "missed" ? qsTr("No missed calls") : qsTr("No recent calls")
                    color: Theme.textFaint
                    font.family: Theme.fontUi
                    font.pixelSize: 13
                }
                ReadText {
                    objectName: "errorText"
                    width: parent.width
                    visible: root.listState === "error"
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    text: PhoneFormat.masked(root._error, dialerPerms)
                    color: Theme.textDim
                    font.family: Theme.fontUi
                    font.pixelSize: 12
                }
                Text {
                    objectName: "retryBtn"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: root.listState === "error"
                    text: qsTr("Try again")
                    textFormat: Text.PlainText
                    color: Theme.brandLight
                    font.family: Theme.fontUi
                    font.pixelSize: 12
                    font.bold: true
                    Accessible.role: Accessible.Button
                    Accessible.name: text
                    Accessible.onPressAction: history.refresh()

                    MouseArea {
                        anchors.fill: parent
                        anchors.margins: -6
                        cursorShape: Qt.PointingHandCursor
                        onClicked: history.refresh()
                    }
                }
            }
        }

        Rectangle {
            id: viewAllBtn
            objectName: "viewAllBtn"
            Layout.fillWidth: true
            implicitHeight: 40
            radius: 10
            color: viewAllArea.containsMouse ? (Theme.dark ? Qt.rgba(1, 1, 1, 0.04) : Qt.rgba(0, 0, 0, 0.025))
                                             : "transparent"
            border.color: Theme.border
            border.width: 1
            Behavior on color {
                ColorAnimation { duration: Theme.durFast }
            }
            Accessible.role: Accessible.Button
            Accessible.name: viewAllLabel.text
            Accessible.onPressAction: root.viewAll()
            activeFocusOnTab: true
            Keys.onPressed: (event) => KeyActivation.press(event, () => root.viewAll())

            FocusRing {
                shown: viewAllBtn.activeFocus
                innerRadius: viewAllBtn.radius
            }

            Row {
                anchors.centerIn: parent
                spacing: 7

                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "clock"
                    size: 14
                    color: Theme.textDim
                }
                Text {
                    id: viewAllLabel
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("View all calls")
                    color: Theme.textDim
                    font.family: Theme.fontUi
                    font.pixelSize: 13
                }
            }

            MouseArea {
                id: viewAllArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: root.viewAll()
            }
        }
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQml
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrvixDialer
import "HistoryLogic.js" as HistoryLogic
import "../kit/PhoneFormat.js" as PhoneFormat

// The agent's call history: the list, and one call in a detail pane (beside it on a wide page,
// instead of it on a narrow one).
Item {
    id: root

    // One pane at a time below this width.
    readonly property bool narrow: root.width < 760
    // The narrow page shows the detail rather than the list.
    property bool detailOpen: false
    // Space above and below the content.
    readonly property int pad: root.narrow ? 12 : Theme.pagePadV
    // "all" or "incomplete".
    property string filter: "all"
    // The number of rows the list shows under the current filter.
    readonly property var shownModel: root.filter === "incomplete" ? history.incompleteModel : history.callsModel
    // The rows the list draws (see HistoryRows): a call going, or calls coming on an empty list,
    // waits while the pointer rests on the list.
    readonly property int shownCount: callRows.count
    // What the list says in place of rows (see HistoryLogic.emptyKind).
    readonly property string emptyKind: HistoryLogic.emptyKind(history.loadingCalls, root.shownCount,
                                                               history.callsError, root.filter, history.hasMore)
    // Calls whose data the backend has not stored yet.
    readonly property var unsaved: call.unsavedCalls || ({})

    function statusColor(st) {
        switch (HistoryLogic.statusKind(st)) {
        // Status tones that read as text in both modes.
        case "green": return Theme.green
        case "yellow": return Theme.amber
        case "orange": return Theme.dark ? "#F97316" : "#B23C0B"
        case "red": return Theme.red
        default: return Theme.textDim
        }
    }
    function statusLabel(st) { return HistoryLogic.statusLabel(st) }
    function isComplete(st) { return HistoryLogic.isComplete(st) }
    function fmtDur(sec) { return HistoryLogic.fmtDur(sec) }
    function fmtTime(iso) { return HistoryLogic.fmtTime(iso) }

    // Dials at once from the saved calling number, else hands the number to the dialer page; so
    // does a number no phone number can be, which the dialer then says why it will not call.
    // Text with no digit calls nothing (its row's call-back button is off and says why).
    function callBack(num) {
        if (num === undefined || num === null)
            return
        const tokenId = store.lastTokenId()
        const route = DialRule.callBackRoute(app.numberFault(num), tokenId)
        if (route === "dial")
            call.dial(num, tokenId, "", "All Agents")
        else if (route === "dialer")
            app.requestDial(num)
    }

    function openRow(callId) {
        history.openCall(callId)
        root.detailOpen = true
    }
    // The keyboard opened the current row: on a narrow page the detail replaces the list, so the
    // focus moves into it.
    function openCurrent() {
        if (!list.currentItem)
            return
        root.openRow(list.currentItem.callId) // qmllint disable
        if (root.narrow)
            detailPane.focusFirst()
    }
    // The list takes the keyboard, on the open call's row when it is listed.
    function focusList() {
        const rows = list.contentItem.children
        for (let i = 0; i < rows.length; ++i) {
            if (rows[i].sel === true && rows[i].index !== undefined)
                list.currentIndex = rows[i].index
        }
        list.forceActiveFocus(Qt.TabFocusReason)
    }

    Component.onCompleted: {
        // The dialer may open a call before this page is first built.
        root.detailOpen = history.openCallId !== ""
        // A second ask would supersede one already on its way, and with it that one's error.
        if (!history.loadingCalls)
            history.refresh()
    }

    Connections {
        target: history
        function onDetailChanged() {
            if (history.openCallId !== "")
                root.detailOpen = true
        }
    }

    // The rows the list draws, held while the pointer rests on the list.
    HistoryRows {
        id: callRows
        source: root.shownModel
        rest: rowsRest
        listShown: list.visible
    }

    Item {
        id: content
        anchors.horizontalCenter: parent.horizontalCenter
        y: root.pad
        width: Math.max(0, Math.min(1680, root.width - 2 * (root.narrow ? 12 : Theme.pagePadH)))
        height: Math.max(0, root.height - 2 * root.pad)

        Rectangle {
            id: listPane
            objectName: "listPane"
            visible: !root.narrow || !root.detailOpen
            width: root.narrow ? content.width : Math.min(content.width, HistoryLogic.listWidth(root.width, false))
            height: content.height
            radius: Theme.radiusXl
            color: Theme.surface
            border.color: Theme.border

            PointerRest {
                id: listRest
                area: listPane
            }
            // The rows' own rest: the list only, so a pointer elsewhere on the page holds no call.
            PointerRest {
                id: rowsRest
                area: list
            }
            // A call coming on top leaves the row under the pointer where it is. Scrolled down,
            // the list itself keeps its rows in place as rows come above them; at its start it
            // would push them down.
            ScrollAnchor {
                area: list
                content: list.contentItem
                active: list.atYBeginning
                keepsLowestLine: false
            }
            // The keyboard's row or call-back button stays in view as the list is resized or
            // handed anew, wherever the pointer rests.
            KeyboardReveal {
                area: list
                keepsInView: true
            }

            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 12
                spacing: 8

                RowLayout {
                    Layout.fillWidth: true
                    ReadText {
                        Layout.fillWidth: true
                        text: qsTr("Recent calls")
                        elide: Text.ElideRight
                        color: Theme.text
                        font.family: Theme.fontUi
                        font.pixelSize: 15
                        font.bold: true
                    }
                    // Calls waiting for the pointer resting on the list.
                    WaitCue {
                        objectName: "rowsWaitCue"
                        count: callRows.waiting
                    }
                    AbstractButton {
                        id: refreshButton
                        objectName: "refreshButton"
                        implicitWidth: 30
                        implicitHeight: 30
                        // Takes its press while the calls load, asking for nothing more: a hand
                        // resting on it as a load starts still lies on the button, and its turning
                        // glyph and its description say the calls are coming.
                        hoverEnabled: true
                        focusPolicy: Qt.StrongFocus
                        Accessible.name: qsTr("Refresh")
                        Accessible.description: history.loadingCalls ? qsTr("Loading calls…") : ""
                        onClicked: if (!history.loadingCalls) history.refresh()
                        Keys.onReturnPressed: if (!history.loadingCalls) history.refresh()
                        Keys.onEnterPressed: if (!history.loadingCalls) history.refresh()

                        FocusRing {
                            shown: refreshButton.visualFocus
                            innerRadius: 8
                        }
                        background: Rectangle {
                            radius: 8
                            color: refreshButton.hovered && !history.loadingCalls ? Theme.card : "transparent"
                        }
                        contentItem: Item {
                            Icon {
                                id: refreshIcon
                                objectName: "refreshIcon"
                                anchors.centerIn: parent
                                size: 17
                                name: "refresh"
                                color: history.loadingCalls ? Theme.textFaint : Theme.textDim

                                RotationAnimation on rotation {
                                    running: history.loadingCalls && refreshButton.visible && !Theme.reducedMotion
                                        && Qt.application.state === Qt.ApplicationActive // qmllint disable
                                    from: 0
                                    to: 360
                                    duration: 900
                                    loops: Animation.Infinite
                                    onRunningChanged: if (!running) refreshIcon.rotation = 0
                                }
                            }
                        }
                        PlainToolTip {
                            visible: refreshButton.hovered || refreshButton.visualFocus
                            delay: 400
                            text: history.loadingCalls ? qsTr("Loading calls…") : qsTr("Refresh")
                        }
                    }
                }

                Rectangle {
                    id: filterControl
                    Layout.fillWidth: true
                    Layout.preferredHeight: 32
                    radius: 9
                    color: Theme.cardInput
                    border.color: Theme.borderHard

                    Row {
                        anchors.fill: parent
                        anchors.margins: 3
                        Repeater {
                            model: [{ "key": "all", "label": qsTr("All") },
                                    { "key": "incomplete", "label": qsTr("Incomplete") }]
                            delegate: Rectangle {
                                id: seg
                                required property var modelData
                                readonly property bool on: root.filter === seg.modelData.key
                                objectName: "filter_" + seg.modelData.key
                                width: filterControl.width / 2 - 3
                                height: parent.height
                                radius: 7
                                color: seg.on ? Theme.brand : "transparent"
                                activeFocusOnTab: true
                                Accessible.role: Accessible.RadioButton
                                Accessible.name: seg.modelData.label
                                Accessible.checked: seg.on
                                Accessible.onPressAction: root.filter = seg.modelData.key
                                Keys.onReturnPressed: root.filter = seg.modelData.key
                                Keys.onEnterPressed: root.filter = seg.modelData.key
                                Keys.onSpacePressed: root.filter = seg.modelData.key

                                FocusRing {
                                    shown: seg.activeFocus
                                    innerRadius: 7
                                }
                                Text {
                                    anchors.centerIn: parent
                                    width: Math.min(implicitWidth, parent.width - 8)
                                    text: seg.modelData.label
                                    elide: Text.ElideRight
                                    color: seg.on ? "white" : Theme.textDim
                                    font.family: Theme.fontUi
                                    font.pixelSize: 12
                                    font.bold: seg.on
                                }
                                MouseArea {
                                    anchors.fill: parent
                                    cursorShape: Qt.PointingHandCursor
                                    onClicked: root.filter = seg.modelData.key
                                }
                            }
                        }
                    }
                }

                LoadingBar {
                    Layout.fillWidth: true
                    Layout.topMargin: 2
                    running: history.loadingCalls
                }

                // The note that the list is short comes and goes above the rows: while the
                // pointer rests on the list it waits, so the row under it stays.
                PointerHold {
                    id: shortHold
                    rest: listRest
                    value: HistoryLogic.listShort(history.loadingCalls, history.callsError, root.emptyKind)
                           || (shortBanner.retrying && shortBanner.loading)
                }
                // Rows the backend listed that could not be drawn (no id) are left out, and said,
                // above the rows and held as the short list's note is.
                UnreadNote {
                    objectName: "unreadCallsNote"
                    Layout.fillWidth: true
                    rest: listRest
                    count: history.callsUnread || 0 // qmllint disable
                    one: qsTr("1 call could not be read and is not listed.")
                    many: qsTr("%1 calls could not be read and are not listed.")
                    font.pixelSize: 12
                }
                CallsShortBanner {
                    id: shortBanner
                    objectName: "shortListBanner"
                    // A retry keeps the banner, and the keyboard on its button, until it is answered.
                    property bool retrying: false
                    readonly property bool loading: history.loadingCalls === true
                    onLoadingChanged: if (!shortBanner.loading) shortBanner.retrying = false
                    Layout.fillWidth: true
                    visible: shortHold.shown
                    // A service's text may quote a customer's number.
                    error: PhoneFormat.masked(history.callsError, dialerPerms)
                    onRetry: {
                        shortBanner.retrying = true
                        history.refresh()
                    }
                }

                // The list's room, and over it what the list says in place of rows: that coming or
                // going moves no control, the rows it stands for being none.
                Item {
                    id: listRoom
                    objectName: "listRoom"
                    Layout.fillWidth: true
                    Layout.fillHeight: true

                    // Where the layout last put the list's top. The short-list banner coming or
                    // going above a list scrolled down (a further page failed as the agent reached
                    // the end) moves that edge: the rows are scrolled by as much, so they stay where
                    // they were drawn under the pointer.
                    property real _laidTop: 0
                    onYChanged: {
                        const moved = listRoom.y - listRoom._laidTop
                        listRoom._laidTop = listRoom.y
                        if (list.contentY > list.originY + 0.5)
                            list.contentY = Math.max(list.originY, list.contentY + moved)
                    }

                    Column {
                        objectName: "emptyBlock"
                        anchors.left: parent.left
                        anchors.right: parent.right
                        z: 1
                        visible: root.emptyKind !== ""
                        topPadding: 20
                        spacing: 10

                        Icon {
                            anchors.horizontalCenter: parent.horizontalCenter
                            visible: root.emptyKind === "error"
                            size: 28
                            name: "x"
                            color: Theme.red
                        }
                        ReadText {
                            objectName: "errorTitle"
                            width: parent.width
                            visible: root.emptyKind === "error"
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                            text: qsTr("Couldn't load calls")
                            color: Theme.text
                            font.family: Theme.fontUi
                            font.pixelSize: 13
                            font.bold: true
                        }
                        Text {
                            objectName: "emptyText"
                            // A failed load is read out; the plain empty texts are not news.
                            Accessible.role: root.emptyKind === "error" ? Accessible.AlertMessage : Accessible.StaticText
                            Accessible.name: text
                            Accessible.ignored: !visible
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                            textFormat: Text.PlainText
                            color: root.emptyKind === "error" ? Theme.textDim : Theme.textFaint
                            font.family: Theme.fontUi
                            font.pixelSize: 12
                            text: {
                                switch (root.emptyKind) {
                                case "error": return history.callsError
                                case "incompleteSoFar": return qsTr("No incomplete calls among the calls loaded so far.")
                                case "noIncomplete": return qsTr("No incomplete calls")
                                case "noCalls": return qsTr("No calls yet")
                                default: return ""
                                }
                            }
                        }
                        ActionButton {
                            objectName: "retryCalls"
                            anchors.horizontalCenter: parent.horizontalCenter
                            visible: root.emptyKind === "error"
                            label: qsTr("Try again")
                            iconName: "refresh"
                            onClicked: history.refresh()
                        }
                        ActionButton {
                            objectName: "emptyLoadMore"
                            anchors.horizontalCenter: parent.horizontalCenter
                            visible: root.emptyKind === "incompleteSoFar"
                            label: qsTr("Load older calls")
                            iconName: "chevron-down"
                            busy: history.loadingMore
                            onClicked: history.loadMore()
                        }
                    }

                    ListView {
                        id: list
                        objectName: "callList"
                        // The content is taller than the list.
                        readonly property bool overflow: list.contentHeight > list.height

                        anchors.fill: parent
                        clip: true
                        spacing: 4
                        model: callRows.model
                        onVisibleChanged: if (list.visible) callRows.take()
                        ScrollBar.vertical: VScrollBar {}
                        // One Tab stop: the arrows move between rows, Return or Space opens one, and
                        // Tab goes on to the current row's call-back button.
                        activeFocusOnTab: true
                        keyNavigationEnabled: true
                        Accessible.role: Accessible.List
                        Accessible.name: qsTr("Recent calls")
                        Keys.onReturnPressed: root.openCurrent()
                        Keys.onEnterPressed: root.openCurrent()
                        Keys.onSpacePressed: root.openCurrent()
                        onActiveFocusChanged: {
                            if (list.activeFocus && list.currentIndex < 0 && list.count > 0)
                                list.currentIndex = 0
                            // The row may have been made current before the keyboard came.
                            else if (list.activeFocus && list.currentIndex >= 0)
                                list.positionViewAtIndex(list.currentIndex, ListView.Contain)
                        }
                        // The call of the current row: a call coming above shifts the index, not the row.
                        property string _currentCall: ""
                        onCurrentIndexChanged: {
                            const row = list.currentItem as HistoryCallRow
                            if (row)
                                row.settled()
                            const callId = row ? row.callId : ""
                            const moved = callId !== list._currentCall
                            list._currentCall = callId
                            // The keyboard's row stays in view; without the keyboard on the list, a call
                            // coming above leaves the list where the agent put it.
                            if (list.currentIndex >= 0 && moved && list.activeFocus)
                                list.positionViewAtIndex(list.currentIndex, ListView.Contain)
                        }

                        onContentYChanged: {
                            if (HistoryLogic.wantsMore(history.hasMore, history.loadingMore, history.loadingCalls,
                                                       list.contentHeight, list.height, list.contentY))
                                history.loadMore()
                        }

                        delegate: HistoryCallRow {
                            // Declared, so the roles stay inside `model` and hide no context object.
                            required property int index
                            required property var model
                            // The same call's row, built again when the list is given anew.
                            readonly property string anchorKey: model.callId
                            // The scroll bar's lane is always kept: a row's width that followed the
                            // list's overflow would change the rows' heights, and so the overflow.
                            width: list.width - 14
                            row: model
                            page: root
                            sel: history.openCallId !== "" && row.callId === history.openCallId
                            canCall: call.state === "idle"
                            // As callBack() decides: from the saved calling number, else the dialer.
                            dialsAtOnce: store.callingNumberRemembered && app.numberFault(model.number).name === ""
                            // The list's own flag: the index and the list's current index change
                            // apart while rows come in above.
                            current: ListView.isCurrentItem
                            keyboardOn: current && list.activeFocus
                            saveEntry: root.unsaved[row.callId] || null
                            onOpened: (callId) => root.openRow(callId)
                            onCallBackRequested: (number) => root.callBack(number)
                            onIndexChanged: moved()
                        }

                        populate: Transition {
                            id: populateTransition
                            SequentialAnimation {
                                PropertyAction { property: "opacity"; value: 0 }
                                PauseAnimation {
                                    duration: Math.min(populateTransition.ViewTransition.index, 12) * Theme.stagger
                                }
                                NumberAnimation {
                                    property: "opacity"
                                    to: 1
                                    duration: Theme.dur
                                    easing.type: Easing.BezierSpline
                                    easing.bezierCurve: Theme.easeCurve
                                }
                            }
                        }
                        add: Transition {
                            NumberAnimation {
                                property: "opacity"
                                from: 0
                                to: 1
                                duration: Theme.dur
                                easing.type: Easing.BezierSpline
                                easing.bezierCurve: Theme.easeCurve
                            }
                        }

                        footer: Item {
                            width: list.width
                            // A filtered list too short to scroll cannot ask for pages itself.
                            readonly property bool offerMore: root.filter === "incomplete" && history.hasMore
                                                              && !history.loadingCalls && !list.overflow
                                                              && root.shownCount > 0
                            height: footerHold.shown
                            visible: height > 0
                            // Room going at the list's end would move every row: it waits for the pointer.
                            PointerHold {
                                id: footerHold
                                rest: listRest
                                growsAtOnce: true
                                value: history.loadingMore ? 24 : (parent.offerMore ? 44 : 0)
                            }
                            LoadingBar {
                                anchors.left: parent.left
                                anchors.right: parent.right
                                anchors.leftMargin: 24
                                anchors.rightMargin: 24
                                anchors.verticalCenter: parent.verticalCenter
                                visible: history.loadingMore
                                running: history.loadingMore
                            }
                            ActionButton {
                                objectName: "footerLoadMore"
                                anchors.centerIn: parent
                                visible: !history.loadingMore && parent.offerMore
                                label: qsTr("Load older calls")
                                iconName: "chevron-down"
                                onClicked: history.loadMore()
                            }
                        }
                    }
                }
            }
        }

        CallDetailPane {
            id: detailPane
            objectName: "detailPane"
            page: root
            visible: !root.narrow || root.detailOpen
            x: root.narrow ? 0 : listPane.width + 20
            width: root.narrow ? content.width : Math.max(0, content.width - listPane.width - 20)
            height: content.height
        }
    }
}

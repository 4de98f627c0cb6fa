// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQml
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import OrvixDialer
import "ContactsLogic.js" as ContactsLogic
import "../kit/PhoneFormat.js" as PhoneFormat

// The contacts page's list pane: the contact list, the skeleton while the first rows load, or
// the block for the failed, no-match and empty states; exactly one of them shows.
Rectangle {
    id: root

    // The contacts page whose selection this reads and writes.
    property Item page: null
    // The same page untyped, for reading its own members.
    readonly property var _p: root.page

    // "list", "skeleton", "failed", "nomatch" or "empty".
    readonly property string paneCase: ContactsLogic.paneCase(contactsModel.loading === true, contactsModel.count,
                                                              contactsModel.error || "", contactsModel.mode)

    // What the list's footer shows: "loading", "failed" or "" (ContactsLogic.footerCase).
    readonly property string footerCase: ContactsLogic.footerCase(contactsModel.loading === true,
                                                                  contactsModel.loadingMore === true,
                                                                  contactsModel.count, contactsModel.error || "",
                                                                  root._retryingMore)
    // The agent asked for the failed page again: the notice stays until it is answered.
    property bool _retryingMore: false
    // Retry held the keyboard when pressed (by Tab: its ring showed), or -1; and the rows there
    // were then. The button is off while the page is asked for, so the answer puts the keyboard
    // back in view: on Retry when the page failed again, else on the first contact that came.
    property int _retryFocusReason: -1
    property int _rowsBeforeRetry: 0
    readonly property bool _busy: contactsModel.loading === true || contactsModel.loadingMore === true
    on_BusyChanged: {
        if (root._busy)
            return
        root._retryingMore = false
        // The rows of the answer show before the keyboard goes to them.
        gathering.flush()
        const reason = root._retryFocusReason
        root._retryFocusReason = -1
        if (reason < 0)
            return
        if (root.footerCase === "failed" && contactList.footerItem) {
            const retry = contactList.footerItem.retry // qmllint disable
            // Focus came back to it on its own, without the reason its ring shows by.
            retry.focus = false
            retry.forceActiveFocus(reason)
        } else if (root.paneCase === "list" && contactList.count > 0) {
            contactList.currentIndex = Math.min(root._rowsBeforeRetry, contactList.count - 1)
            contactList.forceActiveFocus(reason)
            if (contactList.currentItem)
                contactList.currentItem.forceActiveFocus(reason)
        }
    }

    // Asks for the next page once the visible bottom nears the end of what is loaded.
    function maybeLoadMore() {
        if (ContactsLogic.wantsMore(contactsModel.hasMore === true, contactsModel.loadingMore === true,
                                    contactList.contentY, contactList.height, contactList.contentHeight))
            contactsModel.loadMore()
    }

    // The keyboard onto the first contact; false with no list.
    function focusList() {
        if (root.paneCase !== "list" || contactList.count === 0)
            return false
        contactList.currentIndex = 0
        // The row itself: the list would hand the keyboard back to the call button last in it.
        contactList.forceActiveFocus(Qt.TabFocusReason)
        if (contactList.currentItem)
            contactList.currentItem.forceActiveFocus(Qt.TabFocusReason)
        return true
    }
    // The keyboard onto the first contact, opened as a click on it would.
    function openFirst() {
        if (root.focusList() && contactList.currentItem)
            contactList.currentItem.open() // qmllint disable
    }

    radius: Theme.radiusXl
    color: Theme.surface
    border.color: Theme.borderSoft
    border.width: 1
    clip: true

    PointerRest {
        id: listRest
        area: root
    }

    // A new list (a refresh, a search answered, another account's book) waits while the pointer
    // rests on the list, so the contact under it stays; said by the page's cue. Rows that only
    // add to the end (the next page) show at once: they move nothing above them.
    readonly property bool rowsWaiting: rowsHold.waiting
    // The model's rows as {name, phone}, the roles a row is drawn from. Each change copies the
    // array of references only: a row's object, and its strings, are shared by every copy.
    property var _rowsNow: []
    // The rows `shownRows` holds, as the same objects: compared by reference, never read back out
    // of the ListModel (each read copies the strings; names may be long).
    property var _shownNow: []
    function _same(a, b) {
        return a === b || (a.phone === b.phone && a.name === b.name)
    }
    // The number of leading rows `rows` shares with the shown list.
    function _sharedRows(rows) {
        const shown = root._shownNow
        let same = 0
        while (same < shown.length && same < rows.length && root._same(shown[same], rows[same]))
            ++same
        return same
    }
    // Brings the shown rows to `rows`, keeping those they share at the start and at the end as
    // they are: a row gone or come touches that row alone.
    function _show(rows) {
        const shown = root._shownNow
        const head = root._sharedRows(rows)
        let tail = 0
        while (tail < shown.length - head && tail < rows.length - head
               && root._same(shown[shown.length - 1 - tail], rows[rows.length - 1 - tail]))
            ++tail
        const gone = shown.length - head - tail
        if (gone > 0)
            shownRows.remove(head, gone)
        for (let i = head; i < rows.length - tail; ++i)
            shownRows.insert(i, rows[i])
        root._shownNow = rows.slice()
    }
    Instantiator {
        id: mirror
        model: contactsModel
        delegate: QtObject {
            required property string name
            required property string phone
        }
        onObjectAdded: (index, object) => gathering.editing().splice(index, 0, { "name": object.name, "phone": object.phone })
        onObjectRemoved: (index, object) => gathering.editing().splice(index, 1)
    }
    RowsGathering {
        id: gathering
        rows: root._rowsNow
        onGathered: (rows) => { root._rowsNow = rows }
    }
    // The rows there already show with the list itself.
    Component.onCompleted: gathering.flush()
    ListModel {
        id: shownRows
    }
    PointerHold {
        id: rowsHold
        rest: listRest
        value: root._rowsNow
        onShownChanged: root._show(rowsHold.shown)
        // Rows only added at the end: at once.
        onValueChanged: {
            if (root._sharedRows(rowsHold.value) === root._shownNow.length)
                rowsHold.take()
        }
    }
    // With the list hidden (the skeleton or a state block shows instead) nothing drawn waits. Once
    // the pass is over: a list given anew empties the model before filling it again.
    function _takeIfHidden() {
        if (!contactList.visible)
            rowsHold.take()
    }
    PointerHold {
        id: laneHold
        rest: listRest
        value: contactList.count * 60 - 2 > contactList.height
    }

    ListView {
        id: contactList
        objectName: "contactList"
        anchors.fill: parent
        anchors.margins: 8
        visible: root.paneCase === "list"
        spacing: 2
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: shownRows
        // From the rows' fixed height: room for the scroll bar only when it shows. While the
        // pointer rests on the list the rows keep their width, so the call buttons stay put.
        readonly property bool overflows: laneHold.shown === true

        onVisibleChanged: Qt.callLater(root._takeIfHidden) // qmllint disable

        onContentYChanged: root.maybeLoadMore()

        // One Tab stop: the arrows move between contacts, Return or Space opens or closes one,
        // and Tab goes on to the current contact's call button.
        activeFocusOnTab: true
        keyNavigationEnabled: true
        Accessible.role: Accessible.List
        Accessible.name: qsTr("Contacts")
        Keys.onReturnPressed: if (contactList.currentItem) contactList.currentItem.toggle() // qmllint disable
        Keys.onEnterPressed: if (contactList.currentItem) contactList.currentItem.toggle() // qmllint disable
        Keys.onSpacePressed: if (contactList.currentItem) contactList.currentItem.toggle() // qmllint disable
        onActiveFocusChanged: {
            if (contactList.activeFocus && contactList.currentIndex < 0 && contactList.count > 0)
                contactList.currentIndex = 0
        }
        onCurrentIndexChanged: {
            if (contactList.currentIndex >= 0)
                contactList.positionViewAtIndex(contactList.currentIndex, ListView.Contain)
        }

        delegate: ContactRow {
            required property int index
            objectName: "contactRow"
            width: contactList.width - (contactList.overflows ? 14 : 0)
            keyCurrent: index === contactList.currentIndex
            keyboardOn: keyCurrent && contactList.activeFocus
            selectedPhone: root._p ? root._p.selectedPhone : ""
            onToggled: (phone, name, initials) => { if (root._p) root._p.select(phone, name, initials) }
            onCallRequested: (number) => { if (root._p) root._p.dialRequested(number) }
        }

        // Contacts the backend gave that could not be drawn (no phone) are left out, and said
        // above the rows, held while the pointer rests on the list.
        header: Item {
            width: contactList.width
            // A header takes its room whether shown or not: none while there is nothing to say.
            // The room is the holder's, so the wrapped note's height never feeds its own layout.
            height: contactsUnread.visible ? contactsUnread.implicitHeight : 0

            UnreadNote {
                id: contactsUnread
                objectName: "contactsUnread"
                width: parent.width
                bottomPadding: 6
                rest: listRest
                count: contactsModel.unread || 0 // qmllint disable
                one: qsTr("1 contact could not be read and is not listed.")
                many: qsTr("%1 contacts could not be read and are not listed.")
                font.pixelSize: 12
            }
        }

        // One room for both of its lines, so that a page failing where "Loading more…" stood
        // moves nothing under the pointer.
        footer: Item {
            // Retry, for the keyboard's return to it.
            readonly property alias retry: retryButton
            width: contactList.width
            height: footerHold.shown
            visible: height > 0

            // Room going at the list's end would move every row: it waits for the pointer.
            PointerHold {
                id: footerHold
                rest: listRest
                growsAtOnce: true
                value: root.footerCase !== "" ? 36 : 0
            }

            ReadText {
                objectName: "footerText"
                anchors.centerIn: parent
                visible: root.footerCase === "loading"
                text: qsTr("Loading more…")
                textFormat: Text.PlainText
                color: Theme.textFaint
                font.family: Theme.fontUi
                font.pixelSize: 11
            }
            // A further page failed for good: the rows above are not all there are. Said in the
            // look and words of History's short-list notice.
            Rectangle {
                objectName: "moreFailed"
                anchors.fill: parent
                // As wide as the rows: clear of the scroll bar's lane.
                anchors.rightMargin: contactList.overflows ? 14 : 0
                visible: root.footerCase === "failed"
                radius: 10
                color: Qt.rgba(Theme.amber.r, Theme.amber.g, Theme.amber.b, 0.10)
                border.color: Theme.amber
                border.width: 1

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 10
                    anchors.rightMargin: 2
                    spacing: 8

                    Text {
                        id: moreFailedText
                        objectName: "moreFailedText"
                        readonly property string whole: qsTr("Couldn't load more contacts. This list may be incomplete.")
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignVCenter
                        // Its first sentence alone where the whole would be cut.
                        text: moreFailedText.width >= wholeMetrics.advanceWidth ? moreFailedText.whole
                                                                               : qsTr("Couldn't load more contacts.")
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Theme.text
                        font.family: Theme.fontUi
                        font.pixelSize: 12
                        // Read out when it appears; the service's own text is its description.
                        Accessible.role: Accessible.AlertMessage
                        Accessible.name: moreFailedText.whole
                        Accessible.description: PhoneFormat.masked(contactsModel.error || "", dialerPerms)
                        Accessible.ignored: root.footerCase !== "failed"

                        TextMetrics {
                            id: wholeMetrics
                            font: moreFailedText.font
                            text: moreFailedText.whole
                        }
                    }
                    ActionButton {
                        id: retryButton
                        objectName: "moreFailedRetry"
                        Layout.alignment: Qt.AlignVCenter
                        label: qsTr("Retry")
                        iconName: "refresh"
                        hint: qsTr("Load the next contacts again")
                        busy: root._retryingMore
                        onClicked: {
                            root._retryFocusReason = !retryButton.activeFocus ? -1
                                                     : retryButton.visualFocus ? Qt.TabFocusReason : Qt.OtherFocusReason
                            root._rowsBeforeRetry = contactsModel.count
                            root._retryingMore = true
                            contactsModel.loadMore()
                        }
                    }
                }
            }
        }

        ScrollBar.vertical: VScrollBar {}
    }

    Column {
        objectName: "skeleton"
        anchors.fill: parent
        anchors.margins: 8
        spacing: 2
        visible: root.paneCase === "skeleton"

        Repeater {
            model: 8
            delegate: Rectangle {
                id: bone
                required property int index
                width: parent.width
                height: 58
                radius: 10
                color: Theme.surfaceHover

                // The only writer of the row's opacity: each cycle starts with its pause.
                SequentialAnimation on opacity {
                    running: bone.visible && !Theme.reducedMotion
                        && Qt.application.state === Qt.ApplicationActive // qmllint disable
                    loops: Animation.Infinite
                    PauseAnimation { duration: bone.index * 70 }
                    NumberAnimation { from: 0.50; to: 0.22; duration: 650 }
                    NumberAnimation { from: 0.22; to: 0.50; duration: 650 }
                }

                Row {
                    anchors.left: parent.left
                    anchors.leftMargin: 12
                    anchors.right: parent.right
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 12

                    Rectangle {
                        width: 36
                        height: 36
                        radius: 18
                        color: Theme.card
                    }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 6
                        Rectangle { width: 140; height: 9; radius: 4; color: Theme.card }
                        Rectangle { width: 100; height: 8; radius: 4; color: Theme.card }
                    }
                }
            }
        }
    }

    Column {
        objectName: "stateBlock"
        anchors.centerIn: parent
        width: Math.max(0, root.width - 80)
        spacing: 10
        visible: root.paneCase === "failed" || root.paneCase === "nomatch" || root.paneCase === "empty"

        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            size: 34
            opacity: 0.75
            name: root.paneCase === "failed" ? "x" : "users"
            color: root.paneCase === "failed" ? Theme.red : Theme.textFaint
        }
        ReadText {
            objectName: "stateTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.paneCase === "failed" ? qsTr("Couldn't load contacts")
                : root.paneCase === "nomatch" ? qsTr("No contacts found") : qsTr("No contacts yet")
            textFormat: Text.PlainText
            color: Theme.textDim
            font.family: Theme.fontUi
            font.pixelSize: 14
            font.weight: Font.DemiBold
        }
        ReadText {
            objectName: "stateText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.paneCase === "failed" ? (contactsModel.error || "")
                : root.paneCase === "nomatch"
                    ? qsTr("Nothing matched “%1”. Try a different name or number.").arg(contactsModel.term)
                    : qsTr("Contacts saved to this account will appear here.")
            textFormat: Text.PlainText
            color: Theme.textFaint
            font.family: Theme.fontUi
            font.pixelSize: 12
        }
        Button {
            id: retry
            objectName: "retryButton"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.paneCase === "failed"
            height: 32
            leftPadding: 16
            rightPadding: 16
            topPadding: 0
            bottomPadding: 0
            hoverEnabled: true
            focusPolicy: Qt.StrongFocus
            Accessible.name: qsTr("Try again")
            onClicked: contactsModel.refresh()
            Keys.onReturnPressed: contactsModel.refresh()
            Keys.onEnterPressed: contactsModel.refresh()

            FocusRing {
                shown: retry.visualFocus
                innerRadius: 8
            }

            contentItem: Text {
                text: qsTr("Try again")
                textFormat: Text.PlainText
                verticalAlignment: Text.AlignVCenter
                color: Theme.brandLight
                font.family: Theme.fontUi
                font.pixelSize: 12
                font.bold: true
            }
            background: Rectangle {
                radius: 8
                color: retry.hovered ? Theme.card : "transparent"
                border.width: 1
                border.color: Theme.borderHard
            }
        }
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import OrvixDialer
import "FollowUpsLogic.js" as FollowUpsLogic
import "../kit/ScrollAnchorLogic.js" as Anchor
import "../kit/FocusReturn.js" as FocusReturn

// The agent's open follow-ups, grouped by when they are due, with a one-click call back and a
// done mark. The rows are the dialer service's; the groups move on at midnight while shown.
Rectangle {
    id: root

    // A fixed clock reading for tests and review pages; null reads the system clock.
    property var pinnedNow: null
    // The instant the groups and due texts are worked out against.
    property var now: new Date()

    readonly property var rows: dialer.followUps || [] // qmllint disable
    readonly property string loadState: dialer.followUpsState // qmllint disable
    readonly property bool idleCall: call.state === "idle" // qmllint disable
    readonly property var groups: FollowUpsLogic.groups(root.rows, root.now)
    readonly property alias regroupTimer: regroupTimer

    // No calling number is remembered: the window puts `number` into the dialer, undialled.
    signal dialRequested(string number)

    function bucketOf(due) { return FollowUpsLogic.bucketOf(due, root.now) }
    function dueText(due) { return FollowUpsLogic.dueText(due, root.now) }

    // From the remembered calling number at once, without an AI agent; otherwise via the dialer,
    // as is a number no phone number can be, which the dialer then says why it will not call.
    // Text with no digit calls nothing (its row's Call is off and says why).
    function callBack(num) {
        if (num === null || num === undefined)
            return
        const tokenId = store.lastTokenId() // qmllint disable
        const route = DialRule.callBackRoute(app.numberFault(num), tokenId) // qmllint disable
        if (route === "dial")
            call.dial(num, tokenId, "", "All Agents") // qmllint disable
        else if (route === "dialer")
            root.dialRequested(num)
    }

    // The keyboard on a row's Call or Done: the row's key, its place among the rows, the
    // control's name and whether it showed its ring. The rows are built anew whenever the list or
    // its groups change; the keyboard goes back to the same control, on a row gone to the row
    // that took its place (else the one before it), with no rows left to Refresh.
    property var _keyboardAt: null
    property Item _keyboardItem: null
    readonly property Item _focusItem: root.Window.activeFocusItem

    function _named(item, name) {
        for (let i = 0; i < item.children.length; ++i) {
            const c = item.children[i]
            const found = c.objectName === name ? c : root._named(c, name)
            if (found)
                return found
        }
        return null
    }
    function _noteKeyboard() {
        const f = root._focusItem
        if (f && Anchor.layoutTop(f, listColumn) !== null) { // qmllint disable
            const row = Anchor.keyed(f, listColumn) // qmllint disable
            root._keyboardAt = row ? { "key": row.anchorKey, "index": Anchor.keyedItems(listColumn).indexOf(row), // qmllint disable
                                       "name": f.objectName, "ring": f.visualFocus === true } : null
            root._keyboardItem = f
            return
        }
        // Lost with its row as the rows are built anew, the keyboard falls back to what encloses
        // the list: kept for _keyboardBack.
        if (root._keyboardAt && (!f || Anchor.layoutTop(listColumn, f) !== null)) // qmllint disable
            return
        root._keyboardAt = null
        root._keyboardItem = null
    }
    function _keyboardBack() {
        const at = root._keyboardAt
        const was = root._keyboardItem
        if (!at || (was && was.activeFocus))
            return
        // A page hidden or fading out gives the keyboard to none of its controls.
        if (!root.visible || !root.enabled) {
            root._keyboardAt = null
            root._keyboardItem = null
            return
        }
        const rows = Anchor.keyedItems(listColumn) // qmllint disable
        const row = rows.find(r => r.anchorKey === at.key) || rows[Math.min(at.index, rows.length - 1)]
        let to = row ? root._named(row, at.name) : refreshButton
        if (row && (!to || !to.enabled || !to.visible))
            to = root._named(row, "doneButton")
        root._keyboardAt = null
        root._keyboardItem = null
        FocusReturn.restore({ "item": to, "ring": at.ring }) // qmllint disable
    }
    on_FocusItemChanged: root._noteKeyboard()
    onGroupsChanged: Qt.callLater(root._keyboardBack) // qmllint disable

    function clockNow() { return root.pinnedNow ? new Date(root.pinnedNow.getTime()) : new Date() }

    function _tick() {
        root.now = root.clockNow()
        root._arm()
    }
    function _arm() {
        if (!root.visible) {
            regroupTimer.stop()
            return
        }
        regroupTimer.interval = FollowUpsLogic.msUntilRegroup(root.rows, root.now)
        regroupTimer.restart()
    }

    objectName: "followUpsScreen"
    color: Theme.bg

    Component.onCompleted: {
        dialer.refreshFollowUps() // qmllint disable
        root._tick()
    }
    onVisibleChanged: root._tick()
    onRowsChanged: root._tick()

    KeyboardReveal { area: list }
    // The row the pointer or the keyboard is on stays where it is drawn as the groups are built
    // anew (a row falling overdue, the day turning), whatever comes or goes above it.
    ScrollAnchor {
        area: list.contentItem as Flickable
        content: listColumn
        keepsLowestLine: false
    }

    // On the rows: the error line above them moves them, not the header where Refresh is.
    PointerRest {
        id: pageRest
        area: list
    }
    PointerHold {
        id: errorHold
        rest: pageRest
        value: root.loadState === "error"
    }

    // Fires when the grouping next changes; woken early it simply re-arms for what is left.
    Timer {
        id: regroupTimer
        repeat: false
        onTriggered: root._tick()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: Theme.pagePadH
        spacing: 14

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            ReadText {
                Layout.minimumWidth: 0
                Layout.preferredWidth: implicitWidth
                text: qsTr("Follow-ups")
                color: Theme.text
                font.family: Theme.fontUi
                font.pixelSize: 22
                font.bold: true
                elide: Text.ElideRight
            }
            ReadText {
                id: openCount
                // How many of them are late: the red of the overdue group is not heard.
                readonly property int overdue: root.groups.filter(g => g.overdue).reduce((n, g) => n + g.rows.length, 0)
                objectName: "openCount"
                visible: root.rows.length > 0
                text: qsTr("%1 open").arg(root.rows.length)
                Accessible.name: openCount.overdue > 0 ? qsTr("%1 open, %2 overdue").arg(root.rows.length).arg(openCount.overdue)
                                                       : openCount.text
                color: Theme.textDim
                font.family: Theme.fontUi
                font.pixelSize: 13
            }
            Item { Layout.fillWidth: true }
            // A failed reload or rows left out, waiting for the pointer resting on the rows, say so.
            WaitCue {
                count: (errorHold.waiting ? 1 : 0) + (unreadLine.waiting ? 1 : 0)
            }
            AbstractButton {
                id: refreshButton
                objectName: "refreshButton"
                implicitWidth: 34
                implicitHeight: 34
                hoverEnabled: true
                focusPolicy: Qt.StrongFocus
                Accessible.role: Accessible.Button
                Accessible.name: qsTr("Refresh")
                Keys.onReturnPressed: refreshButton.clicked()
                Keys.onEnterPressed: refreshButton.clicked()
                onClicked: dialer.refreshFollowUps() // qmllint disable

                FocusRing {
                    shown: refreshButton.visualFocus
                    innerRadius: 8
                }

                background: Rectangle {
                    radius: 8
                    color: refreshButton.hovered ? Theme.surfaceHover : "transparent"
                }
                contentItem: Item {
                    Icon {
                        anchors.centerIn: parent
                        name: "refresh"
                        size: 16
                        color: Theme.textDim
                    }
                }
                PlainToolTip {
                    visible: refreshButton.hovered || refreshButton.visualFocus
                    text: qsTr("Refresh")
                }
            }
        }

        ReadText {
            objectName: "errorLine"
            Layout.fillWidth: true
            // Above the list: while the pointer rests on the page it neither comes nor goes.
            visible: errorHold.shown === true
            text: qsTr("Follow-ups are unavailable right now.")
            color: Theme.amber
            font.family: Theme.fontUi
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }

        // Follow-ups the list held that could not be drawn (no id): left out, and said above the
        // list too, held as the failure is.
        UnreadNote {
            id: unreadLine
            objectName: "unreadLine"
            Layout.fillWidth: true
            rest: pageRest
            count: dialer.followUpsUnread || 0 // qmllint disable
            one: qsTr("1 follow-up could not be read and is not listed.")
            many: qsTr("%1 follow-ups could not be read and are not listed.")
        }

        ReadText {
            objectName: "loadingLine"
            Layout.fillWidth: true
            visible: root.loadState === "loading" && root.rows.length === 0
            text: qsTr("Loading…")
            color: Theme.textDim
            font.family: Theme.fontUi
            font.pixelSize: 13
        }

        Item {
            id: emptyState
            objectName: "emptyState"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: root.loadState === "ok" && root.rows.length === 0

            ColumnLayout {
                anchors.centerIn: parent
                width: Math.max(0, Math.min(emptyState.width - 40, 380))
                spacing: 14

                Rectangle {
                    Layout.alignment: Qt.AlignHCenter
                    implicitWidth: 72
                    implicitHeight: 72
                    radius: 36
                    color: Qt.rgba(Theme.green.r, Theme.green.g, Theme.green.b, 0.10)
                    border.width: 1
                    border.color: Qt.rgba(Theme.green.r, Theme.green.g, Theme.green.b, 0.28)
                    Icon {
                        anchors.centerIn: parent
                        name: "check"
                        size: 32
                        color: Theme.green
                    }
                }
                ReadText {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: qsTr("You're all caught up")
                    color: Theme.text
                    font.family: Theme.fontUi
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                }
                ReadText {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: qsTr("Nothing to chase right now. Promises you make on a call — a callback, a link to send — land here automatically.")
                    color: Theme.textFaint
                    font.family: Theme.fontUi
                    font.pixelSize: 13
                    lineHeight: 1.3
                    wrapMode: Text.WordWrap
                }
            }
        }

        ScrollView {
            id: list
            objectName: "followUpList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: root.rows.length > 0
            clip: true
            contentWidth: availableWidth
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

            Column {
                id: listColumn
                width: list.availableWidth
                spacing: 18

                Repeater {
                    model: root.groups
                    delegate: FollowUpGroup {
                        required property var modelData
                        width: list.availableWidth
                        group: modelData
                        now: root.now
                        callEnabled: root.idleCall
                        // As callBack() decides: from the remembered calling number, else the dialer.
                        dialsAtOnce: store.callingNumberRemembered // qmllint disable
                        onCallRequested: (number) => root.callBack(number)
                        onDoneRequested: (id) => dialer.markFollowUpDone(id) // qmllint disable
                    }
                }
            }
        }
    }
}

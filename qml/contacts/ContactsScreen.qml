// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrvixDialer
import "ContactsLogic.js" as ContactsLogic
import "../kit/FocusReturn.js" as FocusReturn

// The address book: the newest contacts paged in as the agent scrolls, the backend's search,
// the import, and one contact beside the list (or in a sheet on a narrow page).
Item {
    id: root

    // The selected contact's number as stored; empty for none. Keyed by number because search
    // results do not always carry an id.
    property string selectedPhone: ""
    // The selected contact's name, carried to the detail.
    property string selectedName: ""
    // The selected contact's initials, carried to the detail.
    property string selectedInitials: ""
    // Below 900 px the detail leaves the row and opens as a sheet.
    readonly property bool narrow: root.width < 900
    readonly property bool detailOpen: root.selectedPhone !== ""
    // The page is the one on screen: shown, and not fading out of a host that hides it.
    readonly property bool onScreen: root.visible && !(root.parent && root.parent.shown === false) // qmllint disable
    readonly property alias searchField: searchField
    readonly property alias detailSheet: detailSheet
    readonly property alias importer: importer

    // A number handed to the dialer; nothing is dialled here.
    signal dialRequested(string number)

    function select(phone, name, initials) {
        root.selectedPhone = phone ? phone : ""
        root.selectedName = name ? name : ""
        root.selectedInitials = initials ? initials : ""
    }
    function whenText(iso) { return ContactsLogic.whenText(iso) }
    // A call's talk time as the history list writes it.
    function mmss(sec) { return ContactsLogic.talkTime(0, sec) }

    // Esc and the clear button: back to the recent list at once, without a second search later.
    function clearSearch() {
        searchField.text = ""
        searchDebounce.stop()
        contactsModel.search("")
    }
    function submitSearch() {
        if (searchDebounce.running) {
            searchDebounce.stop()
            contactsModel.search(searchField.text)
        } else {
            listPane.openFirst()
        }
    }
    function reload() {
        searchField.text = ""
        contactsModel.refresh()
    }
    // The sheet shows a selected contact on a narrow page, and only while the page is on screen:
    // over another page it would block that page.
    function _syncSheet() {
        if (root.narrow && root.detailOpen && root.onScreen)
            detailSheet.open()
        else
            detailSheet.close()
    }
    // The detail lists the selected number's calls; the history service asks the backend.
    function _askCalls() {
        history.loadCallsForNumber(root.selectedPhone)
    }

    readonly property string statusText: {
        switch (ContactsLogic.statusCase(contactsModel.loading === true, contactsModel.mode, contactsModel.hasMore === true)) {
        case "loading": return qsTr("Loading contacts…")
        case "search": return qsTr("%1 result(s) for “%2”").arg(contactsModel.count).arg(contactsModel.term)
        case "more": return qsTr("%1 most recent loaded — search to reach the rest").arg(contactsModel.count)
        default: return qsTr("%1 contact(s)").arg(contactsModel.count)
        }
    }

    implicitWidth: 1100
    implicitHeight: 700

    onNarrowChanged: root._syncSheet()
    onDetailOpenChanged: root._syncSheet()
    onOnScreenChanged: root._syncSheet()
    onSelectedPhoneChanged: root._askCalls()
    Component.onCompleted: {
        contactsModel.loadRecent()
        if ((history.calls || []).length === 0)
            history.refresh()
    }

    // Another account's book: nothing of the last one stays, not the contact shown nor the
    // words searched for. But a failed switch that went through by itself was chosen before
    // they were typed: they stay, searched again in the new book once the model has started it.
    readonly property string _account: availability.accountAdminId // qmllint disable
    on_AccountChanged: {
        root.select("", "", "")
        if (root._account !== "" && root._account === (availability.switchLandedId || "")) { // qmllint disable
            if (searchField.text.trim() !== "") {
                searchDebounce.stop()
                Qt.callLater(root._searchAgain) // qmllint disable
            }
            return
        }
        searchField.text = ""
        searchDebounce.stop()
    }
    function _searchAgain() {
        contactsModel.search(searchField.text)
    }

    // A reset of the history (sign-in, another account) forgets the number asked about.
    Connections {
        target: history
        function onCallsChanged() {
            if (root.selectedPhone !== "" && history.numberCallsPhone !== root.selectedPhone)
                root._askCalls()
        }
    }

    Timer {
        id: searchDebounce
        interval: 280
        onTriggered: contactsModel.search(searchField.text)
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: Theme.pagePadH
        anchors.rightMargin: Theme.pagePadH
        anchors.topMargin: Theme.pagePadV
        anchors.bottomMargin: Theme.pagePadV
        spacing: 14

        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            ColumnLayout {
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                spacing: 1

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8

                    ReadText {
                        Layout.fillWidth: true
                        Layout.minimumWidth: 0
                        text: qsTr("Contacts")
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Theme.text
                        font.family: Theme.fontUi
                        font.pixelSize: 20
                        font.weight: Font.DemiBold
                    }
                    // A new list waits for the pointer resting on the rows: said here, in room
                    // kept for it.
                    WaitCue {
                        objectName: "rowsWaitCue"
                        Layout.alignment: Qt.AlignVCenter
                        count: listPane.rowsWaiting ? 1 : 0
                    }
                }
                ReadText {
                    objectName: "statusLine"
                    Layout.fillWidth: true
                    text: root.statusText
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.textDim
                    font.family: Theme.fontUi
                    font.pixelSize: 12
                }
            }

            Rectangle {
                objectName: "searchBox"
                // Never wider than what is left beside the title and the buttons on the smallest page.
                // The import's room is counted whether it shows or not: the box stays put as the
                // agent's right to import comes or goes.
                Layout.preferredWidth: Math.min(root.narrow ? 210 : 320, Math.max(120, root.width - 2 * Theme.pagePadH - 150
                    - importButton.implicitWidth - 12))
                Layout.preferredHeight: 38
                radius: Theme.radius
                color: Theme.cardInput
                border.width: 1
                border.color: searchField.activeFocus ? Theme.brand : Theme.borderHard
                Behavior on border.color {
                    ColorAnimation { duration: Theme.durFast }
                }
                // The border alone is too faint to tell where the keyboard is.
                FocusRing {
                    objectName: "focusRing"
                    shown: searchField.activeFocus
                    innerRadius: Theme.radius
                }

                // The field fills the whole box, its text kept clear of the glyph and the clear
                // button laid over its ends: the field a screen reader places, and the area a
                // click focuses, is the box drawn.
                Icon {
                    anchors.left: parent.left
                    anchors.leftMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    size: 15
                    name: "users"
                    color: Theme.textDim
                }
                TextField {
                    id: searchField
                    objectName: "searchField"
                    anchors.fill: parent
                    padding: 0
                    leftPadding: 35
                    rightPadding: clearButton.visible ? clearButton.width + 16 : 8
                    selectByMouse: true
                    placeholderText: qsTr("Search name or number…")
                    placeholderTextColor: Theme.textFaint
                    color: Theme.text
                    font.family: Theme.fontUi
                    font.pixelSize: 13
                    verticalAlignment: TextInput.AlignVCenter
                    background: null
                    Accessible.name: qsTr("Search contacts")
                    onTextChanged: searchDebounce.restart()
                    Keys.onEscapePressed: root.clearSearch()
                    // Down goes into the list; Return searches at once, or opens the
                    // first contact found once the words are searched.
                    Keys.onDownPressed: listPane.focusList()
                    Keys.onReturnPressed: root.submitSearch()
                    Keys.onEnterPressed: root.submitSearch()
                }
                Button {
                    id: clearButton
                    objectName: "clearButton"
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    width: 22
                    height: 22
                    visible: searchField.text !== ""
                    padding: 0
                    hoverEnabled: true
                    focusPolicy: Qt.TabFocus
                    Accessible.name: qsTr("Clear search")
                    onClicked: root.clearSearch()
                    Keys.onReturnPressed: root.clearSearch()
                    Keys.onEnterPressed: root.clearSearch()

                    FocusRing {
                        shown: clearButton.visualFocus
                        innerRadius: 6
                    }

                    contentItem: Item {
                        Icon {
                            anchors.centerIn: parent
                            size: 12
                            name: "x"
                            color: Theme.textDim
                        }
                    }
                    background: Rectangle {
                        radius: 6
                        color: clearButton.hovered ? Theme.card : "transparent"
                    }
                }
            }

            ContactImportButton {
                id: importButton
                objectName: "importButton"
                visible: dialerPerms.canImportContacts === true
                importer: importer
                listLoading: contactsModel.loading === true
            }
            // The import's place, kept for an agent who may not import.
            Item {
                objectName: "importRoom"
                visible: !importButton.visible
                Layout.preferredWidth: importButton.implicitWidth
                Layout.preferredHeight: importButton.implicitHeight
            }

            Button {
                id: reloadButton
                objectName: "reloadButton"
                Layout.preferredWidth: 38
                Layout.preferredHeight: 38
                // Takes its press while the list loads, doing nothing: a hand resting on it as a load
                // starts still lies on the button, and its turning glyph says the list is coming.
                readonly property bool loading: contactsModel.loading === true

                padding: 0
                hoverEnabled: true
                focusPolicy: Qt.StrongFocus
                Accessible.name: qsTr("Reload contacts")
                Accessible.description: reloadButton.loading ? qsTr("Loading contacts…") : ""
                onClicked: if (!reloadButton.loading) root.reload()
                Keys.onReturnPressed: if (!reloadButton.loading) root.reload()
                Keys.onEnterPressed: if (!reloadButton.loading) root.reload()

                FocusRing {
                    shown: reloadButton.visualFocus
                }

                contentItem: Item {
                    Icon {
                        id: reloadIcon
                        objectName: "reloadIcon"
                        anchors.centerIn: parent
                        size: 15
                        name: "refresh"
                        color: reloadButton.loading ? Theme.textFaint : Theme.textDim

                        RotationAnimation on rotation {
                            running: reloadButton.loading && reloadButton.visible && !Theme.reducedMotion
                                && Qt.application.state === Qt.ApplicationActive // qmllint disable
                            from: 0
                            to: 360
                            duration: 900
                            loops: Animation.Infinite
                            onRunningChanged: if (!running) reloadIcon.rotation = 0
                        }
                    }
                }
                background: Rectangle {
                    radius: Theme.radius
                    color: reloadButton.hovered && !reloadButton.loading ? Theme.card : "transparent"
                    border.width: 1
                    border.color: Theme.borderHard
                }

                PlainToolTip {
                    visible: reloadButton.hovered || reloadButton.visualFocus
                    delay: 400
                    text: qsTr("Reload contacts")
                }
            }
        }

        // The list and, on a wide page, the detail beside it. Placed by bindings, not by a nested
        // layout: a resize that crosses the narrow width changes the size and the detail's
        // visibility in one pass, and a nested layout of this Qt can keep the old arrangement,
        // leaving the detail drawn over the list.
        Item {
            id: panes
            objectName: "panes"

            readonly property real gap: 14
            // Half the row, within the detail's own bounds.
            readonly property real detailWidth: root.narrow ? 0 : Math.max(300, Math.min(420, (panes.width - panes.gap) / 2))

            Layout.fillWidth: true
            Layout.fillHeight: true

            ContactsListPane {
                id: listPane
                objectName: "listPane"
                page: root
                anchors.left: parent.left
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                width: Math.max(0, panes.width - (root.narrow ? 0 : panes.detailWidth + panes.gap))

                // The latest import step, over the foot of the list: it moves nothing while it
                // comes and goes.
                ContactImport {
                    id: importer
                    objectName: "importNote"
                    page: root
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: 10
                    z: 2
                }
            }

            Rectangle {
                objectName: "detailColumn"
                visible: !root.narrow
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                width: panes.detailWidth
                radius: Theme.radiusXl
                color: Theme.surface
                border.width: 1
                border.color: Theme.borderSoft
                clip: true

                ContactDetail {
                    objectName: "columnDetail"
                    anchors.fill: parent
                    page: root
                    phone: root.selectedPhone
                    name: root.selectedName
                    initials: root.selectedInitials
                    onCallRequested: (number) => root.dialRequested(number)
                    onCloseRequested: root.select("", "", "")
                }
            }
        }
    }

    // The detail on a narrow page. Modal: nothing beneath takes a press or a key; it takes the
    // focus when it opens and gives it back where it was when it closes.
    Popup {
        id: detailSheet
        objectName: "detailSheet"

        // Where the keyboard was when the sheet opened.
        property var _returnFocus: null

        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.max(0, Math.min(root.width - 32, 460))
        height: Math.max(0, Math.min(root.height - 64, 560))
        padding: 0
        modal: true
        focus: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

        // Named for a screen reader: the popup's own item is the dialog it meets.
        Component.onCompleted: detailSheet.contentItem.parent.title = qsTr("Contact")
        onAboutToShow: detailSheet._returnFocus = FocusReturn.capture(root.Window.window) // qmllint disable
        onClosed: {
            const back = detailSheet._returnFocus
            detailSheet._returnFocus = null
            // Closed because the page left the screen: the selection stays for its return.
            if (!root.onScreen)
                return
            FocusReturn.restore(back) // qmllint disable
            if (root.narrow)
                root.select("", "", "")
        }

        background: Rectangle {
            radius: Theme.radiusXl
            color: Theme.surface
            border.width: 1
            border.color: Theme.borderSoft
        }

        contentItem: FocusScope {
            focus: true

            // Keys stop here, so the page beneath never sees them; Tab and Backtab move between
            // the sheet's controls.
            Keys.onPressed: (event) => {
                if (event.key === Qt.Key_Escape)
                    detailSheet.close()
                event.accepted = !ContactsLogic.passesSheet(event.key)
            }

            ContactDetail {
                objectName: "sheetDetail"
                anchors.fill: parent
                page: root
                phone: root.selectedPhone
                name: root.selectedName
                initials: root.selectedInitials
                onCallRequested: (number) => root.dialRequested(number)
                onCloseRequested: root.select("", "", "")
            }
        }
    }
}

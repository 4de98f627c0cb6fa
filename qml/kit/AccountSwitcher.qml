// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "AccountLabels.js" as AccountLabels
import "KeyActivation.js" as KeyActivation

// The header pill that shows the account worked in and the agent's role there, with a popup to
// move between the own account and the parent accounts. It only reports a choice through `pick`;
// the host switches and feeds `currentId` back.
Rectangle {
    id: root

    // Label of the agent's own account.
    property string ownLabel: qsTr("My account")
    // The parent accounts, each {"id", "name"}, in display order.
    property var accounts: []
    // Id of the account worked in; "" is the own account.
    property string currentId: ""
    // The agent's role label per account id ("" = own account), from the permissions.
    readonly property var roles: typeof dialerPerms !== "undefined" && dialerPerms ? dialerPerms.accountRoles : ({})
    // Label of the account worked in.
    readonly property string currentLabel: AccountLabels.currentLabel(ownLabel, accounts, currentId)
    // Working in another account than the own one.
    readonly property bool switched: currentId !== ""
    // The agent's role in the account worked in.
    readonly property string currentRole: roleIn(currentId)
    // The popup, for hosts and review pages that open it.
    readonly property alias popup: popup

    // The agent chose an account; "" means back to the own account.
    signal pick(string adminId)

    function roleIn(id) { return AccountLabels.roleIn(roles, id) }

    // Opened from the keyboard (or a screen reader): the keyboard starts on the account worked in.
    property bool _openedByKeys: false
    function _openByKeys() {
        root._openedByKeys = true
        popup.open()
    }
    // The menu's rows, top to bottom.
    function _rows() {
        const out = []
        for (let i = 0; i < list.children.length; ++i) {
            if (list.children[i].selected !== undefined)
                out.push(list.children[i])
        }
        return out
    }
    // Up and Down: the keyboard onto the row above or below, or from the list onto the first or
    // the last row; it stays at the ends.
    function _step(from, by) {
        const rows = root._rows()
        const at = rows.indexOf(from)
        const to = at < 0 ? (by > 0 ? 0 : rows.length - 1) : at + by
        if (to < 0 || to >= rows.length)
            return
        rows[to].forceActiveFocus(Qt.TabFocusReason)
    }
    function _upDown(event, from) {
        if (event.key !== Qt.Key_Up && event.key !== Qt.Key_Down)
            return
        event.accepted = true
        root._step(from, event.key === Qt.Key_Down ? 1 : -1)
    }

    implicitHeight: 28
    implicitWidth: content.implicitWidth + 20
    radius: 8
    color: switched ? Theme.brandSoft : (pillMouse.containsMouse ? Theme.surfaceHover : "transparent")
    border.width: switched ? 1 : 0
    border.color: Theme.brand
    activeFocusOnTab: true
    Accessible.role: Accessible.ButtonMenu
    Accessible.name: qsTr("Account: %1").arg(pillText.text)
    Accessible.onPressAction: root._openByKeys()
    Keys.onPressed: (event) => KeyActivation.press(event, root._openByKeys)

    FocusRing {
        shown: root.activeFocus
        innerRadius: root.radius
    }

    RowLayout {
        id: content
        anchors.centerIn: parent
        width: Math.min(implicitWidth, root.width - 20)
        spacing: 6

        Icon {
            name: "user"
            size: 13
            color: root.switched ? Theme.brandLight : Theme.textDim
        }
        Text {
            id: pillText
            objectName: "pillText"
            Layout.fillWidth: true
            Layout.maximumWidth: 190
            text: AccountLabels.pillText(root.currentLabel, root.currentRole)
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: root.switched ? Theme.brandLight : Theme.text
            font.family: Theme.fontUi
            font.pixelSize: 12
            font.bold: root.switched
        }
        Icon {
            name: "chevron-down"
            size: 12
            color: Theme.textFaint
        }
    }

    MouseArea {
        id: pillMouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: popup.open()
    }

    // Brings the row the keyboard lands on in the list into view.
    KeyboardReveal { area: flick }
    PlainToolTip {
        objectName: "pillTip"
        text: pillText.text
        visible: (pillMouse.containsMouse || root.activeFocus) && pillText.truncated
    }

    component AccountRow: Rectangle {
        id: row

        property string label: ""
        property string role: ""
        property bool selected: false

        signal activated()

        implicitHeight: 38
        radius: 8
        color: selected ? Theme.brandSoft : (rowMouse.containsMouse ? Theme.surfaceHover : "transparent")
        activeFocusOnTab: true
        Accessible.role: Accessible.MenuItem
        Accessible.name: row.role !== "" ? row.label + ", " + row.role : row.label
        Accessible.onPressAction: row.activated()
        Keys.onPressed: (event) => {
            root._upDown(event, row)
            if (!event.accepted)
                KeyActivation.press(event, () => row.activated())
        }

        FocusRing {
            shown: row.activeFocus
            innerRadius: row.radius
        }

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 11
            anchors.rightMargin: 11
            spacing: 9

            Text {
                id: rowLabel
                objectName: "rowLabel"
                Layout.fillWidth: true
                text: row.label
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.text
                font.family: Theme.fontUi
                font.pixelSize: 13
                font.bold: row.selected
            }
            Text {
                objectName: "rowRole"
                visible: row.role !== ""
                text: row.role
                textFormat: Text.PlainText
                color: Theme.textDim
                font.family: Theme.fontUi
                font.pixelSize: 11
            }
            Text {
                objectName: "rowCheck"
                visible: row.selected
                text: "✓"
                color: Theme.brandLight
                font.family: Theme.fontUi
                font.pixelSize: 13
                font.bold: true
            }
        }

        MouseArea {
            id: rowMouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: row.activated()
        }

        PlainToolTip {
            objectName: "rowTip"
            text: row.label
            visible: (rowMouse.containsMouse || row.activeFocus) && rowLabel.truncated
        }
    }

    Popup {
        id: popup
        y: root.height + 6
        x: 0
        width: 280
        padding: 6
        // Kept below the pill and inside the window: a long list is cut there and scrolls.
        property real topInWindow: 0
        height: Math.min(implicitHeight, Math.max(80, root.Window.height - topInWindow - bottomMargin))
        onAboutToShow: topInWindow = root.mapToItem(null, 0, root.height + 6).y
        topMargin: 8
        bottomMargin: 8
        leftMargin: 8
        rightMargin: 8
        modal: true
        dim: false
        focus: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

        // Named for a screen reader (the popup's own item is what it meets).
        Component.onCompleted: popup.contentItem.parent.title = qsTr("Switch account")
        // From the keyboard, onto the account worked in; from a click, onto the list, where Up
        // and Down start without a ring showing on a row.
        onOpened: {
            const rows = root._rows()
            const current = rows.filter(r => r.selected)[0] || rows[0]
            if (root._openedByKeys && current) {
                current.forceActiveFocus(Qt.TabFocusReason)
            } else {
                flick.forceActiveFocus()
            }
            root._openedByKeys = false
        }
        onClosed: root._openedByKeys = false

        background: Rectangle {
            radius: 12
            color: Theme.bgTop
            border.width: 1
            border.color: Theme.borderHover
        }

        contentItem: Flickable {
            id: flick
            objectName: "accountList"
            implicitHeight: list.implicitHeight
            contentHeight: list.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: VScrollBar {}
            Keys.onPressed: (event) => root._upDown(event, null)

            Column {
                id: list
                width: flick.width
                spacing: 2

                ReadText {
                    text: qsTr("Work in")
                    leftPadding: 10
                    topPadding: 6
                    bottomPadding: 2
                    color: Theme.textFaint
                    font.family: Theme.fontUi
                    font.pixelSize: 10
                    font.bold: true
                }
                AccountRow {
                    objectName: "ownRow"
                    width: list.width
                    label: root.ownLabel
                    role: root.roleIn("")
                    selected: !root.switched
                    onActivated: {
                        root.pick("")
                        popup.close()
                    }
                }
                Item {
                    width: list.width
                    height: 9
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width
                        height: 1
                        color: Theme.border
                    }
                }
                Repeater {
                    model: root.accounts
                    AccountRow {
                        required property var modelData
                        width: list.width
                        // An account is the business's: its name shows whole, masked agent or not.
                        label: modelData.name === undefined ? "" : String(modelData.name)
                        role: root.roleIn(modelData.id)
                        selected: root.currentId === modelData.id
                        onActivated: {
                            root.pick(modelData.id)
                            popup.close()
                        }
                    }
                }
            }
        }
    }
}

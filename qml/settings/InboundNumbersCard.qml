// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrvixDialer
import "SettingsLogic.js" as Logic
import "../kit/KeyActivation.js" as KeyActivation

// Which of the account's numbers ring this dialer. The list is fetched each time the card is
// expanded and never kept here; a load the service reports as failed shows an error with a
// retry instead of passing for an account without numbers.
SettingsCard {
    id: root

    // Whether the list shows; owned by the sheet, which resets it on close.
    property bool expanded: false
    // The last load failed; the service clears it when the next load starts.
    readonly property bool loadFailed: (dialer.inboundError || "") !== ""

    readonly property var numbers: dialer.inboundNumbers || []
    readonly property bool loading: dialer.loadingInbound
    // "collapsed", "loading", "list", "failed" or "empty".
    readonly property string view: Logic.inboundView(root.expanded, root.loading, root.numbers.length, root.loadFailed)
    readonly property alias header: header
    readonly property alias list: list

    // The header asks the sheet to flip `expanded`.
    signal expandRequested(bool on)

    function load() {
        dialer.loadInboundNumbers()
    }
    function toggle() {
        root.expandRequested(!root.expanded)
        if (root.expanded)
            root.load()
    }
    title: qsTr("Inbound numbers")
    icon: "arrow-down-right"

    Rectangle {
        id: header
        objectName: "inboundHeader"
        Layout.fillWidth: true
        implicitHeight: 40
        radius: 9
        color: headerMouse.containsMouse || root.expanded ? Theme.cardAlt : Theme.cardInput
        border.width: 1
        border.color: root.expanded ? Theme.borderHard : "transparent"
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.name: qsTr("Pick which numbers ring this dialer")
        Accessible.onPressAction: root.toggle()
        Keys.onPressed: (event) => KeyActivation.press(event, root.toggle)
        Behavior on color { ColorAnimation { duration: Theme.durFast } }

        FocusRing {
            shown: header.activeFocus
            innerRadius: 9
        }

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 10
            spacing: 9

            Text {
                Layout.fillWidth: true
                text: qsTr("Pick which numbers ring this dialer")
                color: Theme.textDim
                font.family: Theme.fontUi
                font.pixelSize: 12
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
            LoadingBar {
                objectName: "inboundLoading"
                Layout.preferredWidth: 60
                running: root.loading
            }
            Icon {
                name: root.expanded ? "chevron-up" : "chevron-down"
                size: 16
                color: Theme.textDim
            }
        }
        MouseArea {
            id: headerMouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: root.toggle()
        }
    }

    // Numbers the backend gave without their id are left out of the list, and said. The list
    // is read when the card opens, as the rest of it is.
    UnreadNote {
        objectName: "inboundUnread"
        Layout.fillWidth: true
        count: root.view === "list" || root.view === "empty" ? (dialer.inboundUnread || 0) : 0 // qmllint disable
        one: qsTr("1 number could not be read and is not listed.")
        many: qsTr("%1 numbers could not be read and are not listed.")
        font.pixelSize: 11
    }

    ListView {
        id: list
        objectName: "inboundList"

        readonly property bool overflow: list.contentHeight > list.height

        Layout.fillWidth: true
        Layout.preferredHeight: list.visible ? Math.min(list.contentHeight, Logic.inboundListMax) : 0
        visible: root.view === "list"
        clip: true
        spacing: 6
        boundsBehavior: Flickable.StopAtBounds
        // Every row is built with the list, not when scrolled to: the keyboard and a screen
        // reader reach the rows below the fold as well.
        cacheBuffer: Math.max(320, list.count * 44)
        model: root.numbers
        ScrollBar.vertical: VScrollBar {}

        delegate: InboundNumberRow {
            width: list.width - (list.overflow ? 14 : 0)
        }
    }

    ReadText {
        objectName: "inboundEmpty"
        Layout.fillWidth: true
        visible: root.view === "empty"
        text: qsTr("No numbers found for your account.")
        color: Theme.textFaint
        font.family: Theme.fontUi
        font.pixelSize: 11
        wrapMode: Text.WordWrap
        textFormat: Text.PlainText
    }

    RowLayout {
        objectName: "inboundFailed"
        Layout.fillWidth: true
        visible: root.view === "failed"
        spacing: 12

        ReadText {
            Layout.fillWidth: true
            text: qsTr("Couldn't load your numbers.")
            color: Theme.red
            font.family: Theme.fontUi
            font.pixelSize: 11
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
        }
        ActionButton {
            objectName: "inboundRetry"
            label: qsTr("Retry")
            iconName: "refresh"
            onClicked: root.load()
        }
    }
}

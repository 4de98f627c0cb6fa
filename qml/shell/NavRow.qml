// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// One destination of the sidebar: icon, label and badge; the active row carries the accent bar.
Item {
    id: root

    // The destination {k, icon, label, badge?}.
    required property var modelData
    // Labels and badges show; tooltips do not.
    property bool expanded: true
    // The page on screen.
    property string currentView: ""
    // How far the column is inset, so the accent bar sits on the panel's edge.
    property int inset: 10
    readonly property bool active: root.currentView === root.modelData.k
    readonly property bool hovered: area.containsMouse
    // The rail's label beside the row (shown while focused, or hovered a moment).
    readonly property alias tip: tip

    signal activated(string key)

    // The row was just chosen, or the page changed: the label has done its work, and the page
    // lies where the label would stand, so it stays away until the pointer or the focus comes
    // back to the row. A row that keeps the focus while the pointer works elsewhere (a click on
    // another row) would otherwise leave its label over the new page.
    property bool _chosen: false
    function choose() {
        root._chosen = true
        root.activated(root.modelData.k)
    }
    onCurrentViewChanged: root._chosen = true
    onHoveredChanged: if (root.hovered || !root.activeFocus) root._chosen = false
    onActiveFocusChanged: if (root.activeFocus || !root.hovered) root._chosen = false

    implicitHeight: 44
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    // The badge's count is heard with the row, as it is seen beside the label.
    Accessible.name: root.modelData.badge !== undefined ? qsTr("%1, %2").arg(root.modelData.label).arg(root.modelData.badge)
                                                         : root.modelData.label
    Accessible.onPressAction: root.choose()
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            event.accepted = true
            root.choose()
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: root.active ? Theme.brandSoft
             : root.hovered || root.activeFocus
               ? (Theme.dark ? Qt.rgba(1, 1, 1, 0.05) : Qt.rgba(0, 0, 0, 0.035)) : "transparent"

        Behavior on color {
            ColorAnimation { duration: Theme.durFast }
        }
    }
    FocusRing {
        objectName: "focusRing"
        shown: root.activeFocus
        innerRadius: 10
    }
    Rectangle {
        x: -root.inset
        anchors.verticalCenter: parent.verticalCenter
        width: 3
        height: root.active ? 22 : 0
        radius: 2
        color: Theme.brand

        Behavior on height {
            NumberAnimation { duration: Theme.durFast }
        }
    }
    Rectangle {
        anchors.fill: parent
        anchors.margins: -2
        visible: root.activeFocus
        radius: 12
        color: "transparent"
        border.width: 2
        border.color: Theme.brand
    }
    Row {
        anchors.fill: parent
        anchors.leftMargin: root.expanded ? 12 : (root.width - 18) / 2
        anchors.rightMargin: root.expanded ? 10 : 0
        spacing: 11

        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: root.modelData.icon
            size: 18
            color: root.active ? Theme.brandLight : root.hovered ? Theme.text : Theme.textDim

            Behavior on color {
                ColorAnimation { duration: Theme.durFast }
            }
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            visible: root.expanded
            width: parent.width - 18 - parent.spacing - (badge.visible ? badge.width + parent.spacing : 0)
            text: root.modelData.label
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: root.active ? Theme.brandLight : Theme.textDim
            font.family: Theme.fontUi
            font.pixelSize: 13
            font.weight: root.active ? Font.DemiBold : Font.Medium
        }
        Rectangle {
            id: badge
            objectName: "badge"
            anchors.verticalCenter: parent.verticalCenter
            visible: root.expanded && root.modelData.badge !== undefined
            width: Math.max(16, badgeText.implicitWidth + 8)
            height: 16
            radius: 8
            color: Theme.redDark

            Text {
                id: badgeText
                anchors.centerIn: parent
                text: root.modelData.badge !== undefined ? String(root.modelData.badge) : ""
                color: "white"
                font.family: Theme.fontUi
                font.pixelSize: 10
                font.bold: true
            }
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.choose()
    }
    // The label follows the row while the rail widens or narrows under it.
    onWidthChanged: if (tip.visible) tip.place()
    onYChanged: if (tip.visible) tip.place()

    Timer {
        id: hoverDelay
        interval: 300
        running: root.hovered && !root.expanded
    }

    // The rail's label, drawn right of the row over the page. It is no popup: it takes no
    // press, so it can neither hide the row above nor swallow a click meant for what it covers.
    Rectangle {
        id: tip
        objectName: "navTip"
        readonly property bool wanted: !root.expanded && !root._chosen
                                       && (root.activeFocus || (root.hovered && !hoverDelay.running))

        function place() {
            const p = root.mapToItem(tip.parent, root.width + 10, (root.height - tip.height) / 2)
            tip.x = p.x
            tip.y = p.y
        }

        parent: root.Window.window ? root.Window.window.contentItem : root
        z: 1000
        visible: tip.wanted
        width: tipText.implicitWidth + 16
        height: tipText.implicitHeight + 12
        radius: 8
        color: Theme.bgTop
        border.width: 1
        border.color: Theme.border
        onVisibleChanged: if (visible) tip.place()
        Accessible.role: Accessible.ToolTip
        Accessible.name: tipText.text

        Text {
            id: tipText
            anchors.centerIn: parent
            text: root.modelData.label
            textFormat: Text.PlainText
            color: Theme.text
            font.family: Theme.fontUi
            font.pixelSize: 12
        }
    }
}

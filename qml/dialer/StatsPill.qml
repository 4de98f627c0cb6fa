// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer
import "../kit/KeyActivation.js" as KeyActivation
import "../kit/FocusReturn.js" as FocusReturn

// The statistics card's small text pill with an icon, by pointer or keyboard (Tab, then Return,
// Enter or Space). The pill keeps its 20 px however short a row lays the item out, centred on it.
Item {
    id: root

    property string label: ""
    property string icon: ""
    property int iconSize: 10
    // The icon after the label (a way onward) instead of before it.
    property bool iconAfter: false

    // The agent pressed the pill.
    signal clicked()

    implicitWidth: row.implicitWidth + 14
    implicitHeight: 20
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: root.label
    Accessible.onPressAction: root.clicked()
    Keys.onPressed: (event) => KeyActivation.press(event, root.clicked)

    onVisibleChanged: if (!root.visible) FocusReturn.handOn(root) // qmllint disable

    Rectangle {
        id: pill
        anchors.centerIn: parent
        width: root.width
        height: 20
        radius: 10
        color: mouse.containsMouse ? Theme.brandSoft : "transparent"
        Behavior on color { ColorAnimation { duration: Theme.durFast } }

        FocusRing {
            objectName: "focusRing"
            shown: root.activeFocus
            innerRadius: pill.radius
        }

        Row {
            id: row
            anchors.centerIn: parent
            spacing: root.iconAfter ? 2 : 3
            layoutDirection: root.iconAfter ? Qt.RightToLeft : Qt.LeftToRight
            Icon {
                name: root.icon
                size: root.iconSize
                color: Theme.brandLight
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: root.label
                Accessible.ignored: true
                color: Theme.brandLight
                font.family: Theme.fontUi
                font.pixelSize: 10
                font.bold: true
            }
        }
        MouseArea {
            id: mouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: root.clicked()
        }
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer
import "../kit/KeyActivation.js" as KeyActivation

// One tab of the recent-calls panel: a label, an optional red count and the active underline.
Item {
    id: root

    // Shown label.
    property string label: ""
    // This tab is the chosen one.
    property bool active: false
    // Count in the red disc; no disc at 0.
    property int badge: 0

    // Clicked or pressed through accessibility.
    signal activated()

    implicitWidth: Math.max(head.implicitWidth, 1)
    implicitHeight: head.implicitHeight + 6 + 2

    Accessible.role: Accessible.PageTab
    Accessible.name: root.badge > 0 ? root.label + " (" + root.badge + ")" : root.label
    Accessible.onPressAction: root.activated()
    activeFocusOnTab: true
    Keys.onPressed: (event) => KeyActivation.press(event, () => root.activated())

    FocusRing {
        shown: root.activeFocus
        innerRadius: 4
    }

    Row {
        id: head
        spacing: 6

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: root.label
            color: root.active ? Theme.text : Theme.textDim
            font.family: Theme.fontUi
            font.pixelSize: 14
            font.bold: root.active
        }
        Rectangle {
            objectName: "badge"
            anchors.verticalCenter: parent.verticalCenter
            visible: root.badge > 0
            width: 16
            height: 16
            radius: 8
            color: Theme.redDark

            Text {
                anchors.centerIn: parent
                // Several digits shrink to stay inside the disc.
                width: 14
                horizontalAlignment: Text.AlignHCenter
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 6
                text: root.badge
                color: "white"
                font.family: Theme.fontUi
                font.pixelSize: 10
                font.bold: true
            }
        }
    }

    Rectangle {
        objectName: "underline"
        anchors.bottom: parent.bottom
        width: root.width
        height: 2
        radius: 1
        color: root.active ? Theme.brand : "transparent"
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.activated()
    }
}

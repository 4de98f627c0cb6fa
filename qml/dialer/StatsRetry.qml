// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer
import "../kit/KeyActivation.js" as KeyActivation

// The statistics card's small "Try again" pill, by pointer or keyboard (Tab, then Return, Enter
// or Space). The pill keeps its 20 px however short a row lays the item out, centred on it.
Item {
    id: root

    // The agent asked to load again.
    signal clicked()

    implicitWidth: row.implicitWidth + 14
    implicitHeight: 20
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: qsTr("Try again")
    Accessible.description: qsTr("Load the outcomes again")
    Accessible.onPressAction: root.clicked()
    Keys.onPressed: (event) => KeyActivation.press(event, root.clicked)

    // A hidden item keeps the keyboard: hidden while it has it (the outcomes loaded), it hands it
    // on to the next stop.
    onVisibleChanged: {
        if (!root.visible && root.activeFocus) {
            const next = root.nextItemInFocusChain(true)
            if (next)
                next.forceActiveFocus(Qt.TabFocusReason)
        }
    }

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
            spacing: 3
            Icon { name: "refresh"; size: 10; color: Theme.brandLight; anchors.verticalCenter: parent.verticalCenter }
            Text {
                text: qsTr("Try again")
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

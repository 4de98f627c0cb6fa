// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls
import OrvixDialer

// Stands in for a page that is not there yet: its name on a small card.
Item {
    id: root

    // The page's name.
    property string title: ""
    // Offers the sign-out request the profile page makes.
    property bool offersSignOut: false
    // Covers what lies beneath (the in-call page does).
    property bool opaque: false

    // The agent asks to sign out (as the profile page does).
    signal signOutRequested()

    Rectangle {
        anchors.fill: parent
        visible: root.opaque
        color: Theme.bg
    }
    Rectangle {
        anchors.centerIn: parent
        width: Math.min(320, root.width - 32)
        height: column.implicitHeight + 40
        radius: Theme.radiusLg
        color: Theme.surface
        border.width: 1
        border.color: Theme.border

        Column {
            id: column
            anchors.centerIn: parent
            width: parent.width - 40
            spacing: 14

            Text {
                width: parent.width
                text: qsTr("%1 — coming soon").arg(root.title)
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                color: Theme.textDim
                font.family: Theme.fontUi
                font.pixelSize: 14
            }
            Button {
                objectName: "placeholderSignOut"
                visible: root.offersSignOut
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Sign out")
                onClicked: root.signOutRequested()
            }
        }
    }
}

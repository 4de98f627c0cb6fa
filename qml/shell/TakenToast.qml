// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// A short notice that slides in at the top centre for 4.2 s ("Another agent picked this call"
// unless told otherwise). Takes no input.
Item {
    id: root

    // 0 hidden, 1 shown; animated.
    property real shown: 0
    // The notice and the line under it.
    property string title: qsTr("Another agent picked this call")
    property string detail: qsTr("Back to home — ready for the next call")

    // Shows the toast, or keeps it up 4.2 s longer.
    function show() {
        root.shown = 1
        hideTimer.restart()
    }

    objectName: "takenToast"
    width: pill.width
    height: pill.height
    y: 18 + (1 - root.shown) * (-60)
    opacity: root.shown
    visible: root.shown > 0.01
    enabled: false
    Accessible.role: Accessible.AlertMessage
    Accessible.name: root.title
    Accessible.description: root.detail

    Behavior on shown { NumberAnimation { duration: 320; easing.type: Easing.OutBack } }

    Timer {
        id: hideTimer
        interval: 4200
        onTriggered: root.shown = 0
    }

    Rectangle {
        anchors.centerIn: pill
        width: pill.width + 24
        height: pill.height + 24
        radius: height / 2
        color: Theme.brand
        opacity: 0.22 * root.shown
    }
    Rectangle {
        id: pill
        width: row.implicitWidth + 40
        height: 52
        radius: 26
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.18)
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Theme.brand }
            GradientStop { position: 1; color: Theme.brandDark }
        }

        Row {
            id: row
            anchors.centerIn: parent
            spacing: 12

            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 32
                height: 32
                radius: 16
                color: Qt.rgba(1, 1, 1, 0.22)

                Text {
                    anchors.centerIn: parent
                    text: "☎"
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 17
                }
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 1

                Text {
                    objectName: "toastTitle"
                    text: root.title
                    textFormat: Text.PlainText
                    color: "white"
                    font.family: Theme.fontUi
                    font.pixelSize: 14
                    font.bold: true
                }
                Text {
                    text: root.detail
                    textFormat: Text.PlainText
                    color: Qt.rgba(1, 1, 1, 0.82)
                    font.family: Theme.fontUi
                    font.pixelSize: 11
                }
            }
        }
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Layouts
import OrvixDialer
import "TourLogic.js" as TourLogic

// The tour's first card: what the tour is, with "Start tour" and "Skip for now".
Rectangle {
    id: root

    // The tour this card belongs to.
    property var tour: null

    objectName: "tourWelcome"
    visible: root.tour.index < 0
    anchors.centerIn: parent
    // Narrower only in a window narrower than the card.
    width: TourLogic.cardWidth(460, root.tour.width)
    height: column.implicitHeight + 56
    radius: 18
    color: Theme.card
    border.width: 1
    border.color: Theme.border
    opacity: root.tour.running ? 1 : 0
    scale: root.tour.running || Theme.reducedMotion ? 1 : 0.98
    Behavior on opacity { enabled: !Theme.reducedMotion; NumberAnimation { duration: Theme.dur } }
    Behavior on scale { enabled: !Theme.reducedMotion; NumberAnimation { duration: Theme.dur } }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 28
        anchors.verticalCenter: parent.verticalCenter
        spacing: 14

        Row {
            spacing: 8
            Image {
                width: 20
                height: 20
                anchors.verticalCenter: parent.verticalCenter
                source: "qrc:/qt/qml/OrvixDialer/assets/logo.svg"
                sourceSize.width: 24
                sourceSize.height: 24
                fillMode: Image.PreserveAspectFit
            }
            ReadText {
                anchors.verticalCenter: parent.verticalCenter
                text: Branding.wordmarkPrefix + Branding.wordmarkAccent
                textFormat: Text.PlainText
                color: Theme.text
                font.family: Theme.fontUi
                font.pixelSize: 15
                font.bold: true
                font.letterSpacing: -0.4
            }
        }
        Text {
            Layout.fillWidth: true
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            text: qsTr("Welcome to Orvix Dialer")
            wrapMode: Text.WordWrap
            color: Theme.text
            font.family: Theme.fontUi
            font.pixelSize: 24
            font.weight: Font.Medium
            font.letterSpacing: -0.8
        }
        Text {
            Layout.fillWidth: true
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            text: qsTr("Your calling workspace, all in one place. Let's take a quick tour so you can start calling with confidence.")
            wrapMode: Text.WordWrap
            color: Theme.textDim
            font.family: Theme.fontUi
            font.pixelSize: 13
            lineHeightMode: Text.FixedHeight
            lineHeight: 19
        }
        Text {
            objectName: "tourStepCount"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            text: qsTr("%1 steps · about a minute").arg(root.tour.steps.length)
            color: Theme.textFaint
            font.family: Theme.fontUi
            font.pixelSize: 12
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 6
            spacing: 10
            TourButton {
                objectName: "tourStart"
                text: qsTr("Start tour")
                primary: true
                onActivated: root.tour.next()
            }
            TourButton {
                objectName: "tourSkipWelcome"
                text: qsTr("Skip for now")
                onActivated: root.tour.skip()
            }
            Item { Layout.fillWidth: true }
        }
    }
}

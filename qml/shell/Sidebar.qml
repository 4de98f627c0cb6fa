// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Layouts
import OrvixDialer
import "NavLogic.js" as NavLogic

// The primary navigation: brand, five destinations and the status strip. It reports choices
// through `navigate` and never changes the page itself.
Rectangle {
    id: root

    // The page on screen; its row is active.
    property string currentView: "dialer"
    // Tour targets: destination key → its row.
    property var navTargets: ({})
    // Expands a rail in place.
    property bool pinned: false
    readonly property int fullWidth: 168
    readonly property int railWidth: 56
    // Icons only (unless pinned).
    property bool rail: false
    // Reserves no width in the owner's layout.
    property bool drawer: false
    readonly property bool expanded: !root.rail || root.pinned
    readonly property int reservedWidth: root.drawer ? 0 : root.expanded ? root.fullWidth : root.railWidth
    readonly property var items: NavLogic.navItems(typeof dialer !== "undefined" && dialer ? dialer.followUpsDue : 0)
    readonly property alias statusStrip: strip

    signal navigate(string key)

    // The row registered under `key` while it is on screen, else null.
    function navTarget(key) {
        const it = root.navTargets[key]
        return it && it.visible ? it : null
    }

    implicitWidth: root.drawer ? root.fullWidth : root.reservedWidth
    color: Theme.dark ? "#0B0C0F" : "#FFFFFF"

    Behavior on implicitWidth {
        NumberAnimation { duration: Theme.dur; easing.type: Easing.OutCubic }
    }

    Rectangle {
        anchors.right: parent.right
        width: 1
        height: parent.height
        color: Theme.border
    }
    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        clip: true

        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 60

            Row {
                anchors.left: parent.left
                anchors.leftMargin: root.expanded ? 18 : (root.railWidth - 26) / 2
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10

                Behavior on anchors.leftMargin {
                    NumberAnimation { duration: Theme.dur }
                }
                Image {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 26
                    height: 26
                    sourceSize.width: 28
                    sourceSize.height: 28
                    smooth: true
                    source: "qrc:/qt/qml/OrvixDialer/assets/logo.svg"
                }
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: root.expanded
                    // The wordmark, its two halves as one name.
                    Accessible.role: Accessible.StaticText
                    Accessible.name: Branding.wordmarkPrefix + " " + Branding.wordmarkAccent

                    Text {
                        text: Branding.wordmarkPrefix
                        color: Theme.text
                        font.family: Theme.fontUi
                        font.pixelSize: 17
                        font.bold: true
                    }
                    Text {
                        text: Branding.wordmarkAccent
                        color: Theme.brand
                        font.family: Theme.fontUi
                        font.pixelSize: 17
                        font.bold: true
                    }
                }
            }
        }
        Column {
            id: rows
            readonly property int inset: root.expanded ? 10 : 8
            Layout.fillWidth: true
            Layout.topMargin: 6
            Layout.leftMargin: inset
            Layout.rightMargin: inset
            spacing: 4

            Repeater {
                model: root.items

                NavRow {
                    id: row
                    width: rows.width
                    expanded: root.expanded
                    currentView: root.currentView
                    inset: rows.inset
                    onActivated: (key) => root.navigate(key)
                    Component.onCompleted: root.navTargets[row.modelData.k] = row
                    Component.onDestruction: {
                        if (root.navTargets[row.modelData.k] === row)
                            delete root.navTargets[row.modelData.k]
                    }
                }
            }
        }
        Item {
            Layout.fillHeight: true
        }
        StatusStrip {
            id: strip
            Layout.fillWidth: true
            Layout.bottomMargin: 12
            compact: !root.expanded
        }
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrvixDialer
import "NavLogic.js" as NavLogic
import "../kit/KeyActivation.js" as KeyActivation

// The strip over the page column: the menu toggle, the page title and the agent's standing
// controls. It sheds controls as the window narrows.
Rectangle {
    id: root

    // The root window's contract.
    property var win: null
    // A reload runs: from `app.reloading` to `app.reloaded`, or until sign-out.
    property bool busy: false
    // The settings button, which the system-check flyout hangs under.
    readonly property Item systemCheckAnchor: settingsButton
    // The system-check flyout, for tests.
    readonly property alias systemCheck: sysFlyout
    readonly property int mode: root.win ? root.win.shellMode : 0
    readonly property bool compact: root.win ? root.win.compact : false
    readonly property bool loggedIn: app.loggedIn
    readonly property string view: root.win ? root.win.currentView : ""
    readonly property var shows: NavLogic.headerShows({
        "mode": root.mode, "loggedIn": root.loggedIn, "view": root.view,
        "accounts": availability.mappedAccounts, "showToggle": availability.showToggle
    })
    // Items tests address.
    readonly property alias menuButton: menuButton
    readonly property alias titleLabel: titleLabel
    readonly property alias reloadButton: reloadButton
    readonly property alias themeButton: themeButton
    readonly property alias accountButton: accountButton
    readonly property alias spinning: spin.running

    implicitHeight: 52
    color: Theme.surfaceSubtle

    Connections {
        target: app
        function onReloading() { root.busy = true }
        function onReloaded() { root.busy = false }
        // A reload cut short by a sign-out never reports its end.
        function onLoggedInChanged() {
            if (!app.loggedIn)
                root.busy = false
        }
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: root.compact ? 8 : 14
        anchors.rightMargin: root.compact ? 8 : 12
        spacing: root.compact ? 4 : 8

        HeaderButton {
            id: menuButton
            objectName: "menuButton"
            glyph: "menu"
            pressFeedback: false
            selected: root.win ? root.win.sidebarPinned : false
            down: false
            tip: root.mode === 3 ? qsTr("Menu")
               : root.win && root.win.sidebarPinned ? qsTr("Collapse menu") : qsTr("Expand menu")
            Accessible.name: qsTr("Menu")
            onClicked: root.win.sidebarPinned = !root.win.sidebarPinned
        }
        Text {
            id: titleLabel
            objectName: "pageTitle"
            // The call's page covers whichever page it was started from; the profile stays its own.
            text: NavLogic.pageTitle(root.loggedIn && typeof call !== "undefined" && call // qmllint disable
                                     && call.state !== "idle" && call.state !== "" && root.view !== "profile"
                                     ? "call" : root.view)
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            color: Theme.text
            font.family: Theme.fontUi
            font.bold: true
            font.pixelSize: root.mode === 3 ? 14 : 16
            elide: Text.ElideRight
            Layout.minimumWidth: 0
            Layout.maximumWidth: root.mode === 3 ? 96 : 220
            Layout.preferredWidth: Math.min(implicitWidth, Layout.maximumWidth)
        }
        Item {
            visible: root.shows.gap
            Layout.preferredWidth: 18
        }
        Item {
            id: numberBlock
            objectName: "numberBlock"
            visible: root.shows.number
            implicitWidth: numberRow.implicitWidth
            implicitHeight: numberRow.implicitHeight
            activeFocusOnTab: true
            Accessible.role: Accessible.Button
            Accessible.name: qsTr("My number: %1").arg(numberLabel.text)
            Accessible.onPressAction: root.win.openSettings()
            Keys.onPressed: (event) => KeyActivation.press(event, () => root.win.openSettings())

            FocusRing {
                shown: numberBlock.activeFocus
                innerRadius: 6
            }

            Row {
                id: numberRow
                spacing: 6

                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("My number:")
                    color: Theme.textDim
                    font.family: Theme.fontUi
                    font.pixelSize: 13
                }
                Text {
                    id: numberLabel
                    objectName: "numberLabel"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, 170)
                    // The business's calling number, not a customer's: never masked.
                    text: root.win && root.win.fromNumberLabel !== ""
                          ? root.win.fromNumberLabel : qsTr("Select")
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.text
                    font.family: Theme.fontUi
                    font.pixelSize: 13
                    font.bold: true
                }
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "chevron-down"
                    size: 13
                    color: Theme.textDim
                }
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.win.openSettings()
            }
        }
        // After the number, not before it: accounts read late (a reload, an account switch)
        // bring the switcher without moving the number under the pointer.
        AccountSwitcher {
            objectName: "accountSwitcher"
            visible: root.shows.accounts
            accounts: availability.mappedAccounts
            currentId: availability.accountAdminId
            Layout.leftMargin: root.shows.number ? 10 : 0
            onPick: (adminId) => availability.switchToAccount(adminId)
        }
        Item {
            Layout.fillWidth: true
        }
        StatusToggle {
            objectName: "presence"
            visible: root.shows.presence
            compact: root.mode === 3
            mode: availability.mode
            updating: availability.updating
            Layout.rightMargin: 4
            onPick: (m) => availability.setMode(m)
        }
        BandwidthMeter {
            objectName: "trafficMeter"
            visible: root.shows.traffic
            steadyRoom: true
            Layout.rightMargin: 6
        }
        NetworkIndicator {
            objectName: "linkMeter"
            visible: root.shows.link
            Layout.rightMargin: 2
        }
        HeaderButton {
            id: reloadButton
            objectName: "reloadButton"
            glyph: "refresh"
            tip: qsTr("Reload (reconnect)")
            Accessible.name: qsTr("Reload")
            onClicked: app.hardReload()

            NumberAnimation {
                id: spin
                target: reloadButton.iconItem
                property: "rotation"
                from: 0
                to: 360
                duration: 800
                loops: Animation.Infinite
                running: root.busy && reloadButton.visible && root.visible && !Theme.reducedMotion
                         && Qt.application.state === Qt.ApplicationActive // qmllint disable
                // Never rest tilted.
                onRunningChanged: if (!running) reloadButton.iconItem.rotation = 0
            }
        }
        HeaderButton {
            id: themeButton
            objectName: "themeButton"
            visible: root.shows.theme
            glyph: Theme.dark ? "moon" : "sun"
            glyphSize: 17
            tip: Theme.dark ? qsTr("Switch to light mode") : qsTr("Switch to dark mode")
            Accessible.name: tip
            onClicked: {
                Theme.toggle()
                store.setDarkMode(Theme.dark)
            }
        }
        HeaderButton {
            id: settingsButton
            objectName: "settingsBtn"
            visible: root.shows.settings
            glyph: "settings"
            selected: root.win ? root.win.settingsOpen === true : false
            Accessible.name: qsTr("Settings")
            onClicked: {
                sysFlyout.dismiss()
                root.win.openSettings()
            }
            // Tab goes into the system check hanging under the button.
            Keys.onTabPressed: (event) => event.accepted = sysFlyout.takeKeyboard()

            SystemCheckDot {}
            SystemCheckFlyout {
                id: sysFlyout
                anchorItem: settingsButton
                anchorHovered: settingsButton.hovered
                anchorFocused: settingsButton.visualFocus
                blocked: root.win ? root.win.settingsOpen === true : false
            }
        }
        HeaderButton {
            id: accountButton
            objectName: "accountButton"
            implicitWidth: 36
            selected: root.view === "profile"
            // The agent's own number: never masked.
            tip: app.phone !== "" ? app.phone : qsTr("Account")
            Accessible.name: qsTr("Account")
            onClicked: root.win.currentView = "profile"

            Rectangle {
                anchors.centerIn: parent
                width: 28
                height: 28
                radius: 14
                color: Qt.rgba(Branding.brandRgbParts[0], Branding.brandRgbParts[1],
                               Branding.brandRgbParts[2],
                               accountButton.hovered || accountButton.selected ? 0.32 : 0.20)

                Behavior on color {
                    ColorAnimation { duration: 160 }
                }
                Icon {
                    anchors.centerIn: parent
                    name: "user"
                    size: 16
                    color: Theme.brandLight
                }
            }
        }
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import OrvixDialer
import "UpdateCardLogic.js" as Logic

// The "APP" card: the running version, what the updater last found and the one update action
// that fits. The updater is optional: without one the card says so and reads nothing of it.
Rectangle {
    id: root

    // The update service; the context's `updater` when the application publishes one.
    property QtObject service: typeof updater !== "undefined" ? updater : null // qmllint disable
    readonly property var _u: root.service
    readonly property bool hasUpdater: root._u !== null && root._u !== undefined
    readonly property string st: root.hasUpdater ? String(root._u.state) : ""
    readonly property bool canInstall: root.hasUpdater && root._u.canInstall === true
    readonly property color tint: Theme[Logic.tint(root.st)]
    // Narrow cards put the button under the text instead of squeezing the text to nothing.
    readonly property bool narrow: root.width > 0 && root.width - 32 < 380
    readonly property real _actionWidth: Logic.showDownload(root.hasUpdater, root.st, root.canInstall)
                                         ? dlBtn.implicitWidth : updBtn.implicitWidth

    objectName: "versionCard"
    implicitHeight: appCol.implicitHeight + 28
    radius: Theme.radiusLg
    color: Theme.surface
    border.width: 1
    border.color: Theme.border

    ColumnLayout {
        id: appCol
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        spacing: 12

        ReadText {
            text: qsTr("APP")
            color: Theme.textFaint
            font.family: Theme.fontUi
            font.pixelSize: 10
            font.bold: true
            font.letterSpacing: 1.2
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            Rectangle {
                objectName: "statusTile"
                Layout.preferredWidth: 36
                Layout.preferredHeight: 36
                Layout.alignment: Qt.AlignTop
                radius: 10
                color: Qt.rgba(root.tint.r, root.tint.g, root.tint.b, 0.14)

                Icon {
                    objectName: "statusIcon"
                    anchors.centerIn: parent
                    size: 16
                    name: Logic.icon(root.st)
                    color: root.tint
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.preferredWidth: 0
                Layout.alignment: Qt.AlignVCenter
                spacing: 1

                ReadText {
                    objectName: "versionLabel"
                    Layout.fillWidth: true
                    text: qsTr("Version ") + (root.hasUpdater ? "v" + root._u.currentVersion : "")
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.text
                    font.family: Theme.fontUi
                    font.pixelSize: 13
                    font.bold: true
                }
                ReadText {
                    objectName: "statusLine"
                    Layout.fillWidth: true
                    text: Logic.statusText(root.hasUpdater, root.st,
                                           root.hasUpdater ? root._u.downloadPercent : 0,
                                           root.hasUpdater ? root._u.latestVersion : "",
                                           root.hasUpdater ? root._u.errorMessage : "")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme[Logic.statusTint(root.st)]
                    font.family: Theme.fontUi
                    font.pixelSize: 11
                }
            }

            // Holds the action on wide cards, and the download's progress in its place, so the
            // text beside it keeps its width and the card its height.
            Item {
                id: wideActions
                visible: !root.narrow && root.hasUpdater
                Layout.preferredWidth: root._actionWidth
                Layout.preferredHeight: 34
                Layout.alignment: Qt.AlignVCenter
            }
        }

        // Holds the action, or the progress, under the text on narrow cards, as on wide cards.
        Item {
            id: narrowActions
            visible: root.narrow && root.hasUpdater
            Layout.preferredWidth: root._actionWidth
            Layout.maximumWidth: appCol.width
            Layout.preferredHeight: 34
        }

        ReadText {
            objectName: "cannotInstallNote"
            visible: Logic.showCannotInstall(root.hasUpdater, root.st, root.canInstall)
            Layout.fillWidth: true
            text: Logic.cannotInstallText()
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.amber
            font.family: Theme.fontUi
            font.pixelSize: 11
        }

        // The feed's notes are text, never markup: a manifest cannot make the card fetch anything.
        ReadText {
            objectName: "releaseNotes"
            visible: Logic.showNotes(root.hasUpdater, root.st, root.hasUpdater ? root._u.releaseNotes : "")
            Layout.fillWidth: true
            text: root.hasUpdater ? String(root._u.releaseNotes) : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.textDim
            font.family: Theme.fontUi
            font.pixelSize: 11
        }
    }

    // The one update action, under whichever holder fits the width.
    VersionCardButton {
        id: updBtn
        objectName: "updBtn"
        parent: root.narrow ? narrowActions : wideActions
        anchors.fill: parent
        visible: Logic.showCheck(root.hasUpdater, root.st, root.canInstall)
        // A check running asks for no second one.
        dimmed: !Logic.checkEnabled(root.st)
        label: Logic.checkLabel(root.st)
        labels: [Logic.checkLabel("idle"), Logic.checkLabel("checking")]
        iconName: "refresh"
        spinning: root.st === "checking"
        onClicked: if (root.hasUpdater && Logic.checkEnabled(root.st)) root._u.checkForUpdates()
    }
    VersionCardButton {
        id: dlBtn
        objectName: "dlBtn"
        parent: root.narrow ? narrowActions : wideActions
        anchors.fill: parent
        visible: Logic.showDownload(root.hasUpdater, root.st, root.canInstall)
        filled: true
        label: qsTr("Download update")
        iconName: "arrow-down-left"
        onClicked: if (root.hasUpdater) root._u.downloadAndInstall()
    }

    // From the download until the restart the progress stands where the action was: nothing
    // comes or goes below the line, and no room waits empty for it at rest.
    Item {
        id: progress
        objectName: "progressSlot"
        parent: root.narrow ? narrowActions : wideActions
        anchors.fill: parent
        visible: Logic.showProgress(root.hasUpdater, root.st)

        Column {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 5

            Rectangle {
                id: track
                objectName: "progressTrack"
                width: parent.width
                height: 6
                radius: 3
                color: Qt.rgba(Theme.brand.r, Theme.brand.g, Theme.brand.b, 0.15)

                Rectangle {
                    objectName: "progressFill"
                    height: parent.height
                    width: track.width * (root.hasUpdater ? Logic.percent(root._u.downloadPercent) : 0) / 100
                    radius: 3
                    color: Theme.brand
                    Behavior on width {
                        enabled: !Theme.reducedMotion
                        NumberAnimation { duration: 180 }
                    }
                }
            }
            ReadText {
                objectName: "restartNote"
                width: parent.width
                text: qsTr("Then the app restarts")
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.textFaint
                font.family: Theme.fontUi
                font.pixelSize: 10
            }
        }
    }
}

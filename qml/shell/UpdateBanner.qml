// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import OrvixDialer
import "UpdateBannerLogic.js" as Logic

// The strip under the header while a newer version is offered, downloads, installs or failed.
// The updater is optional: without one the strip stays hidden and touches nothing.
Item {
    id: root

    // Every use of the updater sits behind this.
    readonly property bool hasUpdater: typeof updater !== "undefined" && updater !== null
    readonly property string _state: root.hasUpdater ? updater.state : ""
    readonly property string mode: Logic.mode(root._state)
    // This copy can replace itself; one that cannot is offered no "Update now" that would fail.
    readonly property bool canInstall: root.hasUpdater && updater.canInstall === true
    readonly property int _percent: root.hasUpdater ? Logic.percent(updater.downloadPercent) : 0
    readonly property bool shown: Logic.shown(app.loggedIn, root.hasUpdater,
                                              root.hasUpdater && updater.updateAvailable, root._state)

    objectName: "updateBanner"
    implicitHeight: root.shown ? 46 : 0
    height: implicitHeight
    visible: root.shown
    // One node for a screen reader, its buttons inside: what is offered, and the detail.
    Accessible.role: Accessible.AlertMessage
    Accessible.name: bannerTitle.text
    Accessible.description: bannerSubtitle.text
    Accessible.ignored: !root.shown

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(Theme.brand.r, Theme.brand.g, Theme.brand.b, 0.14)
    }
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: Qt.rgba(Theme.brand.r, Theme.brand.g, Theme.brand.b, 0.45)
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 18
        anchors.rightMargin: 14
        spacing: 12

        Icon {
            name: "arrow-up-right"
            size: 16
            color: Theme.brandLight
        }

        // Takes the free width and may shrink to nothing.
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: 0

            Text {
                id: bannerTitle
                objectName: "bannerTitle"
                anchors.bottom: parent.verticalCenter
                width: parent.width
                text: !root.hasUpdater ? ""
                    : root.mode === "downloading" ? qsTr("Downloading update… ") + root._percent + "%"
                    : root.mode === "waiting" ? qsTr("Update ready — waiting for the call to end")
                    : root.mode === "installing" ? qsTr("Installing update…")
                    : root.mode === "error" ? qsTr("Update failed")
                    : qsTr("A new version is available — v") + updater.latestVersion
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.text
                font.family: Theme.fontUi
                font.pixelSize: 12
                font.bold: true
            }
            Text {
                id: bannerSubtitle
                objectName: "bannerSubtitle"
                anchors.top: parent.verticalCenter
                width: Math.min(parent.width, 520)
                text: !root.hasUpdater ? ""
                    : root.mode === "downloading" || root.mode === "installing"
                        ? qsTr("The app will restart to finish installing")
                    : root.mode === "waiting" ? qsTr("The app finishes installing and restarts once you're free")
                    : root.mode === "error" ? updater.errorMessage
                    : !root.canInstall ? qsTr("This copy can't update itself — install the new version with its package")
                    : updater.releaseNotes !== "" ? updater.releaseNotes
                    : qsTr("You're on v") + updater.currentVersion
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.textDim
                font.family: Theme.fontUi
                font.pixelSize: 10
            }
        }

        Rectangle {
            objectName: "bannerProgress"
            visible: root.mode === "downloading"
            Layout.preferredWidth: 140
            Layout.minimumWidth: 40
            Layout.preferredHeight: 6
            radius: 3
            color: Qt.rgba(1, 1, 1, 0.10)

            Rectangle {
                objectName: "bannerProgressFill"
                height: parent.height
                width: parent.width * root._percent / 100
                radius: 3
                color: Theme.brandLight
                Behavior on width { NumberAnimation { duration: 180 } }
            }
        }

        Button {
            id: updateBtn
            objectName: "updateBtn"
            visible: root.mode === "error" || (root.mode === "offer" && root.canInstall)
            // As wide as its longer label: an offer turning into a failure moves nothing beside it.
            Layout.preferredWidth: Math.ceil(Math.max(labelMetrics.advanceWidth(qsTr("Retry")),
                                                      labelMetrics.advanceWidth(qsTr("Update now"))))
                                   + updateBtn.leftPadding + updateBtn.rightPadding
            Layout.preferredHeight: 28
            leftPadding: 12
            rightPadding: 12
            focusPolicy: Qt.StrongFocus
            Accessible.name: label.text
            onClicked: {
                if (!root.hasUpdater)
                    return
                if (root.mode === "error")
                    updater.checkForUpdates()
                else
                    updater.downloadAndInstall()
            }
            FontMetrics {
                id: labelMetrics
                font: label.font
            }
            contentItem: Text {
                id: label
                text: root.mode === "error" ? qsTr("Retry") : qsTr("Update now")
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: "white"
                font.family: Theme.fontUi
                font.pixelSize: 11
                font.bold: true
            }
            background: Rectangle {
                radius: 8
                border.width: updateBtn.visualFocus ? 2 : 1
                border.color: Qt.rgba(1, 1, 1, updateBtn.visualFocus ? 0.7 : 0.16)
                gradient: Gradient {
                    GradientStop { position: 0; color: Theme.brand }
                    GradientStop { position: 1; color: Theme.brandDark }
                }
            }
        }

        Button {
            id: dismissBtn
            objectName: "dismissBtn"
            visible: root.mode === "offer" || root.mode === "error"
            Layout.preferredWidth: 24
            Layout.preferredHeight: 24
            padding: 0
            hoverEnabled: true
            focusPolicy: Qt.StrongFocus
            Accessible.name: qsTr("Dismiss")
            onClicked: if (root.hasUpdater) updater.dismiss()
            contentItem: Text {
                text: "✕"
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: Theme.textDim
                font.family: Theme.fontUi
                font.pixelSize: 11
            }
            background: Rectangle {
                radius: 6
                color: dismissBtn.hovered ? Qt.rgba(1, 1, 1, 0.08) : "transparent"
                border.width: dismissBtn.visualFocus ? 1 : 0
                border.color: Theme.borderHover
            }
            HoverHandler { cursorShape: Qt.PointingHandCursor }
        }
    }
}

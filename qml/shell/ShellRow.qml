// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Layouts
import OrvixDialer

// The signed-in shell: the rail holder on the left, the page column on the right (header,
// update banner, body).
Item {
    id: root

    // The root window's contract.
    property var win: null
    // The width the inline rail reserves: none in a tiny window, labelled while pinned wide.
    readonly property int railReserved: !root.win || root.win.drawerNav ? 0
        : (root.win.sidebarPinned && !root.win.compact ? 168 : 56)

    readonly property alias railSlot: railSlot
    readonly property alias headerSlot: headerSlot
    readonly property alias bannerSlot: bannerSlot
    readonly property alias body: body
    // The header, the strips and the page.
    readonly property alias pageColumn: pageColumn
    // The room the strips under the header take.
    property real bannerRoom: 0

    RowLayout {
        anchors.fill: parent
        spacing: 0

        // The navigation rail lands here.
        Item {
            id: railSlot
            objectName: "railSlot"
            z: 50
            visible: root.railReserved > 0
            Layout.preferredWidth: root.railReserved
            Layout.minimumWidth: root.railReserved
            Layout.fillHeight: true
        }
        ColumnLayout {
            id: pageColumn
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumWidth: 0
            spacing: 0

            // The header bar lands here.
            Item {
                id: headerSlot
                objectName: "headerSlot"
                Layout.fillWidth: true
                Layout.preferredHeight: 52
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 1
                color: Theme.borderHard
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 1
                color: Theme.surfaceSubtle
            }
            // The update banner and the notices land here, over the page: what comes while the
            // pointer rests on the page lies over its edge until the room is made.
            Item {
                id: bannerSlot
                objectName: "bannerSlot"
                z: 10
                Layout.fillWidth: true
                Layout.preferredHeight: root.bannerRoom
            }
            PageHost {
                id: body
                objectName: "body"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                view: root.win ? root.win.currentView : "dialer"
                loggedIn: app.loggedIn
                callState: call.state
                loading: availability.loading
                accessChecked: availability.dialerAccessChecked
                dialerAccess: availability.dialerAccess
                canDial: availability.canDial
                stillUnavailable: availability.stillUnavailable
                availabilityNotSent: availability.availabilityNotSent
                featuresFailed: availability.featuresFailed
                featuresRetrying: availability.featuresRetrying
                onSignOutRequested: root.win.confirmSignOut()
                onAccessCheckRequested: availability.fetch()
                onGoAvailableRequested: availability.goAvailable()
                onFeaturesRetryRequested: availability.retryFeatures()
                onDialRequested: (number) => root.win.handOverDial(number)
                onViewRequested: (view) => root.win.currentView = view
            }
        }
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// One page of the body: built while `wanted` holds (kept once built when `resident`), faded in
// while `shown` holds. A faded-out page takes no input.
Loader {
    id: root

    // The view key of the page.
    property string pageKey: ""
    // The load rule.
    property bool wanted: false
    // Once built, the page stays built.
    property bool resident: true
    // The show rule.
    property bool shown: false
    // Comes and goes without a fade.
    property bool instant: false
    // The resident page was built once.
    property bool _latched: false

    anchors.fill: parent
    asynchronous: false
    active: root.wanted || (root.resident && root._latched)
    opacity: root.instant ? 1 : (root.shown && root.status === Loader.Ready ? 1 : 0)
    visible: root.active && root.opacity > 0

    onActiveChanged: if (root.active && root.resident) root._latched = true
    Component.onCompleted: if (root.active && root.resident) root._latched = true

    Behavior on opacity {
        enabled: !root.instant
        NumberAnimation { duration: 160; easing.type: Easing.OutCubic }
    }
}

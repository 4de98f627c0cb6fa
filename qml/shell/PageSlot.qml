// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// One page of the body: built while `wanted` holds (kept once built when `resident`), faded in
// while `shown` holds. The page shown lies over one fading out and takes input from the moment
// it is picked; a page fading out takes none, so a quick click reaches the page picked.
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
    readonly property bool _showing: root.shown && root.status === Loader.Ready

    anchors.fill: parent
    asynchronous: false
    active: root.wanted || (root.resident && root._latched)
    opacity: root.instant ? 1 : (root._showing ? 1 : 0)
    visible: root.active && (root._showing || root.opacity > 0)
    enabled: root.instant || root.shown
    z: root.shown ? 1 : 0

    onActiveChanged: if (root.active && root.resident) root._latched = true
    Component.onCompleted: if (root.active && root.resident) root._latched = true

    Behavior on opacity {
        enabled: !root.instant
        NumberAnimation { duration: 160; easing.type: Easing.OutCubic }
    }
}

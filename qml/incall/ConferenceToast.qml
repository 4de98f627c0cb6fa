// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls
import OrvixDialer
import "ConferenceToastLogic.js" as Logic

// Says that adding a participant was accepted, or that adding one, or a hold or resume, failed.
// One toast for all: a later message replaces the earlier and shows it for the full time again.
// It places itself in its parent where it covers no field or control, highest first, and moves
// only when something comes to lie under it; the text wraps rather than being cut off.
Rectangle {
    id: root

    // The in-call screen whose flags and functions this section reads.
    property Item view: null
    // The message on show, as the call controller sent it; empty hides the toast.
    property string message: ""
    // The message confirms an accepted request instead of reporting a failure.
    property bool confirming: false
    // What it must leave readable as a whole, not only its controls: who is on the line and the
    // call's controls with their captions. Covered only when nothing else is left, and last.
    property var keepClear: []
    // The widest the toast gets; the text wraps beyond it.
    property real maxWidth: Math.max(120, Math.min(520, (parent ? parent.width : 520) - 48))
    // How far it keeps from the parent's edges and from the controls it leaves clear.
    readonly property int margin: 8
    // How long a message stays up.
    readonly property int showMs: 4000

    // The text on show, without the reply body of a failed request. Neither goes to the log: the
    // call controller has logged the failure as the log may show it.
    readonly property string shownText: Logic.shownText(root.message)
    readonly property alias timer: mergeErrTimer

    function show(text, confirms) {
        root.confirming = confirms === true
        root.message = text
        mergeErrTimer.restart()
        root.place()
    }

    // The rectangles, in the parent's coordinates, of what the toast must not cover: text
    // fields, Tab stops, pointer targets and the `keepClear` items, each cut to what its clipping
    // ancestors show.
    function blockedRects() {
        const host = root.parent
        const out = []
        if (!host)
            return out
        const walk = (item, clip) => {
            if (!item || item === root || !item.visible || item.opacity <= 0)
                return
            const m = item.mapToItem(host, 0, 0, item.width, item.height)
            let r = { "x": m.x, "y": m.y, "w": m.width, "h": m.height }
            if (clip)
                r = root._cut(r, clip)
            if (root.keepClear.indexOf(item) >= 0) {
                if (r.w > 0 && r.h > 0)
                    out.push(Object.assign(r, { "weight": Logic.keepClearWeight }))
                return
            }
            if (root._isControl(item) && r.w > 0 && r.h > 0)
                out.push(r)
            const inner = item.clip ? (clip ? root._cut(root._rectOf(m), clip) : root._rectOf(m)) : clip
            if (inner && (inner.w <= 0 || inner.h <= 0))
                return
            for (let i = 0; i < item.children.length; ++i)
                walk(item.children[i], inner)
        }
        for (let i = 0; i < host.children.length; ++i)
            walk(host.children[i], null)
        return out
    }
    function _rectOf(m) { return { "x": m.x, "y": m.y, "w": m.width, "h": m.height } }
    function _cut(r, c) {
        const x = Math.max(r.x, c.x), y = Math.max(r.y, c.y)
        return { "x": x, "y": y, "w": Math.min(r.x + r.w, c.x + c.w) - x, "h": Math.min(r.y + r.h, c.y + c.h) - y }
    }
    function _isControl(item) {
        if (item instanceof TextInput || item instanceof TextEdit)
            return !item.readOnly
        if (item.activeFocusOnTab === true)
            return true
        return item instanceof MouseArea && item.enabled && item.cursorShape === Qt.PointingHandCursor
    }
    function _area() {
        const host = root.parent
        return { "x": root.margin, "y": root.margin, "w": (host ? host.width : 0) - 2 * root.margin,
                 "h": (host ? host.height : 0) - 2 * root.margin }
    }
    // Finds the toast its place: where it is, while that stays clear, else the best free spot.
    function place() {
        if (!root.visible || !root.parent)
            return
        const blocked = root.blockedRects()
        const here = { "x": root.x - root.margin, "y": root.y - root.margin,
                       "w": root.width + 2 * root.margin, "h": root.height + 2 * root.margin }
        if (root._placed && !Logic.covers(here, blocked) && root._fits())
            return
        const at = Logic.spot(root._area(), root.width, root.height, blocked, root.margin)
        root.x = at.x
        root.y = at.y
        root._placed = true
    }
    function _fits() {
        const a = root._area()
        return root.x >= a.x && root.y >= a.y && root.x + root.width <= a.x + a.w + 0.5
            && root.y + root.height <= a.y + a.h + 0.5
    }
    property bool _placed: false

    // A merge that settles without a failure was accepted: the party is being dialled. The
    // failure, when there is one, is signalled right after the merge settles.
    readonly property bool _merging: typeof call !== "undefined" && call ? call.merging : false
    property bool _mergeFailed: false
    function _mergeSettled() {
        if (!root._mergeFailed)
            root.show(qsTr("Dialling them into the call"), true)
    }
    on_MergingChanged: {
        if (root._merging)
            root._mergeFailed = false
        else
            Qt.callLater(root._mergeSettled) // qmllint disable
    }

    objectName: "mergeError"
    visible: root.message !== ""
    z: 50
    width: Math.min(Math.ceil(natural.advanceWidth) + 30, root.maxWidth)
    height: Math.max(36, label.implicitHeight + 18)
    radius: 10
    readonly property color tone: root.confirming ? Theme.green : Theme.red
    // Opaque: what lies beneath must not show through the words.
    color: Qt.tint(Theme.bg, Qt.rgba(root.tone.r, root.tone.g, root.tone.b, 0.16))
    border.width: 1
    border.color: root.tone

    Accessible.role: Accessible.AlertMessage
    Accessible.name: root.shownText

    onVisibleChanged: if (!root.visible) root._placed = false
    onWidthChanged: Qt.callLater(root.place) // qmllint disable
    onHeightChanged: Qt.callLater(root.place) // qmllint disable
    Connections {
        target: root.parent
        function onWidthChanged() { Qt.callLater(root.place) } // qmllint disable
        function onHeightChanged() { Qt.callLater(root.place) } // qmllint disable
    }

    // The text's width on one line.
    TextMetrics {
        id: natural
        font: label.font
        text: root.shownText
    }
    Label {
        id: label
        objectName: "mergeErrTxt"
        anchors.centerIn: parent
        width: root.width - 28
        text: root.shownText
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        color: root.tone
        font.family: Theme.fontUi
        font.pixelSize: 12
    }

    // What lies under the toast changes while it is up (the page scrolls, cards arrive): it looks
    // again now and then, and moves only when something came to lie under it.
    Timer {
        interval: 250
        repeat: true
        running: root.visible
        onTriggered: root.place()
    }

    Timer {
        id: mergeErrTimer
        interval: root.showMs
        repeat: false
        onTriggered: root.message = ""
    }

    Connections {
        target: typeof call !== "undefined" ? call : null
        function onMergeFailed(message) {
            root._mergeFailed = true
            root.show(message)
        }
        function onHoldFailed(message) { root.show(message) }
    }
}

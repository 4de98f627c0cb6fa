// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls.Basic
import QtTest
import OrvixDialer
import "support/TabWalk.js" as TabWalk
import "support/Waits.js" as Waits

// The window's keeper of the keyboard: a scroll area that changes size brings the focused control
// back into view once drawn, however the control got the keyboard, and leaves one in view where
// it is; a popup closing gives the control it was opened from its ring back as it showed it.
Item {
    id: host
    width: 600
    height: 500

    FocusKeeper {}

    // A scroll area as tall as `areaHeight` and as wide as `areaWidth`, whose field lies below a
    // block that grows as the area narrows (text reflowing), a button at the top.
    Component {
        id: areaC
        Item {
            readonly property alias flick: flick
            readonly property alias field: field
            readonly property alias topButton: top
            readonly property alias column: col
            property real areaHeight: 300
            property real areaWidth: 300
            width: 600
            height: 500
            Flickable {
                id: flick
                width: parent.areaWidth
                height: parent.areaHeight
                clip: true
                contentHeight: col.implicitHeight
                Column {
                    id: col
                    width: flick.width
                    Button { id: top; text: "Top" }
                    Item { width: 1; height: flick.width < 250 ? 700 : 150 }
                    TextField { id: field; width: 150; Accessible.name: "Employment Type" }
                    Item { width: 1; height: 800 }
                }
            }
        }
    }

    // A control that opens a popup, which hands the keyboard back as it closes, for a reason of its
    // own.
    Component {
        id: openerC
        Item {
            readonly property alias opener: opener
            readonly property alias popup: popup
            width: 600
            height: 500
            Button { id: opener; text: "Add call"; onClicked: popup.open() }
            Popup {
                id: popup
                modal: true
                focus: true
                x: 100
                y: 100
                TextField { id: inside; width: 150 }
                onOpened: inside.forceActiveFocus()
                onClosed: opener.forceActiveFocus()
            }
        }
    }

    // A part built twice, one shown at a time as the width says (a panel in a narrow and a wide
    // slot), a control that only the narrow layout has, and rows built anew as their list is set.
    component Part: Column {
        property alias button: partButton
        Button { id: partButton; objectName: "partButton"; text: "Never do"; Accessible.name: text }
    }
    Component {
        id: twinsC
        Item {
            readonly property alias narrowPart: narrowPart
            readonly property alias widePart: widePart
            readonly property alias narrowOnly: narrowOnly
            readonly property alias lastNarrow: lastNarrow
            readonly property alias after: after
            readonly property alias rows: rows
            property bool wide: false
            property var list: ["a", "b"]
            width: 600
            height: 500
            Column {
                Part { id: narrowPart; visible: !parent.parent.wide }
                Button { id: narrowOnly; text: "Narrow only"; visible: !parent.parent.wide }
                Button { id: after; text: "After" }
                Repeater {
                    id: rows
                    model: parent.parent.list
                    Button {
                        required property string modelData
                        objectName: "row_" + modelData
                        text: modelData
                        Accessible.name: text
                    }
                }
                Part { id: widePart; visible: parent.parent.wide }
                Button { id: lastNarrow; text: "Last, narrow only"; visible: !parent.parent.wide }
            }
        }
    }

    // A list that is one Tab stop: it hands the keyboard to its current row, whose button is the
    // next stop; its rows are built anew as their list is set.
    Component {
        id: listC
        Item {
            readonly property alias list: list
            readonly property alias after: after
            property var names: ["a", "b"]
            property bool listShown: true
            width: 600
            height: 500
            Button { id: after; y: 300; text: "After"; Accessible.name: text }
            ListView {
                id: list
                width: 300
                height: 200
                visible: parent.listShown
                activeFocusOnTab: true
                model: parent.names
                delegate: Rectangle {
                    id: row
                    required property string modelData
                    readonly property alias button: put
                    width: 300
                    height: 40
                    Accessible.role: Accessible.Button
                    Accessible.name: "Row " + modelData
                    Button {
                        id: put
                        x: 200
                        objectName: "put"
                        text: "Put"
                        Accessible.name: "Put " + row.modelData
                    }
                }
            }
        }
    }

    // A detail beside the list on a wide window and in a sheet on a narrow one (the same part in
    // both), the sheet opened and closed by the window's width, and a button of the page. The
    // sheet is a popup, or a drawer laid over the window that holds the keyboard while open and
    // hands it back where it was when it closes.
    component Detail: Column {
        property alias call: callDetail
        Button { id: callDetail; objectName: "callDetail"; text: "Call Ravi"; Accessible.name: text }
    }
    Component {
        id: paneC
        Item {
            readonly property bool wide: Window.width >= 500
            readonly property alias page: pageButton
            readonly property alias paneDetail: paneDetail
            readonly property alias sheetDetail: sheetDetail
            property bool useDrawer: false
            readonly property Item sheetCall: useDrawer ? drawerDetail.call : sheetDetail.call
            readonly property bool sheetShown: useDrawer ? drawer.open : sheet.opened
            width: 400
            height: 400
            function swap() {
                if (useDrawer)
                    drawer.open = !wide
                else
                    wide ? sheet.close() : sheet.open()
            }
            onWideChanged: swap()
            Component.onCompleted: if (!wide) swap()
            Button { id: pageButton; text: "Reload"; Accessible.name: text }
            Detail { id: paneDetail; y: 60; visible: parent.wide }
            Popup {
                id: sheet
                modal: true
                focus: true
                x: 20
                y: 20
                contentItem: FocusScope {
                    focus: true
                    implicitWidth: 200
                    implicitHeight: 100
                    Detail { id: sheetDetail }
                }
            }
            FocusScope {
                id: drawer
                readonly property bool holdsKeyboard: true
                property bool open: false
                property Item back: null
                visible: open
                x: 20
                y: 20
                width: 200
                height: 100
                onOpenChanged: {
                    if (open) {
                        back = Window.activeFocusItem
                        forceActiveFocus()
                    } else if (back) {
                        back.forceActiveFocus()
                        back = null
                    }
                }
                Detail { id: drawerDetail }
            }
        }
    }

    TestCase {
        id: tc
        name: "FocusKeeper"
        when: windowShown

        // One keeper serves every row: the keyboard leaves a row's controls, and the keeper has
        // seen it go, before they are destroyed. (The window's root is a focus scope: given the
        // keyboard, it hands it straight back to the row's control, which a row built next would
        // then inherit as that control's twin.)
        function cleanup() {
            host.Window.window.width = host.width
            host.forceActiveFocus()
            verify(host.activeFocus)
            Waits.frames(tc, host.Window.window, 2)
        }

        function make(c, props) {
            const a = createTemporaryObject(c, host, props || {})
            verify(a)
            waitForRendering(a)
            return a
        }

        // The area shrinks or narrows under a focused field in view: the field comes back into
        // view, whether the keys or a click put it there.
        function test_areaResized_data() {
            return [
                { tag: "shorter, field from Tab", areaHeight: 180, how: Qt.TabFocusReason },
                { tag: "shorter, field clicked", areaHeight: 180, how: Qt.MouseFocusReason },
                { tag: "narrower, the field pushed down", areaWidth: 200, how: Qt.MouseFocusReason }
            ]
        }
        function test_areaResized(d) {
            const a = make(areaC)
            a.field.forceActiveFocus(d.how)
            Waits.frames(tc, host.Window.window, 2)
            compare(TabWalk.cutBy(a.field, a.flick), "", "the field starts out of view")
            if (d.areaHeight)
                a.areaHeight = d.areaHeight
            if (d.areaWidth)
                a.areaWidth = d.areaWidth
            // Laid out, before a frame is drawn, the change leaves the field out of view.
            a.column.forceLayout()
            verify(TabWalk.cutBy(a.field, a.flick) !== "", "the change leaves the field in view")
            tryVerify(() => TabWalk.cutBy(a.field, a.flick) === "", Waits.ceiling,
                      "the field stays out of view: " + TabWalk.cutBy(a.field, a.flick))
            verify(a.field.activeFocus)
        }

        // A control in view stays where it is as the area changes size around it.
        function test_inViewStaysPut() {
            const a = make(areaC)
            a.topButton.forceActiveFocus(Qt.TabFocusReason)
            Waits.frames(tc, host.Window.window, 2)
            compare(a.flick.contentY, 0)
            a.areaHeight = 200
            Waits.frames(tc, host.Window.window, 3)
            compare(a.flick.contentY, 0)
            compare(TabWalk.cutBy(a.topButton, a.flick), "")
        }

        // A control hidden or built anew with the keyboard hands it to its twin now shown, else to
        // the next control, with the ring it showed.
        function test_lostControl_data() {
            return [
                { tag: "swapped for its twin", from: "narrowPart", change: a => { a.wide = true },
                  to: a => a.widePart.button },
                { tag: "hidden, no twin", from: "narrowOnly", change: a => { a.wide = true }, to: a => a.after },
                { tag: "hidden, the window's last control: the one before it", from: "lastNarrow",
                  change: a => { a.wide = true }, to: a => a.widePart.button },
                { tag: "its row built anew", from: "row", change: a => { a.list = ["a", "b", "c"] },
                  to: a => a.rows.itemAt(1) },
                { tag: "a rebuilt row that was clicked shows no ring", from: "row", click: true,
                  change: a => { a.list = ["a", "b", "c"] }, to: a => a.rows.itemAt(1) }
            ]
        }
        function test_lostControl(d) {
            const a = make(twinsC)
            const from = d.from === "narrowPart" ? a.narrowPart.button : d.from === "narrowOnly" ? a.narrowOnly
                       : d.from === "lastNarrow" ? a.lastNarrow : a.rows.itemAt(1)
            from.forceActiveFocus(d.click ? Qt.MouseFocusReason : Qt.TabFocusReason)
            d.change(a)
            const to = d.to(a)
            verify(to !== from, "the change kept the control")
            tryVerify(() => to.activeFocus, Waits.ceiling, "the keyboard is on " + host.Window.activeFocusItem)
            compare(to.visualFocus, !d.click)
        }

        // A row's own button, or the row itself, with the keyboard, its list handed anew: the list
        // takes the keyboard back as the row goes, and hands it to its row; the keyboard goes on to
        // the same button, or the same row, built in its place (also when the button had it just
        // before the row).
        function test_listRowRebuilt_data() {
            return [
                { tag: "a row's button", on: row => row.button, ring: true },
                { tag: "the row itself", on: row => row },
                { tag: "the row itself, after its button", on: row => row, viaButton: true }
            ]
        }
        function test_listRowRebuilt(d) {
            const a = make(listC)
            a.list.currentIndex = 1
            waitForRendering(a)
            const old = d.on(a.list.currentItem)
            if (d.viaButton)
                a.list.currentItem.button.forceActiveFocus(Qt.TabFocusReason)
            old.forceActiveFocus(Qt.TabFocusReason)
            a.names = ["a", "b", "c"]
            tryVerify(() => a.list.itemAtIndex(1) && d.on(a.list.itemAtIndex(1)) !== old, Waits.ceiling)
            const to = d.on(a.list.itemAtIndex(1))
            tryVerify(() => to.activeFocus, Waits.ceiling, "the keyboard is on " + host.Window.activeFocusItem)
            Waits.frames(tc, host.Window.window, 2)
            verify(to.activeFocus, "the keyboard went on to " + host.Window.activeFocusItem)
            if (d.ring)
                verify(to.visualFocus)
        }

        // The list hidden while its row has the keyboard (a detail taking its place): the keyboard
        // goes on to the next control shown.
        function test_listRowHidden() {
            const a = make(listC)
            a.list.currentIndex = 1
            waitForRendering(a)
            a.list.currentItem.forceActiveFocus(Qt.TabFocusReason)
            a.listShown = false
            tryVerify(() => a.after.activeFocus, Waits.ceiling, "the keyboard is on " + host.Window.activeFocusItem)
            verify(a.after.visualFocus)
        }

        // The window resized across the width where the detail turns from a pane into a sheet or
        // back: the keyboard goes to the same control in its new place, or into the sheet that
        // covers it, with its ring.
        function test_paneAndSheetSwap_data() {
            const rows = [
                { tag: "a pane's control, the pane turned into a sheet", from: "pane", to: "sheet", width: 400 },
                { tag: "a sheet's control, the sheet turned back into a pane", from: "sheet", to: "pane", width: 600 },
                { tag: "a page's control, covered by the sheet: the sheet's first control", from: "page",
                  to: "sheet", width: 400 }
            ]
            return [].concat(...["popup", "drawer"].map(kind => rows.map(
                r => Object.assign({}, r, { tag: kind + ": " + r.tag, drawer: kind === "drawer" }))))
        }
        function test_paneAndSheetSwap(d) {
            const w = host.Window.window
            w.width = d.from === "sheet" ? 400 : 600
            const a = make(paneC, { useDrawer: d.drawer })
            tryVerify(() => a.sheetShown === (d.from === "sheet"), Waits.ceiling, "the sheet")
            const from = d.from === "pane" ? a.paneDetail.call : d.from === "sheet" ? a.sheetCall : a.page
            from.forceActiveFocus(Qt.TabFocusReason)
            Waits.frames(tc, w, 2)
            verify(from.activeFocus)
            w.width = d.width
            const to = d.to === "pane" ? a.paneDetail.call : a.sheetCall
            tryVerify(() => to.activeFocus, Waits.ceiling, "the keyboard is on " + w.activeFocusItem)
            verify(to.visualFocus, "no ring")
        }

        // Opened from the keys and closed with Escape, the control has its ring back; opened with
        // a click, it has none.
        function test_ringBackAfterPopup_data() {
            return [
                { tag: "Space, then Escape", keys: true, ring: true },
                { tag: "a click, then Escape", keys: false, ring: false }
            ]
        }
        function test_ringBackAfterPopup(d) {
            const a = make(openerC)
            if (d.keys) {
                a.opener.forceActiveFocus(Qt.TabFocusReason)
                verify(a.opener.visualFocus)
                keyClick(Qt.Key_Space)
            } else {
                mouseClick(a.opener)
            }
            tryVerify(() => a.popup.opened, Waits.ceiling, "the popup did not open")
            verify(!a.opener.activeFocus)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !a.popup.visible, Waits.ceiling, "the popup did not close")
            tryVerify(() => a.opener.activeFocus, Waits.ceiling, "the keyboard is not back on the opener")
            compare(a.opener.visualFocus, d.ring)
        }
    }
}

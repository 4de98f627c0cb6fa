// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer

// The contacts page's list and detail side by side after a resize: the window grows or shrinks
// across the width where the detail turns into a sheet, often in both directions at once (a
// window restored or maximised). The detail then stands beside the list, or is gone from the
// row, and never lies over the list or its empty-state text.
Item {
    id: host
    width: 1300
    height: 800

    Component {
        id: screenComponent
        ContactsScreen {}
    }

    // The page host's slot: the page is on screen.
    Item {
        id: slot
        property bool shown: true
        width: host.width
        height: host.height
    }

    TestCase {
        id: tc
        name: "ContactsPanes"
        when: windowShown

        function init() {
            contactsModel._setRows([{ "name": "Ravi Kumar", "phone": "+919812345678" }])
            contactsModel.loading = false
            contactsModel.error = ""
            contactsModel.mode = "recent"
            contactsModel.term = ""
            history.calls = []
        }
        function cleanup() {
            contactsModel.mode = "recent"
            contactsModel.term = ""
        }

        function rectIn(item, s) {
            const p = item.mapToItem(s, 0, 0)
            return { "x": p.x, "y": p.y, "w": item.width, "h": item.height }
        }
        function overlaps(a, b) {
            return a.x < b.x + b.w - 0.5 && b.x < a.x + a.w - 0.5 && a.y < b.y + b.h - 0.5 && b.y < a.y + a.h - 0.5
        }
        function showing(item) {
            for (let p = item; p; p = p.parent) {
                if (!p.visible)
                    return false
            }
            return true
        }

        // The page sizes of the window sizes agents use (the window less the top bar and the
        // rail), crossing the narrow width one way and the other, by width alone and by both.
        function test_resize_data() {
            const rows = []
            const moves = [
                { tag: "800x600 to 1024x700", from: [744, 546], to: [968, 646] },
                { tag: "1024x700 to 800x600", from: [968, 646], to: [744, 546] },
                { tag: "800x600 to 1920x1080", from: [744, 546], to: [1864, 1026] },
                { tag: "1280x800 to 800x600", from: [1224, 746], to: [744, 546] },
                { tag: "800 to 1024 wide, same height", from: [744, 646], to: [968, 646] },
                { tag: "1024 to 800 wide, same height", from: [968, 646], to: [744, 646] }
            ]
            for (const m of moves) {
                rows.push({ tag: m.tag + ", a contact open", from: m.from, to: m.to, selected: true, nomatch: false })
                rows.push({ tag: m.tag + ", nothing found", from: m.from, to: m.to, selected: false, nomatch: true })
            }
            return rows
        }
        function test_resize(data) {
            if (data.nomatch) {
                contactsModel._setRows([])
                contactsModel.mode = "search"
                contactsModel.term = "zz"
            }
            const s = createTemporaryObject(screenComponent, slot, { "width": data.from[0], "height": data.from[1] })
            verify(s)
            if (data.selected)
                s.select("+919812345678", "Ravi Kumar", "RK")
            waitForRendering(s)
            // Width and height in one pass, as a window resize delivers them.
            s.width = data.to[0]
            s.height = data.to[1]
            waitForRendering(s)

            const narrow = data.to[0] < 900
            compare(s.narrow, narrow)
            const list = findChild(s, "listPane")
            const column = findChild(s, "detailColumn")
            const l = rectIn(list, s)
            const panes = rectIn(list.parent, s)
            compare(column.visible, !narrow)
            // The list starts at the row's left edge and, with the detail, leaves it the rest.
            compare(l.x, panes.x)
            if (narrow) {
                compare(l.w, panes.w)
            } else {
                const c = rectIn(column, s)
                verify(c.w >= 300 && c.w <= 420, "the detail is " + c.w + " px wide")
                verify(!overlaps(l, c), "the detail lies over the list: " + JSON.stringify(l) + " " + JSON.stringify(c))
                compare(c.x + c.w, panes.x + panes.w)
                verify(l.w > 0 && l.x + l.w < c.x, "no gap between the list and the detail")
                compare(c.h, l.h)
            }
            // "Nothing found" and "Select a contact" each in their own pane, never one over the
            // other.
            const stateTitle = findChild(list, "stateTitle")
            const empty = findChild(column, "emptyState")
            compare(showing(stateTitle), data.nomatch)
            if (showing(stateTitle) && showing(empty))
                verify(!overlaps(rectIn(stateTitle, s), rectIn(empty, s)))
            // The search box and the buttons beside it stay on the page, clear of each other.
            const heads = ["searchBox", "importButton", "reloadButton"].map(n => rectIn(findChild(s, n), s))
            for (let i = 0; i < heads.length; ++i) {
                verify(heads[i].x + heads[i].w <= s.width, "a header control runs off the page")
                for (let j = i + 1; j < heads.length; ++j)
                    verify(!overlaps(heads[i], heads[j]), "header controls overlap")
            }
            compare(findChild(s, "searchBox").width, narrow ? 210 : 320)
        }
    }
}

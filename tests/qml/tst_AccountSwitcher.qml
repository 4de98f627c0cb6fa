// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer

// TestCase itself is not visible: the components live in this item.
Item {
    id: host
    width: 420
    height: 300

    TestCase {
        id: testCase
        name: "AccountSwitcher"
        when: windowShown

        readonly property var parents: [{ id: "adm-1", name: "Acme Sales" }, { id: "adm-2", name: "Beta Corp" }]

        Component {
            id: switcher
            AccountSwitcher { accounts: testCase.parents }
        }
        SignalSpy { id: picks; signalName: "pick" }

        function init() {
            dialerPerms.accountRoles = ({ "": "Agent", "adm-1": "Manager" })
            dialerPerms.masked = false
        }

        function find(item, name) {
            const out = []
            const stack = [item]
            while (stack.length) {
                const it = stack.pop()
                if (it.objectName === name)
                    out.push(it)
                for (let i = 0; i < it.children.length; ++i)
                    stack.push(it.children[i])
            }
            return out
        }
        function rowList(s) { return s.popup.contentItem.contentItem.children[0] }
        // The own row, then one row per account.
        function rows(s) {
            const col = rowList(s)
            const out = []
            for (let i = 0; i < col.children.length; ++i)
                if (col.children[i].selected !== undefined)
                    out.push(col.children[i])
            return out
        }

        function test_pill_data() {
            return [
                { tag: "own with role", current: "", text: "My account · Agent", switched: false, checked: 0 },
                { tag: "parent", current: "adm-1", text: "Acme Sales · Manager", switched: true, checked: 1 },
                { tag: "parent without role", current: "adm-2", text: "Beta Corp", switched: true, checked: 2 },
                { tag: "unknown id", current: "zz-123456789", text: "zz-12345", switched: true, checked: -1 },
            ]
        }
        function test_pill(data) {
            const s = createTemporaryObject(switcher, host, { currentId: data.current })
            compare(find(s, "pillText")[0].text, data.text)
            compare(find(s, "pillText")[0].font.bold, data.switched)
            compare(s.border.width, data.switched ? 1 : 0)
            compare(s.color, data.switched ? Theme.brandSoft : Qt.rgba(0, 0, 0, 0))
            s.popup.open()
            tryVerify(() => s.popup.opened)
            const r = rows(s)
            compare(r.length, 3)
            compare(r.map(x => x.selected).indexOf(true), data.checked)
            compare(r[0].role, "Agent")
        }

        function test_rolesFollowPermissions() {
            const s = createTemporaryObject(switcher, host)
            dialerPerms.accountRoles = ({})
            compare(find(s, "pillText")[0].text, "My account")
            s.ownLabel = "Home"
            dialerPerms.accountRoles = ({ "": "Admin" })
            compare(find(s, "pillText")[0].text, "Home · Admin")
        }

        function test_activation_data() {
            return [
                { tag: "own row", current: "adm-1", row: 0, id: "" },
                { tag: "parent row", current: "", row: 2, id: "adm-2" },
                { tag: "selected row still emits", current: "adm-1", row: 1, id: "adm-1" },
            ]
        }
        function test_activation(data) {
            const s = createTemporaryObject(switcher, host, { currentId: data.current })
            picks.clear()
            picks.target = s
            mouseClick(s)
            tryVerify(() => s.popup.opened)
            mouseClick(rows(s)[data.row])
            compare(picks.count, 1)
            compare(picks.signalArguments[0][0], data.id)
            tryVerify(() => !s.popup.visible)
            compare(s.currentId, data.current)
        }

        // The menu is named for a screen reader, and Up and Down walk its rows, stopping at the
        // ends: from the keyboard it opens on the account worked in, from a click on no row.
        function test_menuKeys_data() {
            const U = Qt.Key_Up
            const D = Qt.Key_Down
            return [
                { tag: "opened with Return", current: "adm-1", open: "key", start: 1,
                  keys: [D, D, U, U, U], rows: [2, 2, 1, 0, 0], pick: "" },
                { tag: "opened with a click", current: "adm-1", open: "click", start: -1,
                  keys: [D, D, U], rows: [0, 1, 0], pick: "" },
                { tag: "Up from the list takes the last row", current: "", open: "click", start: -1,
                  keys: [U, U], rows: [2, 1], pick: "adm-1" }
            ]
        }
        function test_menuKeys(d) {
            const s = createTemporaryObject(switcher, host, { currentId: d.current })
            picks.clear()
            picks.target = s
            if (d.open === "key") {
                s.forceActiveFocus(Qt.TabFocusReason)
                keyClick(Qt.Key_Return)
            } else {
                mouseClick(s)
            }
            tryVerify(() => s.popup.opened)
            const menu = s.popup.contentItem.parent
            compare(menu.title, "Switch account")
            const r = rows(s)
            const focused = () => r.findIndex(x => x.activeFocus)
            compare(focused(), d.start)
            for (let i = 0; i < d.keys.length; ++i) {
                keyClick(d.keys[i])
                compare(focused(), d.rows[i], "after key " + (i + 1))
            }
            keyClick(Qt.Key_Return)
            compare(picks.count, 1)
            compare(picks.signalArguments[0][0], d.pick)
            tryVerify(() => !s.popup.visible)
        }

        function test_popupCappedToWindowAndScrolls() {
            const many = []
            for (let i = 0; i < 30; ++i)
                many.push({ id: "adm-" + i, name: "Account " + i })
            const s = createTemporaryObject(switcher, host, { accounts: many })
            mouseClick(s)
            tryVerify(() => s.popup.opened)
            verify(s.popup.height <= host.height - s.popup.y - 8)
            compare(s.popup.y, s.height + 6)
            const flick = s.popup.contentItem
            verify(flick.contentHeight > flick.height)
            verify(flick.interactive)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !s.popup.visible)
        }

        function test_emptyAccounts() {
            const s = createTemporaryObject(switcher, host, { accounts: [] })
            s.popup.open()
            tryVerify(() => s.popup.opened)
            compare(rows(s).length, 1)
        }

        // An account is the business's, never a customer: masking leaves its name whole, in the
        // pill and in the list.
        function test_accountNamesNotMasked_data() {
            return [
                { tag: "name with a number", name: "Sales 2024001" },
                { tag: "named by a number", name: "+91 98765 43210" }
            ]
        }
        function test_accountNamesNotMasked(d) {
            dialerPerms.masked = true
            verify(dialerPerms.maskPhone(d.name) !== d.name, "the masking rule would change this name")
            const s = createTemporaryObject(switcher, host,
                { accounts: [{ id: "adm-9", name: d.name }], currentId: "adm-9" })
            compare(find(s, "pillText")[0].text, d.name)
            s.popup.open()
            tryVerify(() => s.popup.opened)
            verify(rows(s).some(r => r.label === d.name), "the list masks " + d.name)
        }

        function test_longNameElides() {
            const s = createTemporaryObject(switcher, host,
                { accounts: [{ id: "adm-9", name: "An Extraordinarily Long Company Name Private Limited Holdings" }], currentId: "adm-9" })
            waitForRendering(s)
            const t = find(s, "pillText")[0]
            verify(t.width <= 190)
            verify(t.truncated)
            verify(s.implicitWidth <= 190 + 20 + 13 + 12 + 12)
        }
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls
import QtTest
import OrvixDialer
import "support/Waits.js" as Waits

// A tip the pointer brings on a control that takes the keyboard comes with the keyboard too: the
// words it holds (a name cut short, what a button does, why a save failed) are not only the
// pointer's. Each control is given the keyboard as Tab gives it, the pointer nowhere near.
Item {
    id: host
    width: 800
    height: 600

    TestCase {
        id: testCase
        name: "KeyboardTips"
        when: windowShown

        readonly property string longName: "Northwind Traders Outbound Renewals and Collections Desk"

        Component { id: actionButton; ActionButton { label: "Export"; hint: "Downloads the figures as a file" } }
        Component { id: accountSwitcher; AccountSwitcher { width: 160 } }
        Component { id: agentPicker; AgentPicker { width: 200 } }
        Component { id: tokenPicker; TokenPicker { width: 220 } }
        Component { id: agentPill; CopilotAgentPill { pillState: "off" } }
        Component { id: callPill; CallPill { text: "Hold"; iconName: "pause"; iconOnly: true } }

        function init() {
            dialerPerms.masked = false
            dialerPerms.accountRoles = ({})
            dialer.loadingAgents = false
            dialer.loadingTokens = false
            dialer.agents = [{ id: "a1", name: testCase.longName, purpose: "" },
                             { id: "a2", name: "Closer " + testCase.longName, purpose: "" }]
            dialer.tokens = [{ id: "t1", name: testCase.longName + " (9876543210)" },
                             { id: "t2", name: "Support " + testCase.longName + " (9123456789)" }]
            store._recentTokenIds = ["t2"]
        }

        // Items and the popups they hold (tooltips are not children).
        function findAll(item, name, out) {
            if (item.objectName === name)
                out.push(item)
            const kids = item.data !== undefined ? item.data : []
            for (let i = 0; i < kids.length; ++i)
                findAll(kids[i], name, out)
            if (item.contentItem !== undefined && item.contentItem && item.contentItem.parent !== item)
                findAll(item.contentItem, name, out)
            return out
        }
        function one(item, name) {
            const found = findAll(item, name, [])
            verify(found.length > 0, "no " + name)
            return found[0]
        }
        // The control a part belongs to: the nearest item above it that takes the keyboard.
        function controlOf(part) {
            for (let it = part; it; it = it.parent)
                if (it.activeFocusOnTab)
                    return it
            return null
        }
        // The tip that explains `control`: the nearest one in it, else in the item around it.
        function tipOf(control) {
            for (let it = control; it; it = it.parent) {
                const kids = it.data !== undefined ? it.data : []
                for (let i = 0; i < kids.length; ++i)
                    if (kids[i] instanceof ToolTip)
                        return kids[i]
            }
            return null
        }

        function test_tipComesWithTheKeyboard_data() {
            return [
                { tag: "an action button's hint", comp: actionButton, control: c => c },
                { tag: "the AI agent pill's hint", comp: agentPill, control: c => c },
                { tag: "an icon-only call button's name", comp: callPill, control: c => c },
                { tag: "an account cut short on the switcher", comp: accountSwitcher,
                  props: { accounts: [{ id: "e", name: longName }, { id: "f", name: "Beta" }], currentId: "e" },
                  control: c => c },
                { tag: "an account cut short in the switcher's menu", comp: accountSwitcher,
                  props: { accounts: [{ id: "e", name: longName }, { id: "f", name: "Beta" }] },
                  open: c => c.popup,
                  control: c => controlOf(findAll(c.popup.contentItem, "rowLabel", []).find(l => l.text === longName)) },
                { tag: "an agent cut short on the picker", comp: agentPicker, props: { agentId: "a1", agentName: longName },
                  control: c => one(c, "trigger") },
                { tag: "a calling number cut short in its box", comp: tokenPicker, props: { tokenId: "t1" },
                  control: c => c.box },
                { tag: "a recent calling number's chip", comp: tokenPicker, props: { tokenId: "t1", recentIds: ["t2"] },
                  control: c => controlOf(one(c, "chipText")) }
            ]
        }
        function test_tipComesWithTheKeyboard(data) {
            const c = createTemporaryObject(data.comp, host, Object.assign({ "x": 20, "y": 200 }, data.props || {}))
            verify(c)
            waitForRendering(c)
            if (data.open) {
                data.open(c).open()
                tryVerify(() => data.open(c).opened)
            }
            const control = data.control(c)
            verify(control, "no control")
            const tip = tipOf(control)
            verify(tip, "no tip")
            verify(!tip.visible, "the tip shows before the keyboard comes")
            control.forceActiveFocus(Qt.TabFocusReason)
            verify(control.activeFocus)
            tryVerify(() => tip.visible, Waits.ceiling, "the tip \"" + tip.text + "\" waits for the pointer")
        }

        // In the calling-number picker the keyboard moves the lit row from the search field: a
        // number cut short there reads whole in its tip as it is lit.
        function test_litNumberShowsItsTip() {
            const c = createTemporaryObject(tokenPicker, host, { "x": 20, "y": 200, "tokenId": "t1" })
            waitForRendering(c)
            c.box.popup.open()
            tryVerify(() => c.box.popup.opened)
            const search = one(c.box.popup.contentItem, "search")
            search.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Down)
            const rows = one(c.box.popup.contentItem, "rows")
            const lit = rows.currentItem
            verify(lit && lit.lit, "no row lit by the keys")
            const tip = tipOf(one(lit, "rowLabel"))
            tryVerify(() => tip.visible, Waits.ceiling, "the lit row's tip waits for the pointer")
        }
    }
}

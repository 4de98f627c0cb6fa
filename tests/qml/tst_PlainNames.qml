// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls
import QtTest
import OrvixDialer

// Account, agent and calling-number names are service strings: markup in them shows literally,
// in the list and in the tooltip, and nothing is fetched.
// TestCase itself is not visible: the components live in this item.
Item {
    id: host
    width: 600
    height: 600

    TestCase {
        id: testCase
        name: "PlainNames"
        when: windowShown

        readonly property string evil: "<img src=\"http://127.0.0.1:9/x.png\"><b>Acme</b> with a long tail so it elides"

        Component { id: accountPicker; AccountSwitcher { width: 200 } }
        Component { id: agentPicker; AgentPicker { width: 300 } }
        Component { id: tokenPicker; TokenPicker { width: 300 } }
        // What the name measures when drawn as plain text in the same font.
        Component { id: plain; Text { textFormat: Text.PlainText } }

        function init() {
            dialerPerms.masked = false
            dialerPerms.accountRoles = ({})
            dialer.agents = [{ id: "e", name: testCase.evil, purpose: "" }]
            dialer.tokens = [{ id: "e", name: testCase.evil }]
            store._recentTokenIds = []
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

        function test_literal_data() {
            return [
                { tag: "account", component: accountPicker, props: { accounts: [{ id: "e", name: evil }] }, label: "rowLabel", tip: "rowTip" },
                { tag: "agent", component: agentPicker, props: {}, label: "agentName", tip: "rowTip" },
                { tag: "calling number", component: tokenPicker, props: { tokenId: "e" }, label: "rowLabel", tip: "rowTip" },
            ]
        }
        function test_literal(data) {
            const picker = createTemporaryObject(data.component, host, data.props)
            const popup = picker.popup !== undefined ? picker.popup : picker.box.popup
            popup.open()
            tryVerify(() => popup.opened)
            let labels = []
            tryVerify(() => (labels = findAll(popup.contentItem, data.label, []).filter(l => l.text === evil)).length === 1)
            const label = labels[0]
            compare(label.textFormat, Text.PlainText)
            const ref = createTemporaryObject(plain, host, { text: evil, font: label.font })
            compare(label.implicitWidth, ref.implicitWidth)

            let tip = null
            for (let it = label; it && !tip; it = it.parent)
                tip = findAll(it, data.tip, []).filter(t => t.text === evil)[0] || null
            verify(tip)
            compare(tip.text, evil)
            tip.open()
            tryVerify(() => tip.opened)
            compare(tip.contentItem.textFormat, Text.PlainText)
            compare(tip.contentItem.text, evil)
            tip.close()
        }
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls
import QtTest
import OrvixDialer
import "support/Waits.js" as Waits

// The header's kit controls and the pickers' triggers from the keyboard alone: Tab reaches them
// with their ring and name, and Space, Return and Enter act on them.
Item {
    id: host
    width: 800
    height: 600

    TestCase {
        id: testCase
        name: "KitKeyboard"
        when: windowShown

        // A button to start from, with the control after it.
        Component {
            id: bench
            Column {
                readonly property alias before: before
                x: 20
                y: 20
                spacing: 12
                Button { id: before; text: "before" }
            }
        }

        Component { id: noiseToggle; NoiseToggle {} }
        Component { id: tokenPicker; TokenPicker { width: 360; tokenId: "t1" } }
        Component { id: agentPicker; AgentPicker { width: 360 } }
        Component {
            id: accountSwitcher
            AccountSwitcher { accounts: [{ id: "adm-1", name: "Acme Sales" }, { id: "adm-2", name: "Beta Corp" }] }
        }
        Component { id: statusToggle; StatusToggle {} }
        Component { id: languagePicker; LanguagePicker {} }
        Component { id: networkIndicator; NetworkIndicator {} }

        function init() {
            call.calls = []
            call.noiseCancellationAllowed = true
            call.transcriptionLanguage = "Hindi"
            dialer.loadingTokens = false
            dialer.tokens = [{ id: "t1", name: "Sales (9876543210)" }, { id: "t2", name: "Support (9123456789)" }]
            dialer.loadingAgents = false
            dialer.agents = [{ id: "g0", name: "Closer", purpose: "" }, { id: "g1", name: "Helper", purpose: "" }]
            store._recentTokenIds = ["t2"]
            dialerPerms.accountRoles = ({ "": "Agent" })
            dialerPerms.masked = false
            network.level = "poor"
            network.bars = 1
            network.label = "Poor connection"
            network.detail = "Calls may break up"
            network.calls = []
        }

        function find(item, name) {
            if (!item)
                return null
            if (item.objectName === name)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const f = find(item.children[i], name)
                if (f)
                    return f
            }
            return null
        }
        // The kit's focus ring drawn with the item, its background included.
        function ringOf(item) {
            const stack = [item]
            while (stack.length) {
                const it = stack.pop()
                if (it !== item && it.innerRadius !== undefined && it.shown !== undefined)
                    return it
                for (let i = 0; i < it.children.length; ++i)
                    stack.push(it.children[i])
                if (it.background)
                    stack.push(it.background)
            }
            return null
        }

        // The control after a starting button, and the item Tab lands on in it.
        function place(data) {
            const b = createTemporaryObject(bench, host)
            const control = data.comp.createObject(b, data.props || {})
            verify(control)
            waitForRendering(control)
            const target = data.target === "" ? control : find(control, data.target)
            verify(target, data.target)
            b.before.forceActiveFocus()
            for (let i = 0; i < data.tabs; ++i)
                keyClick(Qt.Key_Tab)
            tryVerify(() => target.activeFocus, Waits.ceiling, "Tab did not reach " + data.tag)
            return { control: control, target: target }
        }

        // The header's pills: Tab reaches each, its ring shows and it is named.
        function test_reachedWithRing_data() {
            return [
                { tag: "noise cancel", comp: noiseToggle, target: "", tabs: 1, name: "Noise cancellation" },
                { tag: "account switcher", comp: accountSwitcher, target: "", tabs: 1, name: "Account: My account · Agent" },
                { tag: "presence", comp: statusToggle, target: "", tabs: 1, name: "Presence: Away" },
                { tag: "link quality", comp: networkIndicator, target: "", tabs: 1, name: "Connection quality",
                  tip: "Poor connection\nCalls may break up" },
            ]
        }
        function test_reachedWithRing(data) {
            const p = place(data)
            const ring = ringOf(p.target)
            verify(ring, "no ring")
            tryVerify(() => ring.visible, Waits.ceiling, "the ring does not show")
            compare(p.target.Accessible.name, data.name)
            if (data.tip) {
                const tip = findChild(p.target, "tooltip")
                tryVerify(() => tip.visible, Waits.ceiling, "focus does not show the verdict")
                compare(tip.text, data.tip)
            }
        }

        // Each key acts as a click: the toggle flips, the pickers open their list.
        function test_keysAct_data() {
            const controls = [
                { tag: "noise cancel", comp: noiseToggle, target: "", tabs: 1, keys: ["Space", "Return", "Enter"] },
                { tag: "calling number box", comp: tokenPicker, target: "box", tabs: 2, keys: ["Space", "Return", "Enter"],
                  popup: c => c.box.popup },
                { tag: "agent picker", comp: agentPicker, target: "trigger", tabs: 1, keys: ["Space", "Return", "Enter"],
                  popup: c => c.popup },
                { tag: "account switcher", comp: accountSwitcher, target: "", tabs: 1, keys: ["Space", "Return", "Enter"],
                  popup: c => c.popup },
                { tag: "presence", comp: statusToggle, target: "", tabs: 1, keys: ["Space", "Return", "Enter"],
                  popup: c => c.popup },
                { tag: "link quality", comp: networkIndicator, target: "", tabs: 1, keys: ["Space", "Return", "Enter"],
                  calls: () => network.calls.map(c => c.name), expected: ["probeNow"] },
            ]
            const codes = { "Space": Qt.Key_Space, "Return": Qt.Key_Return, "Enter": Qt.Key_Enter }
            const out = []
            for (const c of controls)
                for (const k of c.keys)
                    out.push(Object.assign({}, c, { tag: c.tag + ", " + k, key: codes[k] }))
            return out
        }
        function test_keysAct(data) {
            const p = place(data)
            keyClick(data.key)
            if (data.popup) {
                const popup = data.popup(p.control)
                tryVerify(() => popup.opened, Waits.ceiling, "the list does not open")
                keyClick(Qt.Key_Escape)
                tryVerify(() => !popup.visible)
            } else if (data.calls) {
                compare(data.calls(), data.expected)
            } else {
                compare(call.calls.map(c => c.name + ":" + c.args[0]), ["setNoiseCancellation:false"])
            }
        }

        // Controls that cannot act are left out of the Tab order or ignore the keys.
        function test_inactive_data() {
            return [
                { tag: "language without a call", comp: languagePicker, live: false },
                { tag: "noise cancel locked", comp: noiseToggle, locked: true },
            ]
        }
        function test_inactive(data) {
            call.noiseCancellationAllowed = !data.locked
            const b = createTemporaryObject(bench, host)
            const control = data.comp.createObject(b, data.live === undefined ? {} : { live: data.live })
            waitForRendering(control)
            b.before.forceActiveFocus()
            keyClick(Qt.Key_Tab)
            if (data.live === false) {
                verify(!control.activeFocus, "a dormant picker takes the keyboard")
                return
            }
            verify(control.activeFocus)
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Return)
            compare(call.calls.filter(c => c.name === "setNoiseCancellation"), [])
        }
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer
import "../../qml/dialer/CopilotCardLogic.js" as CopilotCardLogic
import "support/Waits.js" as Waits

Item {
    id: host
    width: 560
    height: 400

    // Stands in for the dialer screen: the state the card reads and writes.
    Item {
        id: fakeScreen
        property int mode: 0
        property string agentMode: "manual"
        property string agentId: ""
        property string agentName: "All Agents"
        function showAgentPicker() { fakeScreen.agentMode = "agent" }
    }

    Component {
        id: cardComponent
        CopilotCard {
            width: host.width
            screen: fakeScreen
        }
    }

    TestCase {
        name: "CopilotCard"
        when: windowShown

        function init() {
            host.visible = true
            fakeScreen.mode = 0
            fakeScreen.agentMode = "manual"
            fakeScreen.agentId = ""
            fakeScreen.agentName = "All Agents"
            availability.copilotChecked = true
            availability.copilotEnabled = true
            availability.featuresFailed = false
        }
        function makeCard() {
            const c = createTemporaryObject(cardComponent, host)
            verify(c)
            return c
        }
        function tips(c) { return findChild(c, "tipBox") }
        function pill(c) { return findChild(c, "agentPill") }

        function test_tipLine_data() {
            return [
                { tag: "nothing typed, caret", tip: "Hello", n: 0, caret: true, line: "\u258F" },
                { tag: "part typed, caret off", tip: "Hello", n: 3, caret: false, line: "Hel " },
                { tag: "all typed", tip: "Hello", n: 5, caret: true, line: "Hello\u258F" }
            ]
        }
        function test_tipLine(d) {
            compare(CopilotCardLogic.tipLine(d.tip, d.n, d.caret), d.line)
        }

        function test_featureAndAgent_data() {
            return [
                { tag: "not checked, no agent", checked: false, enabled: false, mode: "manual", id: "", chip: "UPCOMING", label: "Pick an AI agent", dot: "#ffd27a", tip: "Switch to AI Agent mode and choose an agent" },
                { tag: "not checked, agent", checked: false, enabled: false, mode: "agent", id: "a1", chip: "UPCOMING", label: "Priya · ready", dot: "#6ee7a8", tip: "Change the agent under Call mode" },
                { tag: "enabled, agent mode without agent", checked: true, enabled: true, mode: "agent", id: "", chip: "ENABLED", label: "Pick an AI agent", dot: "#ffd27a", tip: "Switch to AI Agent mode and choose an agent" },
                { tag: "enabled, manual with a stale id", checked: true, enabled: true, mode: "manual", id: "a1", chip: "ENABLED", label: "Pick an AI agent", dot: "#ffd27a", tip: "Switch to AI Agent mode and choose an agent" },
                { tag: "not enabled, agent", checked: true, enabled: false, mode: "agent", id: "a1", chip: "NOT ENABLED", label: "Not enabled for your account", dot: "#ff8a80", tip: "Change the agent under Call mode" },
                // Switches that could not be read say so; those read before stand over a failed read.
                { tag: "not read", checked: true, enabled: false, failed: true, mode: "manual", id: "", chip: "NOT READ", label: "Features could not be read", dot: "#ff8a80", tip: "Switch to AI Agent mode and choose an agent" },
                { tag: "read before, failed since", checked: true, enabled: true, failed: true, mode: "manual", id: "", chip: "ENABLED", label: "Pick an AI agent", dot: "#ffd27a", tip: "Switch to AI Agent mode and choose an agent" }
            ]
        }
        function test_featureAndAgent(d) {
            availability.copilotChecked = d.checked
            availability.copilotEnabled = d.enabled
            availability.featuresFailed = !!d.failed
            fakeScreen.agentMode = d.mode
            fakeScreen.agentId = d.id
            fakeScreen.agentName = d.id !== "" ? "Priya" : "All Agents"
            const c = makeCard()
            compare(findChild(c, "upcomingTxt").text, d.chip)
            compare(findChild(c, "pillLabel").text, d.label)
            tryCompare(findChild(c, "pulseDot"), "color", Qt.color(d.dot))
            compare(pill(c).Accessible.description, d.tip)
            // The pill switches to agent mode in every state, and does nothing else.
            mouseClick(pill(c))
            compare(fakeScreen.agentMode, "agent")
            compare(fakeScreen.agentId, d.id)
        }

        // A long agent name is cut on the pill, never past it, and reads whole in the tooltip and
        // to assistive technology; a short one keeps the tooltip's hint alone.
        function test_longAgentName_data() {
            return [
                { tag: "long name", name: "Priya from the Mumbai home-loan renewals desk, evening shift", cut: true },
                { tag: "short name", name: "Priya", cut: false },
            ]
        }
        function test_longAgentName(d) {
            availability.copilotChecked = true
            availability.copilotEnabled = true
            fakeScreen.agentMode = "agent"
            fakeScreen.agentId = "a1"
            fakeScreen.agentName = d.name
            const c = makeCard()
            const p = pill(c)
            const label = findChild(p, "pillLabel")
            const full = d.name + " · ready"
            compare(label.text, full)
            compare(label.truncated, d.cut)
            verify(label.mapToItem(p, label.width, 0).x <= p.width, "the name stays inside the pill")
            compare(p.Accessible.name, full)
            const tip = p.tip
            compare(tip.text, d.cut ? full + "\nChange the agent under Call mode" : "Change the agent under Call mode")
        }

        function test_visibility_data() {
            return [
                { tag: "wide", mode: 0, shown: true },
                { tag: "medium", mode: 1, shown: true },
                { tag: "compact", mode: 2, shown: false },
                { tag: "tiny", mode: 3, shown: false }
            ]
        }
        function test_visibility(d) {
            fakeScreen.mode = d.mode
            const c = makeCard()
            compare(c.visible, d.shown)
            compare(c.animate, d.shown)
        }

        // Everything that ticks runs while the card is seen, and stops once it is not: a narrower
        // layout or a hidden page.
        function test_animationsOnlyWhileShown_data() {
            return [
                { tag: "compact layout", hide: () => { fakeScreen.mode = 2 }, show: () => { fakeScreen.mode = 0 } },
                { tag: "page hidden", hide: () => { host.visible = false }, show: () => { host.visible = true } }
            ]
        }
        function test_animationsOnlyWhileShown(d) {
            const c = makeCard()
            const t = tips(c)
            const p = pill(c)
            verify(c.sweep.running)
            verify(p.pulse.running)
            verify(t.blinking.running)
            tryVerify(() => t.n > 3)
            tryVerify(() => c.sweep.running && findChild(c, "art").phase > -0.4)
            d.hide()
            verify(!c.animate)
            verify(!c.sweep.running)
            verify(!p.pulse.running)
            verify(!t.typing.running && !t.blinking.running)
            const typed = t.n
            d.show()
            verify(c.sweep.running, "sweep")
            verify(p.pulse.running, "pulse")
            verify(t.typing.running, "typing")
            // Typing resumes at the same character of the same tip.
            compare(t.idx, 0)
            verify(t.n >= typed)
        }

        // The motion plays when the card shows and then rests on its final look: the sweep off
        // the card, the halo gone, the tip typed out whole without a caret. A card whose feature
        // is off for the account shows that look from the start and moves nothing.
        function test_motionRests_data() {
            return [
                { tag: "enabled", checked: true, enabled: true, plays: true },
                { tag: "before the check", checked: false, enabled: false, plays: true },
                { tag: "not enabled", checked: true, enabled: false, plays: false }
            ]
        }
        function test_motionRests(d) {
            availability.copilotChecked = d.checked
            availability.copilotEnabled = d.enabled
            const c = makeCard()
            const t = tips(c)
            const p = pill(c)
            const still = () => !c.sweep.running && !p.pulse.running && !t.typing.running && !t.blinking.running
            compare(!still(), d.plays)
            tryVerify(still, Waits.ceiling)
            compare(findChild(c, "art").phase, d.plays ? 1.4 : -0.4)
            compare(findChild(c, "halo").opacity, 0)
            compare(findChild(t, "tipText").text, t.tips[0] + " ")
        }

        // A tip typed out stays; the card shown again types the next one, and the fourth leads
        // to the first.
        function test_tipRotation() {
            const c = makeCard()
            const t = tips(c)
            t.idx = 3
            t.n = t.tipLength
            verify(!t.typing.running)
            fakeScreen.mode = 2
            fakeScreen.mode = 0
            compare(t.idx, 0)
            compare(t.n, 0)
            verify(t.typing.running)
            tryVerify(() => !t.typing.running)
            compare(t.idx, 0)
        }

        // The box keeps room for two lines, and grows for a third.
        function test_tipBoxHeight() {
            const c = makeCard()
            const t = tips(c)
            const twoLines = t.height
            t.n = 1
            compare(t.height, twoLines)
            c.width = 200
            t.n = t.tipLength
            tryVerify(() => t.height > twoLines)
        }
    }
}

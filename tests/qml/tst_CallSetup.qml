// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer

Item {
    id: host
    width: 420
    height: 1400

    // The part of the dialer screen the column reads and writes.
    Component {
        id: screenComponent
        Item {
            property int mode: 0
            property bool stacked: false
            property string tokenId: ""
            property string agentMode: "manual"
            property string agentId: ""
            property string agentName: "All Agents"
        }
    }
    Component {
        id: columnComponent
        CallSetupColumn { width: 400 }
    }

    TestCase {
        name: "CallSetup"
        when: windowShown

        property var screen: null

        function init() {
            dialer.tokens = [{ "id": "t1", "name": "+919876543210" }, { "id": "t2", "name": "08041234567" }]
            dialer.loadingTokens = false
            dialer.agents = [{ "id": "a1", "name": "Asha" }, { "id": "a2", "name": "Ravi" }]
            dialer.loadingAgents = false
            dialer.tokensUnread = 0
            dialer.agentsUnread = 0
            dialer.calls = []
            store._recentTokenIds = []
            store._lastTokenId = ""
            store.calls = []
            dialerPerms.masked = false
            availability.noiseCancellationEnabled = true
            availability.featuresFailed = false
            call.noiseCancellationAllowed = true
            call.noiseCancellation = false
            call.noiseCancellationActive = false
            call.state = "idle"
            call.calls = []
            analytics.series = []
            analytics.loading = false
            screen = createTemporaryObject(screenComponent, host)
        }

        function make(width) {
            const c = createTemporaryObject(columnComponent, host, { "screen": screen, "width": width || 400 })
            verify(c)
            waitForRendering(c)
            return c
        }
        function storeCalls(name) { return store.calls.filter(x => x.name === name).map(x => x.args[0]) }

        // The card the first-run tour spotlights, found by name.
        function test_fromNumberCard() {
            const c = make()
            const card = findChild(c, "fromNumberCard")
            verify(card)
            verify(findChild(card, "box"))
        }

        // A pick chooses the number and remembers it, without touching the recent list.
        function test_token_pick() {
            screen.tokenId = "t1"
            store._recentTokenIds = ["t2"]
            const c = make()
            compare(storeCalls("setLastTokenId"), [])
            mouseClick(findChild(c, "chip_t2"))
            compare(screen.tokenId, "t2")
            compare(storeCalls("setLastTokenId"), ["t2"])
            compare(storeCalls("noteTokenUsed"), [])
        }

        // A remembered number on the list stays; one that is gone gives way to the first.
        function test_token_sync_data() {
            return [
                { tag: "on the list", start: "t2", want: "t2", stored: [] },
                { tag: "gone", start: "t9", want: "t1", stored: ["t1"] },
                { tag: "none chosen", start: "", want: "t1", stored: ["t1"] },
            ]
        }
        function test_token_sync(data) {
            screen.tokenId = data.start
            make()
            compare(screen.tokenId, data.want)
            compare(storeCalls("setLastTokenId"), data.stored)
        }

        // The box shows the business's calling number whole, masked agent or not.
        function test_masked_names_data() {
            return [
                { tag: "masked", masked: true, want: "+91 98765 43210" },
                { tag: "unmasked", masked: false, want: "+91 98765 43210" },
            ]
        }
        function test_masked_names(data) {
            dialerPerms.masked = data.masked
            screen.tokenId = "t1"
            const c = make()
            compare(findChild(c, "boxText").text, data.want)
        }

        // A list that failed to load says why, as plain text with any number masked, and goes
        // once a load starts again.
        function test_loadFailure_data() {
            return [
                { tag: "numbers", name: "tokensError", prop: "tokensError", masked: false,
                  error: "<i>HTTP 502</i>", has: "<i>HTTP 502</i>" },
                { tag: "agents, masked", name: "agentsError", prop: "agentsError", masked: true,
                  error: "no agents for +919876543210", lacks: "9876543210" },
            ]
        }
        function test_loadFailure(data) {
            dialerPerms.masked = data.masked
            screen.agentMode = "agent"
            dialer[data.prop] = data.error
            const c = make()
            const t = findChild(c, data.name)
            verify(t.visible)
            compare(t.textFormat, Text.PlainText)
            if (data.has)
                verify(t.text.indexOf(data.has) >= 0, t.text)
            if (data.lacks)
                verify(t.text.indexOf(data.lacks) < 0, t.text)
            dialer[data.prop] = ""
            verify(!t.visible)
        }

        // Numbers and agents the backend gave without their id are left out, and said.
        function test_unread_data() {
            return [
                { tag: "one number", name: "tokensUnread", count: 1,
                  text: "1 calling number could not be read and is not listed." },
                { tag: "agents", name: "agentsUnread", count: 3,
                  text: "3 AI agents could not be read and are not listed." },
            ]
        }
        function test_unread(data) {
            screen.agentMode = "agent"
            const c = make()
            const t = findChild(c, data.name)
            verify(t)
            verify(!t.visible)
            dialer[data.name] = data.count
            verify(t.visible)
            compare(t.text, data.text)
            compare(t.Accessible.name, data.text)
        }

        function test_mode_switch_data() {
            return [
                { tag: "agent to manual", mode: "agent", id: "a1", name: "Asha", click: "segManual",
                  wantMode: "manual", wantId: "", wantName: "All Agents", picker: false, hint: false },
                { tag: "manual to agent", mode: "manual", id: "", name: "All Agents", click: "segAgent",
                  wantMode: "agent", wantId: "", wantName: "All Agents", picker: true, hint: true },
                { tag: "agent again keeps the agent", mode: "agent", id: "a1", name: "Asha", click: "segAgent",
                  wantMode: "agent", wantId: "a1", wantName: "Asha", picker: true, hint: false },
            ]
        }
        function test_mode_switch(data) {
            screen.agentMode = data.mode
            screen.agentId = data.id
            screen.agentName = data.name
            const c = make()
            mouseClick(findChild(c, data.click))
            compare(screen.agentMode, data.wantMode)
            compare(screen.agentId, data.wantId)
            compare(screen.agentName, data.wantName)
            compare(c.agentPicker.visible, data.picker)
            compare(findChild(c, "agentHint").visible, data.hint)
        }

        // A pick in the list sets id then name; "All Agents" keeps the mode and shows the hint.
        function test_agent_pick_data() {
            return [
                { tag: "an agent", id: "a2", name: "Ravi", hint: false },
                { tag: "all agents", id: "", name: "All Agents", hint: true },
            ]
        }
        function test_agent_pick(data) {
            screen.agentMode = "agent"
            screen.agentId = "a1"
            screen.agentName = "Asha"
            const c = make()
            c.agentPicker.agentSelected(data.id, data.name)
            compare(screen.agentMode, "agent")
            compare(screen.agentId, data.id)
            compare(screen.agentName, data.name)
            compare(c.agentPicker.agentName, data.name)
            compare(findChild(c, "agentHint").visible, data.hint)
            compare(dialer.calls.filter(x => x.name === "noteAgentUsed").length, 0)
        }

        // The card's look follows the account's switch; the toggle acts only while allowed.
        function test_noise_data() {
            return [
                { tag: "allowed", enabled: true, chip: false, clicks: [true],
                  text: "Strips background voices, fans and keyboard noise from your microphone before it leaves this machine. Leave it off on a quiet line." },
                { tag: "locked", enabled: false, chip: true, clicks: [], chipText: "Not enabled",
                  text: "Not enabled for your account — contact your admin. Echo cancellation and standard noise suppression stay on for every call regardless." },
                // Switches that could not be read are not an account without the feature.
                { tag: "locked, not read", enabled: false, unread: true, chip: true, clicks: [], chipText: "Not read",
                  text: "Your account's features could not be read, so this stays off until they are. Echo cancellation and standard noise suppression stay on for every call regardless." },
            ]
        }
        function test_noise(data) {
            availability.featuresFailed = !!data.unread
            availability.noiseCancellationEnabled = data.enabled
            call.noiseCancellationAllowed = data.enabled
            const c = make()
            compare(findChild(c, "lockedChip").visible, data.chip)
            if (data.chip)
                compare(findChild(c, "lockedChip").children[0].text, data.chipText)
            compare(findChild(c, "ncDescription").text, data.text)
            compare(Qt.colorEqual(findChild(c, "ncTile").color, Theme.brandSoft), data.enabled)
            mouseClick(findChild(c, "ncToggle"))
            compare(call.calls.filter(x => x.name === "setNoiseCancellation").map(x => x.args[0]), data.clicks)
        }

        // A later switch of the account's flag turns the card in place.
        function test_noise_turns_in_place() {
            availability.noiseCancellationEnabled = false
            const c = make()
            verify(findChild(c, "lockedChip").visible)
            availability.noiseCancellationEnabled = true
            verify(!findChild(c, "lockedChip").visible)
        }

        // Narrow columns put the toggle under the title; wide ones beside it.
        function test_noise_header_fit_data() {
            return [
                { tag: "locked, wide", enabled: false, width: 480, oneLine: true },
                { tag: "locked, narrow", enabled: false, width: 300, oneLine: false },
                { tag: "allowed, no chip", enabled: true, width: 400, oneLine: true },
                { tag: "allowed, narrow", enabled: true, width: 240, oneLine: false },
            ]
        }
        function test_noise_header_fit(data) {
            availability.noiseCancellationEnabled = data.enabled
            const c = make(data.width)
            compare(c.oneLine, data.oneLine)
            const toggle = findChild(c, "ncToggle")
            const card = findChild(c, "noiseCard")
            const p = toggle.mapToItem(card, 0, 0)
            verify(p.x + toggle.width <= card.width)
            compare(p.y > 30, !data.oneLine)
        }

        // The statistics only in the wide layout; spacing by layout.
        function test_modes_data() {
            return [
                { tag: "wide", mode: 0, stacked: false, stats: true, spacing: 14 },
                { tag: "medium", mode: 1, stacked: false, stats: false, spacing: 14 },
                { tag: "compact", mode: 2, stacked: true, stats: false, spacing: 12 },
                { tag: "tiny", mode: 3, stacked: true, stats: false, spacing: 12 },
            ]
        }
        function test_modes(data) {
            screen.mode = data.mode
            screen.stacked = data.stacked
            const c = make()
            compare(c.statsCard.visible, data.stats)
            compare(c.spacing, data.spacing)
        }
    }
}

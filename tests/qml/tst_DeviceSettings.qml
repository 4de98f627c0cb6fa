// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls
import QtTest
import OrvixDialer
import "support/Waits.js" as Waits

// The settings sheet with its cards, against the fakes: layout, device fields, switches, the
// stepper, presence and the inbound numbers card.
TestCase {
    id: testCase
    name: "DeviceSettings"
    width: 900
    height: 1600
    visible: true
    when: windowShown

    // Stands in for the window overlay: the sheet sizes itself against its parent.
    Component {
        id: hostComponent
        Item {}
    }
    Component {
        id: sheetComponent
        DeviceSettings {}
    }
    Component {
        id: rowComponent
        DeviceRow { width: 300 }
    }

    readonly property var mics: [
        { id: "a1", name: "Headset", isDefault: false, selected: false },
        { id: "b2", name: "Built-in", isDefault: true, selected: true },
        { id: "c3", name: "USB mic", isDefault: false, selected: false }
    ]

    function init() {
        availability.mode = "away"
        availability.isAvailable = true
        availability.showToggle = true
        availability.updating = false
        availability.calls = []
        audioDevices.inputs = mics
        audioDevices.outputs = []
        audioDevices.inputId = ""
        audioDevices.outputId = ""
        audioDevices.calls = []
        dtmf.enabled = true
        call.state = "idle"
        call.autoMicLevel = true
        call.wrapupSeconds = 20
        app.calls = []
        dialer.inboundNumbers = []
        dialer.loadingInbound = false
        dialer.inboundUnread = 0
        dialer.calls = []
        dialerPerms.masked = false
    }

    function makeSheet(w, h) {
        const host = createTemporaryObject(hostComponent, testCase, { width: w || 900, height: h || 1600 })
        const sheet = createTemporaryObject(sheetComponent, testCase, { parent: host })
        verify(sheet)
        sheet.open()
        tryCompare(sheet, "opened", true)
        return sheet
    }
    function callsNamed(service, name) { return service.calls.filter(c => c.name === name) }
    function numbers(n, hasAgent) {
        const out = []
        for (let i = 0; i < n; ++i)
            out.push({ id: "n" + i, number: "+1415555010" + i, enabled: i % 2 === 0, hasAgent: !!hasAgent })
        return out
    }

    // Two columns from a 780 px window; below, one column of cards in the columns' order.
    function test_layout_data() {
        return [
            { tag: "breakpoint", w: 780, wide: true, width: 720 },
            { tag: "one below", w: 779, wide: false, width: 380 },
            { tag: "smallest window", w: 360, wide: false, width: 344 }
        ]
    }
    function test_layout(d) {
        const sheet = makeSheet(d.w)
        compare(sheet.wide, d.wide)
        compare(sheet.width, d.width)
        compare(sheet.grid.columns, d.wide ? 2 : 1)
        const left = findChild(sheet.grid, "leftColumn")
        const right = findChild(sheet.grid, "rightColumn")
        if (d.wide) {
            compare(right.y, left.y)
            compare(left.width, right.width)
            verify(right.x >= left.x + left.width + 14)
        } else {
            compare(right.x, left.x)
            compare(right.y, left.y + left.height + 14)
        }
        // Full width in both layouts, below the taller column.
        compare(sheet.inboundCard.width, sheet.grid.width)
        verify(sheet.inboundCard.y >= Math.max(left.y + left.height, right.y + right.height) + 14)
        // Cards keep their natural height: the shorter column's last card is not stretched.
        compare(sheet.dataCard.height, sheet.dataCard.implicitHeight)
        compare(sheet.audioCard.height, sheet.audioCard.implicitHeight)
    }

    // Capped to the window: a short window scrolls the body, a tall one does not.
    function test_heightCap_data() {
        return [
            { tag: "short window scrolls", h: 400, scrolls: true },
            { tag: "content fits", h: 1600, scrolls: false }
        ]
    }
    function test_heightCap(d) {
        const sheet = makeSheet(900, d.h)
        if (d.scrolls)
            compare(sheet.height, d.h - 16)
        else
            compare(sheet.height, sheet.implicitHeight)
        compare(sheet.body.interactive, d.scrolls)
        compare(sheet.body.ScrollBar.vertical.policy, d.scrolls ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff)
    }

    function test_hiddenAvailabilityTakesNoRoom() {
        const sheet = makeSheet(900)
        const top = sheet.availabilityCard.y
        availability.showToggle = false
        tryCompare(sheet.audioCard, "y", top)
    }

    // The field shows the saved device, else the default, else the first; a replaced list keeps
    // the saved device chosen at its new place.
    function test_deviceRowSync_data() {
        return [
            { tag: "default", list: mics, id: "", index: 1, text: "Built-in" },
            { tag: "saved", list: mics, id: "c3", index: 2, text: "USB mic" },
            { tag: "saved but gone", list: mics, id: "zz", index: 0, text: "Headset" },
            { tag: "none", list: [], id: "", index: -1, text: "No devices found" }
        ]
    }
    function test_deviceRowSync(d) {
        const row = createTemporaryObject(rowComponent, testCase, { devices: d.list, selectedId: d.id })
        tryCompare(row.combo, "currentIndex", d.index)
        compare(row.combo.displayText, d.text)
    }

    function test_deviceRowFollowsAReplacedList() {
        const row = createTemporaryObject(rowComponent, testCase, { devices: mics, selectedId: "c3" })
        tryCompare(row.combo, "currentIndex", 2)
        // Plugged in at the front: the saved device moves to index 3.
        row.devices = [{ id: "d4", name: "Dock", isDefault: false, selected: false }].concat(mics)
        tryCompare(row.combo, "currentIndex", 3)
        // The saved id and the list in one notice, the list landing first.
        row.devices = mics.slice()
        row.selectedId = "a1"
        tryCompare(row.combo, "currentIndex", 0)
        compare(row.combo.displayText, "Headset")
    }

    // A click on a drop-down row reports that row's id; the saved id moves and the check follows.
    function test_pickADevice() {
        const sheet = makeSheet(900)
        const row = sheet.audioCard.microphone
        tryCompare(row.combo, "currentIndex", 1)
        mouseClick(row.combo)
        tryCompare(row.combo.popup, "opened", true)
        const list = row.combo.popup.contentItem
        tryVerify(() => list.itemAtIndex(2) !== null)
        mouseClick(list.itemAtIndex(2))
        compare(callsNamed(audioDevices, "setInputId").map(c => c.args[0]), ["c3"])
        compare(audioDevices.inputId, "c3")
        compare(row.combo.displayText, "USB mic")
        tryCompare(row.combo.popup, "visible", false)
    }

    function test_noDevicesPicksNothing() {
        const sheet = makeSheet(900)
        const row = sheet.audioCard.speaker
        compare(row.combo.currentIndex, -1)
        compare(row.combo.displayText, "No devices found")
        mouseClick(row.combo)
        compare(callsNamed(audioDevices, "setOutputId").length, 0)
    }

    function test_audioNote_data() {
        return [
            { tag: "idle", state: "idle", text: "Applies on your next call." },
            { tag: "in a call", state: "in-progress", text: "Switches the call you're on right away." },
            { tag: "wrap-up", state: "completed", text: "Takes effect on your next call." }
        ]
    }
    function test_audioNote(d) {
        const sheet = makeSheet(900)
        call.state = d.state
        compare(findChild(sheet.audioCard, "audioNote").text, d.text)
    }

    // Both switches write at once, off then on, and follow a change made elsewhere.
    function test_switches_data() {
        return [
            { tag: "keypad tones", card: "keypadCard", service: "dtmf", prop: "enabled" },
            { tag: "auto mic level", card: "autoMicCard", service: "call", prop: "autoMicLevel" }
        ]
    }
    function test_switches(d) {
        const sheet = makeSheet(900)
        const service = d.service === "dtmf" ? dtmf : call
        const sw = sheet[d.card].control
        compare(sw.checked, true)
        mouseClick(sw)
        compare(service[d.prop], false)
        compare(sw.checked, false)
        mouseClick(sw)
        compare(service[d.prop], true)
        service[d.prop] = false
        compare(sw.checked, false)
        service[d.prop] = true
        compare(sw.checked, true)
    }

    function test_logsFolder() {
        const sheet = makeSheet(900)
        compare(sheet.logsCard.button.hint, "/tmp/orvix-logs")
        mouseClick(sheet.logsCard.button)
        compare(callsNamed(app, "openLogsFolder").length, 1)
    }

    // Every click writes the clamped value at once; the note follows the value, and both buttons
    // say the value a screen reader would otherwise never hear.
    function test_stepper_data() {
        return [
            { tag: "off stays off", from: 0, dir: -1, to: 0, note: "Off — data saves immediately when the call ends." },
            { tag: "up from off", from: 0, dir: 1, to: 5, note: "Default is 20s." },
            { tag: "down to off", from: 5, dir: -1, to: 0, note: "Off — data saves immediately when the call ends." },
            { tag: "odd value", from: 7, dir: -1, to: 2, note: "Default is 20s." },
            { tag: "max stays max", from: 600, dir: 1, to: 600, note: "Default is 20s." },
            { tag: "near max", from: 598, dir: 1, to: 600, note: "Default is 20s." }
        ]
    }
    function test_stepper(d) {
        const sheet = makeSheet(900)
        call.wrapupSeconds = d.from
        mouseClick(d.dir < 0 ? sheet.dataCard.decrease : sheet.dataCard.increase)
        compare(call.wrapupSeconds, d.to)
        compare(findChild(sheet.dataCard, "wrapupValue").text, d.to + "s")
        compare(findChild(sheet.dataCard, "wrapupNote").text, d.note)
        for (const button of [sheet.dataCard.decrease, sheet.dataCard.increase])
            compare(button.Accessible.description, "Data collection after call: " + d.to + "s")
    }

    function test_availability_data() {
        return [
            { tag: "available", avail: true, text: "You can receive and make calls" },
            { tag: "offline", avail: false, text: "You're offline" }
        ]
    }
    function test_availability(d) {
        const sheet = makeSheet(900)
        availability.isAvailable = d.avail
        const toggle = sheet.availabilityCard.toggle
        compare(toggle.mode, "away")
        compare(toggle.parent.children[0].text, d.text)
    }

    function test_pickPresence() {
        const sheet = makeSheet(900)
        const toggle = sheet.availabilityCard.toggle
        toggle.pick("dnd")
        compare(callsNamed(availability, "setMode").map(c => c.args[0]), ["dnd"])
        compare(toggle.mode, "dnd")
        compare(toggle.parent.children[0].text, "You're offline")
        // The wider pill stays inside its card.
        const card = sheet.availabilityCard
        tryVerify(() => toggle.mapToItem(card, toggle.width, 0).x <= card.width - 14,
            1000, "pill ends at " + toggle.mapToItem(card, toggle.width, 0).x + " of " + card.width)
    }

    // Every expansion loads; collapsing loads nothing; closing collapses without a load.
    function test_inboundExpandLoadsAndCloseCollapses() {
        const sheet = makeSheet(900)
        const card = sheet.inboundCard
        compare(card.view, "collapsed")
        mouseClick(card.header)
        compare(sheet.inboundExpanded, true)
        compare(callsNamed(dialer, "loadInboundNumbers").length, 1)
        mouseClick(card.header)
        compare(sheet.inboundExpanded, false)
        compare(callsNamed(dialer, "loadInboundNumbers").length, 1)
        mouseClick(card.header)
        compare(callsNamed(dialer, "loadInboundNumbers").length, 2)
        sheet.close()
        tryCompare(sheet, "visible", false)
        compare(sheet.inboundExpanded, false)
        sheet.open()
        tryCompare(sheet, "opened", true)
        compare(card.view, "collapsed")
        compare(callsNamed(dialer, "loadInboundNumbers").length, 2)
    }

    // The states under the header, as a load runs and answers.
    function test_inboundStates_data() {
        return [
            { tag: "loading", loading: true, list: [], error: "", view: "loading" },
            { tag: "empty account", loading: false, list: [], error: "", view: "empty" },
            { tag: "failed", loading: false, list: [], error: "network down", view: "failed" },
            { tag: "list", loading: false, list: numbers(2), error: "", view: "list" },
            // Numbers without their id are left out, and said, beside the list or alone.
            { tag: "list beside unread", loading: false, list: numbers(2), error: "", unread: 2, view: "list",
              said: "2 numbers could not be read and are not listed." },
            { tag: "none of the account's, one unread", loading: false, list: [], error: "", unread: 1, view: "empty",
              said: "1 number could not be read and is not listed." }
        ]
    }
    function test_inboundStates(d) {
        const sheet = makeSheet(900)
        const card = sheet.inboundCard
        mouseClick(card.header)
        dialer.loadingInbound = true
        dialer.inboundNumbers = d.list
        dialer.inboundError = d.error
        dialer.inboundUnread = d.unread || 0
        dialer.loadingInbound = d.loading
        compare(card.view, d.view)
        const unread = findChild(card, "inboundUnread")
        compare(unread.visible, !!d.said)
        if (d.said)
            compare(unread.text, d.said)
        compare(findChild(card, "inboundEmpty").visible, d.view === "empty")
        compare(findChild(card, "inboundFailed").visible, d.view === "failed")
        compare(card.list.visible, d.view === "list")
    }

    function test_inboundRetry() {
        const sheet = makeSheet(900)
        const card = sheet.inboundCard
        mouseClick(card.header)
        dialer.loadingInbound = true
        dialer.inboundError = "network down"
        dialer.loadingInbound = false
        tryCompare(card, "view", "failed")
        mouseClick(findChild(card, "inboundRetry"))
        compare(callsNamed(dialer, "loadInboundNumbers").length, 2)
        // The retry answers with rows.
        dialer.loadingInbound = true
        compare(card.view, "loading")
        dialer.inboundNumbers = numbers(1)
        dialer.loadingInbound = false
        tryCompare(card, "view", "list")
    }

    // Up to three rows fit; from four the list scrolls and the rows leave the scrollbar gutter.
    function test_inboundListHeight_data() {
        return [
            { tag: "three", n: 3, height: 126, gutter: false },
            { tag: "four", n: 4, height: 168, gutter: true }
        ]
    }
    function test_inboundListHeight(d) {
        const sheet = makeSheet(900)
        const card = sheet.inboundCard
        mouseClick(card.header)
        dialer.inboundNumbers = numbers(d.n)
        tryCompare(card.list, "height", d.height)
        const row = card.list.itemAtIndex(0)
        compare(row.width, card.list.width - (d.gutter ? 14 : 0))
        compare(card.list.ScrollBar.vertical.policy, d.gutter ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff)
    }

    // A switch or unassign the server did not confirm says so on the number's row.
    function test_inboundRefusalOnTheRow() {
        const sheet = makeSheet(900)
        const card = sheet.inboundCard
        mouseClick(card.header)
        dialer.inboundNumbers = [
            { id: "n0", number: "+14155550100", enabled: false, hasAgent: false,
              error: "Couldn't switch incoming calls on — the server did not accept it." },
            { id: "n1", number: "+14155550101", enabled: true, hasAgent: false }
        ]
        tryVerify(() => card.list.itemAtIndex(1) !== null)
        const said = findChild(card.list.itemAtIndex(0), "inboundRefusal")
        verify(said.visible)
        compare(said.text, "Couldn't switch incoming calls on — the server did not accept it.")
        compare(said.Accessible.role, Accessible.AlertMessage)
        // The row makes room for what it says.
        const row = card.list.itemAtIndex(0)
        verify(said.mapToItem(row, 0, said.height).y <= row.height, "the refusal runs past its row")
        verify(!findChild(card.list.itemAtIndex(1), "inboundRefusal").visible)
        compare(card.list.itemAtIndex(1).height, 38)
    }

    // The refusal comes under the row's controls: the switch or Unassign the agent used stays put.
    function test_aRefusalMovesNoControl_data() {
        return [
            { tag: "the switch", hasAgent: false, control: "routingSwitch" },
            { tag: "Unassign", hasAgent: true, control: "unassign" }
        ]
    }
    function test_aRefusalMovesNoControl(d) {
        const sheet = makeSheet(900)
        const card = sheet.inboundCard
        mouseClick(card.header)
        const row = { id: "n0", number: "+14155550100", enabled: false, hasAgent: d.hasAgent }
        dialer.inboundNumbers = [row]
        tryVerify(() => card.list.itemAtIndex(0) !== null)
        const control = findChild(card.list.itemAtIndex(0), d.control)
        verify(control.visible)
        waitForRendering(card)
        const before = control.mapToItem(card, 0, 0)
        dialer.inboundNumbers = [Object.assign({}, row, { error: "Couldn't take the AI agent off this number — the server did not accept it." })]
        const said = findChild(card.list.itemAtIndex(0), "inboundRefusal")
        tryVerify(() => said.visible)
        waitForRendering(card)
        const after = findChild(card.list.itemAtIndex(0), d.control).mapToItem(card, 0, 0)
        compare([after.x, after.y], [before.x, before.y])
    }

    function test_inboundRowActions_data() {
        return [
            { tag: "off number switches on", hasAgent: false, enabled: false, setArgs: ["n0", true] },
            { tag: "on number switches off", hasAgent: false, enabled: true, setArgs: ["n0", false] },
            { tag: "AI agent blocks the switch", hasAgent: true, enabled: false, setArgs: null }
        ]
    }
    function test_inboundRowActions(d) {
        const sheet = makeSheet(900)
        const card = sheet.inboundCard
        mouseClick(card.header)
        dialer.inboundNumbers = [{ id: "n0", number: "+14155550100", enabled: d.enabled, hasAgent: d.hasAgent }]
        tryCompare(card.list, "height", 38)
        const row = card.list.itemAtIndex(0)
        compare(row.unassignButton.visible, d.hasAgent)
        compare(row.track.opacity, d.hasAgent ? 0.4 : 1)
        mouseClick(row.track)
        const sets = callsNamed(dialer, "setInbound")
        if (d.setArgs) {
            compare(sets.length, 1)
            compare(sets[0].args, d.setArgs)
            // The fake flips the entry at once, as the service does: the knob follows.
            tryCompare(findChild(card.list.itemAtIndex(0), "knob"), "x", d.enabled ? 3 : 21)
        } else {
            compare(sets.length, 0)
            mouseClick(row.unassignButton)
            compare(callsNamed(dialer, "unassignInbound").map(c => c.args[0]), ["n0"])
        }
    }

    // Inbound numbers are the business's own: written as every page writes a number, and shown
    // whole, masked agent or not.
    function test_inboundMasked_data() {
        return [
            { tag: "masked", masked: true, number: "+14155550100", shown: "+14155550100" },
            { tag: "unmasked", masked: false, number: "+14155550100", shown: "+14155550100" },
            { tag: "home line, masked", masked: true, number: "+912261204455", shown: "+91 22612 04455" },
            { tag: "home line, unmasked", masked: false, number: "2261204455", shown: "+91 22612 04455" }
        ]
    }
    function test_inboundMasked(d) {
        dialerPerms.masked = d.masked
        const sheet = makeSheet(900)
        mouseClick(sheet.inboundCard.header)
        dialer.inboundNumbers = [{ id: "n0", number: d.number, enabled: true, hasAgent: true }]
        tryVerify(() => sheet.inboundCard.list.itemAtIndex(0) !== null)
        const row = sheet.inboundCard.list.itemAtIndex(0)
        compare(row.shownNumber, d.shown)
        verify(row.track.Accessible.name.indexOf(d.shown) >= 0)
        verify(row.unassignButton.Accessible.name.indexOf(d.shown) >= 0)
        // A permission arriving while the row shows changes nothing.
        dialerPerms.masked = !d.masked
        compare(row.shownNumber, d.shown)
    }
    // The ring a control shows while the keyboard is on it: the kit's ring, or the action
    // button's own.
    function ringShown(item) {
        for (let i = 0; i < item.children.length; ++i) {
            const c = item.children[i]
            if (c.innerRadius !== undefined && c.shown !== undefined && c.visible)
                return true
            if (c.objectName === "focusRing" && c.opacity > 0)
                return true
            if (c.children.length && c.objectName === "" && ringShown(c))
                return true
        }
        return false
    }
    function inSheet(sheet, item) {
        for (let p = item; p; p = p.parent)
            if (p === sheet.contentItem)
                return true
        return false
    }

    // Every Tab stop of the sheet shows a ring, the inbound card's header and its rows'
    // controls among them, and takes Return or Space as a click; a switch an AI agent holds is
    // passed by.
    function test_keyboardStops_data() {
        return [
            { tag: "close by Return", stop: "closeSettings", key: Qt.Key_Return, closes: true },
            { tag: "microphone field", stop: "microphone" },
            { tag: "keypad tones by Space", stop: "keypadSwitch", key: Qt.Key_Space, dtmf: false },
            { tag: "open folder", stop: "logsButton" },
            { tag: "shorter by Return", stop: "decrease", key: Qt.Key_Return, wrapup: 15 },
            { tag: "longer by Space", stop: "increase", key: Qt.Key_Space, wrapup: 25 },
            { tag: "inbound header by Return", stop: "inboundHeader", key: Qt.Key_Return, collapses: true },
            { tag: "routing switch by Space", stop: "routingSwitch_n0", key: Qt.Key_Space, set: ["n0", true] },
            { tag: "routing switch by Return", stop: "routingSwitch_n0", key: Qt.Key_Return, set: ["n0", true] },
            { tag: "unassign by Return", stop: "unassign_n1", key: Qt.Key_Return, unassign: ["n1"] },
            { tag: "unassign by Space", stop: "unassign_n1", key: Qt.Key_Space, unassign: ["n1"] },
            { tag: "unassign below the fold", stop: "unassign_n6", key: Qt.Key_Return, unassign: ["n6"] }
        ]
    }
    function test_keyboardStops(d) {
        const sheet = makeSheet(900)
        sheet.inboundExpanded = true
        // More numbers than the list shows at once; the last one is held by an AI agent.
        dialer.inboundNumbers = [{ id: "n0", number: "+14155550100", enabled: false, hasAgent: false },
                                 { id: "n1", number: "+14155550101", enabled: true, hasAgent: true }]
            .concat(d.stop === "unassign_n6" ? numbers(6).slice(2).concat([
                { id: "n6", number: "+14155550106", enabled: true, hasAgent: true }]) : [])
        const list = sheet.inboundCard.list
        tryVerify(() => list.itemAtIndex(1) !== null)
        const rows = [list.itemAtIndex(0), list.itemAtIndex(1)]
        const last = () => list.itemAtIndex(6)
        const targets = {
            "closeSettings": findChild(sheet.contentItem, "closeSettings"),
            "microphone": sheet.audioCard.microphone.combo,
            "keypadSwitch": sheet.keypadCard.control,
            "logsButton": sheet.logsCard.button,
            "decrease": sheet.dataCard.decrease,
            "increase": sheet.dataCard.increase,
            "inboundHeader": sheet.inboundCard.header,
            "routingSwitch_n0": rows[0].track,
            "unassign_n1": rows[1].unassignButton
        }
        // The row below the fold may not be built before the keyboard gets near it.
        const targetOf = () => d.stop !== "unassign_n6" ? targets[d.stop]
                                                          : last() ? last().unassignButton : null
        if (d.stop === "unassign_n6")
            verify(list.contentHeight > list.height, "the last number lies below the fold")
        // The row of the list the keyboard is in, or -1.
        const rowOf = (f) => {
            for (let j = 0; j < list.count; ++j) {
                const row = list.itemAtIndex(j)
                for (let p = f; row && p; p = p.parent)
                    if (p === row)
                        return j
            }
            return -1
        }
        for (let i = 0; i < 40 && !(targetOf() && targetOf().activeFocus); ++i) {
            keyClick(Qt.Key_Tab)
            const f = sheet.contentItem.Window.activeFocusItem
            verify(f && inSheet(sheet, f), "Tab left the sheet: " + f)
            verify(f !== rows[1].track, "Tab stopped on a switch an AI agent holds")
            // The list builds the next row as it scrolls this one into view; Tab goes on to it
            // only once it is there, as it would for an agent, who cannot type that fast.
            const r = rowOf(f)
            if (r >= 0 && r + 1 < list.count)
                tryVerify(() => list.itemAtIndex(r + 1) !== null, Waits.ceiling,
                          "row " + (r + 1) + " is never built")
        }
        const target = targetOf()
        verify(target && target.activeFocus, "Tab never reached " + d.stop)
        // A row's control is scrolled into the list's view.
        if (d.stop.indexOf("_n") > 0) {
            const inView = () => {
                const y = target.mapToItem(list, 0, 0).y
                return y >= 0 && y + target.height <= list.height
            }
            tryVerify(inView, Waits.ceiling, "outside the list's view at " + target.mapToItem(list, 0, 0).y)
        }
        tryVerify(() => ringShown(target), Waits.ceiling, d.stop + " shows no ring")
        compare(target.Accessible.name !== "", true)
        if (!d.key)
            return
        keyClick(d.key)
        if (d.closes)
            tryCompare(sheet, "visible", false)
        if (d.dtmf !== undefined)
            compare(dtmf.enabled, d.dtmf)
        if (d.wrapup !== undefined)
            compare(call.wrapupSeconds, d.wrapup)
        if (d.collapses)
            compare(sheet.inboundExpanded, false)
        if (d.set)
            compare(callsNamed(dialer, "setInbound").map(c => c.args), [d.set])
        if (d.unassign)
            compare(callsNamed(dialer, "unassignInbound").map(c => c.args), [d.unassign])
    }

    // In a short window the body scrolls to the control the keyboard is on.
    function test_keyboardScrollsTheBody() {
        const sheet = makeSheet(900, 420)
        verify(sheet.body.overflow)
        compare(sheet.body.contentY, 0)
        const header = sheet.inboundCard.header
        for (let i = 0; i < 30 && !header.activeFocus; ++i)
            keyClick(Qt.Key_Tab)
        verify(header.activeFocus)
        tryVerify(() => {
            const y = header.mapToItem(sheet.body, 0, 0).y
            return y >= 0 && y + header.height <= sheet.body.height
        }, Waits.ceiling, "the inbound header is scrolled into the sheet's view")
    }
}

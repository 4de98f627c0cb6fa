// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer
import "support/Waits.js" as Waits

// The call bar and the simple layout's call bar against the call fake: which controls are live
// in each call state, what a click asks of the call controller, how mute, hold and a merge in
// flight look, and the hint pills.
Item {
    id: host
    width: 1280
    height: 400

    // Stands in for the in-call screen: the flags and functions the bars read.
    Item {
        id: screen

        readonly property bool live: call.state === "in-progress"
        readonly property bool calling: call.state === "connecting" || call.state === "ringing" || live
        property Item mergeDialog: Item {
            property int opens: 0
            function open() { opens += 1 }
        }
        function fmt(sec) {
            const p = (n) => (n < 10 ? "0" : "") + n
            return p(Math.floor(sec / 60)) + ":" + p(sec % 60)
        }
        function statusText() { return "status of " + call.state }
        function callTitle() { return call.prospectName !== "" ? call.prospectName : dialerPerms.maskPhone(call.number) }
        function callSubtitle() { return call.prospectName !== "" ? dialerPerms.maskPhone(call.number) : "" }
    }

    Component {
        id: barComponent
        CallBar { view: screen; width: 600 }
    }
    Component {
        id: simpleComponent
        SimpleCallBar { view: screen; width: 1240 }
    }

    function find(item, name) {
        if (!item)
            return null
        if (item.objectName === name)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const hit = find(item.children[i], name)
            if (hit)
                return hit
        }
        return null
    }

    function resetCall(state) {
        call.state = state
        call.muted = false
        call.othersHeld = false
        call.holdPending = false
        call.merging = false
        call.micTooQuiet = false
        call.durationSec = 75
        call.mediaPath = ""
        call.prospectName = ""
        call.number = "9876543210"
        call.nudge.kind = ""
        call.nudge.text = ""
        call.nudge.log = []
        call.calls = []
        dialerPerms.masked = false
        screen.mergeDialog.opens = 0
    }

    // Layouts and flows place their items at the next polish; clicks and sizes need them placed.
    function polishPending(item, isScheduled) {
        if (isScheduled(item))
            return true
        for (let i = 0; i < item.children.length; ++i) {
            if (polishPending(item.children[i], isScheduled))
                return true
        }
        return false
    }

    function called() {
        return call.calls.map((c) => c.name)
    }

    TestCase {
        name: "CallBar"
        when: windowShown

        function make(state) {
            host.resetCall(state)
            const bar = createTemporaryObject(barComponent, host)
            verify(bar)
            return bar
        }

        function settle(bar) {
            tryVerify(() => !host.polishPending(bar, isPolishScheduled), Waits.ceiling, "the bar was never laid out")
        }

        // Which controls take a click in each state; the in-progress row proves the clicks land.
        function test_controlsPerState_data() {
            return [
                { tag: "connecting", state: "connecting", rows: true, live: false },
                { tag: "ringing", state: "ringing", rows: true, live: false },
                { tag: "in progress", state: "in-progress", rows: true, live: true },
                { tag: "error", state: "error", rows: true, live: false },
                { tag: "completed", state: "completed", rows: false, live: false },
            ]
        }
        function test_controlsPerState(d) {
            const bar = make(d.state)
            compare(find(bar, "statusRow").visible, d.rows)
            compare(find(bar, "controlsRow").visible, d.rows)
            compare(find(bar, "noiseToggle").visible, d.rows)
            if (!d.rows) {
                compare(bar.implicitHeight, 0)
                return
            }
            for (const name of ["muteBtn", "holdBtn", "mergeBtn"]) {
                const b = find(bar, name)
                compare(b.enabled, d.live, name)
                compare(b.opacity, d.live ? 1 : 0.4, name)
                mouseClick(b)
            }
            const end = find(bar, "endBtn")
            verify(end.enabled)
            mouseClick(end)
            compare(called(), d.live ? ["toggleMute", "toggleHold", "hangup"] : ["hangup"])
            compare(screen.mergeDialog.opens, d.live ? 1 : 0)
        }

        // Mute, hold and a merge in flight: glyph, caption, colours and what stays clickable.
        function test_looks_data() {
            return [
                { tag: "plain", muted: false, held: false, pending: false, merging: false,
                  mute: ["mic-fill", "Mute"], hold: ["phone", "Hold"], merge: "Add call",
                  holdOn: true, mergeOn: true, holdAmber: false },
                { tag: "muted", muted: true, held: false, pending: false, merging: false,
                  mute: ["mic-off-fill", "Unmute"], hold: ["phone", "Hold"], merge: "Add call",
                  holdOn: true, mergeOn: true, holdAmber: false },
                { tag: "held", muted: false, held: true, pending: false, merging: false,
                  mute: ["mic-fill", "Mute"], hold: ["phone-off", "Resume"], merge: "Add call",
                  holdOn: true, mergeOn: true, holdAmber: true },
                { tag: "hold pending", muted: false, held: false, pending: true, merging: false,
                  mute: ["mic-fill", "Mute"], hold: ["phone", "Holding…"], merge: "Add call",
                  holdOn: false, mergeOn: true, holdAmber: true },
                { tag: "resume pending", muted: false, held: true, pending: true, merging: false,
                  mute: ["mic-fill", "Mute"], hold: ["phone-off", "Holding…"], merge: "Add call",
                  holdOn: false, mergeOn: true, holdAmber: true },
                { tag: "merging", muted: false, held: false, pending: false, merging: true,
                  mute: ["mic-fill", "Mute"], hold: ["phone", "Hold"], merge: "Adding…",
                  holdOn: true, mergeOn: false, holdAmber: false },
            ]
        }
        function test_looks(d) {
            const bar = make("in-progress")
            call.muted = d.muted
            call.othersHeld = d.held
            call.holdPending = d.pending
            call.merging = d.merging
            const mute = find(bar, "mute")
            const hold = find(bar, "hold")
            const merge = find(bar, "merge")
            compare(mute.glyph.name, d.mute[0])
            compare(mute.caption, d.mute[1])
            compare(find(bar, "muteBtn").Accessible.name, d.mute[1])
            tryCompare(mute.glyph, "color", d.muted ? bar.heldInk : Theme.text)
            compare(hold.glyph.name, d.hold[0])
            compare(hold.caption, d.hold[1])
            compare(find(bar, "holdBtn").Accessible.name, d.hold[1])
            compare(hold.captionColor, d.holdAmber ? Theme.amber : Theme.textDim)
            // A request in flight fades its control but leaves it in place, taking the pointer's
            // press and keeping the keyboard.
            verify(find(bar, "holdBtn").enabled)
            tryCompare(find(bar, "holdBtn"), "opacity", d.holdOn ? 1 : 0.4)
            compare(merge.caption, d.merge)
            verify(find(bar, "mergeBtn").enabled)
            tryCompare(find(bar, "mergeBtn"), "opacity", d.mergeOn ? 1 : 0.4)
            compare(merge.glyph.color, d.merging ? Theme.brandLight : Theme.text)
            compare(merge.ring, d.merging ? Theme.brand : Theme.buttonBorder)

            // A tap, or Return, on a control whose request runs asks nothing more.
            mouseClick(find(bar, "holdBtn"))
            mouseClick(find(bar, "mergeBtn"))
            compare(called().filter((n) => n === "toggleHold").length, d.holdOn ? 1 : 0)
            compare(screen.mergeDialog.opens, d.mergeOn ? 1 : 0)
            find(bar, "holdBtn").forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            find(bar, "mergeBtn").forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            compare(called().filter((n) => n === "toggleHold").length, d.holdOn ? 2 : 0)
            compare(screen.mergeDialog.opens, d.mergeOn ? 2 : 0)
        }

        // The pending hold's pulse ends at full opacity; a merge's spin comes back upright.
        function test_animationsSettle() {
            const bar = make("in-progress")
            const hold = find(bar, "hold")
            const merge = find(bar, "merge")
            call.holdPending = true
            call.merging = true
            tryVerify(() => hold.glyph.opacity < 0.9, Waits.ceiling, "the pending hold does not pulse")
            tryVerify(() => merge.glyph.rotation > 10, Waits.ceiling, "the merge does not spin")
            call.holdPending = false
            call.merging = false
            tryCompare(hold.glyph, "opacity", 1, Waits.ceiling)
            compare(merge.glyph.rotation, 0)
        }

        // A hold or a merge whose answer does not come: the waiting mark rests on its plain look
        // a few seconds later instead of moving for as long as the request hangs.
        function test_waitingMarksRest_data() {
            return [
                { tag: "hold pending", control: "hold", flag: "holdPending", anim: "holdPulse", prop: "opacity", rest: 1 },
                { tag: "merging", control: "merge", flag: "merging", anim: "mergeSpin", prop: "rotation", rest: 0 }
            ]
        }
        function test_waitingMarksRest(d) {
            const bar = make("in-progress")
            const glyph = find(bar, d.control).glyph
            call[d.flag] = true
            tryVerify(() => glyph[d.prop] !== d.rest, Waits.ceiling, "the mark does not move")
            tryVerify(() => !bar[d.anim].running, Waits.ceiling, "the mark still moves")
            compare(glyph[d.prop], d.rest)
        }

        // The two hint pills: shown only while in progress, and the close mark asks to dismiss.
        function test_pills_data() {
            return [
                { tag: "nudge", pill: "nudgeBar", state: "in-progress", shown: true, call: "", log: ["dismiss"] },
                { tag: "nudge while ringing", pill: "nudgeBar", state: "ringing", shown: false },
                { tag: "quiet mic", pill: "quietMicPill", state: "in-progress", shown: true, call: "dismissMicTooQuiet", log: [] },
                { tag: "quiet mic while connecting", pill: "quietMicPill", state: "connecting", shown: false },
            ]
        }
        function test_pills(d) {
            const bar = make(d.state)
            call.nudge.kind = "deadair"
            call.nudge.text = "Silence 0:12 — say something"
            call.micTooQuiet = true
            settle(bar)
            const pill = find(bar, d.pill)
            compare(pill.visible, d.shown)
            if (!d.shown)
                return
            mouseClick(find(pill, "dismiss"))
            compare(call.nudge.log, d.log)
            compare(called(), d.call === "" ? [] : [d.call])
            verify(!pill.visible)
        }

        // A long nudge in the transcript column: the text elides, no pill runs past the bar, the
        // later items wrap to further lines and the bar never asks for width.
        function test_narrowColumn_data() {
            return [ { tag: "340", width: 340 }, { tag: "260", width: 260 } ]
        }
        function test_narrowColumn(d) {
            const bar = make("in-progress")
            bar.width = d.width
            call.nudge.kind = "monologue"
            call.nudge.text = "You've been talking 12:41 — ask a question, and let them tell you what they need before the offer"
            call.micTooQuiet = true
            settle(bar)
            const nudge = find(bar, "nudgeBar")
            const quiet = find(bar, "quietMicPill")
            const toggle = find(bar, "noiseToggle")
            verify(nudge.label.truncated)
            verify(nudge.label.width <= 270)
            verify(nudge.width <= d.width)
            verify(quiet.width <= d.width)
            verify(quiet.y > nudge.y, "the quiet-mic pill did not wrap")
            verify(toggle.y > nudge.y, "the noise toggle did not wrap")
            compare(bar.implicitWidth, 0)
        }
    }

    TestCase {
        name: "SimpleCallBar"
        when: windowShown

        function make(state) {
            host.resetCall(state)
            const bar = createTemporaryObject(simpleComponent, host)
            verify(bar)
            return bar
        }

        function settle(bar) {
            tryVerify(() => !host.polishPending(bar, isPolishScheduled), Waits.ceiling, "the bar was never laid out")
        }

        function test_perState_data() {
            return [
                { tag: "connecting", state: "connecting", controls: true, live: false, end: "Cancel",
                  word: "status of connecting", tone: Theme.textDim, ringBorder: false },
                { tag: "ringing", state: "ringing", controls: true, live: false, end: "Cancel",
                  word: "status of ringing", tone: Theme.amber, ringBorder: true },
                { tag: "in progress", state: "in-progress", controls: true, live: true, end: "End call",
                  word: "Live", tone: Theme.green, ringBorder: false },
                { tag: "error", state: "error", controls: true, live: false, end: "Cancel",
                  word: "status of error", tone: Theme.textDim, ringBorder: false },
                { tag: "completed", state: "completed", controls: false, live: false, end: "",
                  word: "status of completed", tone: Theme.textDim, ringBorder: false },
            ]
        }
        function test_perState(d) {
            const bar = make(d.state)
            compare(find(bar, "controls").visible, d.controls)
            compare(find(bar, "bandwidth").visible, d.live)
            compare(find(bar, "statusWord").text, d.word)
            compare(find(bar, "statusWord").color, d.tone)
            compare(find(bar, "statusTime").visible, d.live)
            if (d.live)
                compare(find(bar, "statusTime").text, "01:15")
            compare(bar.border.color, d.ringBorder ? Qt.rgba(0.96, 0.62, 0.07, 0.35) : Theme.borderSoft)
            if (!d.controls)
                return
            for (const name of ["topMute", "topHold", "topMerge"]) {
                const p = find(bar, name)
                compare(p.enabled, d.live, name)
                mouseClick(p)
            }
            const end = find(bar, "topEndBtn")
            compare(end.text, d.end)
            compare(end.Accessible.name, d.end)
            mouseClick(end)
            compare(called(), d.live ? ["toggleMute", "toggleHold", "hangup"] : ["hangup"])
            compare(screen.mergeDialog.opens, d.live ? 1 : 0)
        }

        function test_pillLooks_data() {
            return [
                { tag: "plain", muted: false, held: false, pending: false, merging: false,
                  mute: ["mic-fill", "Mute", false], hold: ["Hold", false, true], merge: ["Add call", true] },
                { tag: "muted", muted: true, held: false, pending: false, merging: false,
                  mute: ["mic-off-fill", "Unmute", true], hold: ["Hold", false, true], merge: ["Add call", true] },
                { tag: "held", muted: false, held: true, pending: false, merging: false,
                  mute: ["mic-fill", "Mute", false], hold: ["Resume", true, true], merge: ["Add call", true] },
                { tag: "hold pending", muted: false, held: false, pending: true, merging: false,
                  mute: ["mic-fill", "Mute", false], hold: ["Holding…", true, false], merge: ["Add call", true] },
                { tag: "merging", muted: false, held: false, pending: false, merging: true,
                  mute: ["mic-fill", "Mute", false], hold: ["Hold", false, true], merge: ["Adding…", false] },
            ]
        }
        function test_pillLooks(d) {
            const bar = make("in-progress")
            call.muted = d.muted
            call.othersHeld = d.held
            call.holdPending = d.pending
            call.merging = d.merging
            const mute = find(bar, "topMute")
            compare(mute.iconName, d.mute[0])
            compare(find(mute, "pillIcon").filled, true)
            compare(mute.text, d.mute[1])
            compare(mute.Accessible.name, d.mute[1])
            compare(mute.active, d.mute[2])
            compare(find(mute, "pillText").color, d.mute[2] ? Theme.amber : Theme.text)
            const hold = find(bar, "topHold")
            compare(hold.text, d.hold[0])
            compare(hold.active, d.hold[1])
            compare(find(hold, "pillIcon").filled, false)
            const merge = find(bar, "topMerge")
            compare(merge.text, d.merge[0])
            verify(!merge.active)
            // A request in flight leaves its pill in place under the pointer and readable, not
            // faded as if disabled: a working glyph, and its word ("Holding…") said to the
            // screen reader's users too; a tap on it asks nothing more.
            verify(hold.enabled)
            verify(merge.enabled)
            tryCompare(hold, "opacity", 1)
            tryCompare(merge, "opacity", 1)
            compare(find(hold, "pillIcon").name, d.hold[2] ? "pause" : "refresh")
            compare(find(merge, "pillIcon").name, d.merge[1] ? "plus" : "refresh")
            compare(hold.Accessible.name, d.hold[0])
            compare(merge.Accessible.name, d.merge[0])
            mouseClick(hold)
            mouseClick(merge)
            compare(called().filter((n) => n === "toggleHold").length, d.hold[2] ? 1 : 0)
            compare(screen.mergeDialog.opens, d.merge[1] ? 1 : 0)
        }

        function test_nudge_data() {
            return [
                { tag: "in progress", state: "in-progress", shown: true },
                { tag: "ringing", state: "ringing", shown: false },
                { tag: "completed", state: "completed", shown: false },
            ]
        }
        function test_nudge(d) {
            const bar = make(d.state)
            call.nudge.kind = "ratio"
            call.nudge.text = "You're talking 82% of the time — let them speak, ask what they think of the plan and wait"
            settle(bar)
            const pill = find(bar, "topNudgePill")
            compare(pill.visible, d.shown)
            if (!d.shown)
                return
            verify(pill.width <= 300)
            verify(find(bar, "topNudgeText").truncated)
            const close = find(bar, "topNudgeClose")
            verify(close.visible)
            verify(close.x + close.width <= pill.width)
            mouseClick(find(pill, "dismiss"))
            compare(call.nudge.log, ["dismiss"])
            verify(!pill.visible)
        }

        // Who the call is with: the initial or the user glyph, the masked title, markup literal.
        function test_identity_data() {
            return [
                { tag: "prospect", name: "alice <b>Moreau</b>", masked: false, initial: "A",
                  title: "alice <b>Moreau</b>", subtitle: "9876543210" },
                { tag: "number only", name: "", masked: false, initial: "",
                  title: "9876543210", subtitle: "" },
                { tag: "number only, masked", name: "", masked: true, initial: "",
                  title: "(987) XXX-XXXX", subtitle: "" },
            ]
        }
        function test_identity(d) {
            const bar = make("in-progress")
            dialerPerms.masked = d.masked
            call.prospectName = d.name
            compare(find(bar, "initial").visible, d.initial !== "")
            compare(find(bar, "initial").text, d.initial)
            const title = find(bar, "title")
            compare(title.text, d.title)
            compare(title.textFormat, Text.PlainText)
            compare(find(bar, "subtitle").visible, d.subtitle !== "")
            compare(find(bar, "subtitle").text, d.subtitle)
        }

        // A card too narrow for every word shows the labelled controls as glyphs; nothing runs
        // past its edge and the name keeps some room.
        function test_narrowCard_data() {
            return [
                { tag: "column at 981", width: 925, compact: true },
                { tag: "widest column", width: 1240, compact: false },
            ]
        }
        function test_narrowCard(d) {
            const bar = make("in-progress")
            bar.width = d.width
            call.nudge.kind = "deadair"
            call.nudge.text = "Silence 0:14 — say something"
            settle(bar)
            compare(bar.compact, d.compact)
            for (const name of ["topMute", "topHold", "topMerge"]) {
                const p = find(bar, name)
                compare(find(p, "pillText").visible, !d.compact, name)
                compare(p.Accessible.name, p.text, name)
            }
            const end = find(bar, "topEndBtn")
            verify(end.mapToItem(bar, end.width, 0).x <= bar.width, "the end button runs past the card")
            const identity = find(bar, "identity")
            const nudge = find(bar, "topNudgePill")
            verify(identity.width >= Math.min(120, identity.implicitWidth))
            verify(nudge.width >= Math.min(100, nudge.implicitWidth))
            compare(find(bar, "bandwidth").visible, !d.compact)
        }

        // The status chip says what the customer hears: live, or on hold while the agent holds
        // them.
        function test_statusChipOnHold_data() {
            return [
                { tag: "live", held: false, word: "Live", tone: "green" },
                { tag: "on hold", held: true, word: "On hold", tone: "amber" }
            ]
        }
        function test_statusChipOnHold(d) {
            const bar = make("in-progress")
            call.othersHeld = d.held
            settle(bar)
            const chip = find(bar, "statusChip")
            compare(chip.word, d.word)
            compare(chip.tone, Theme[d.tone])
            verify(chip.Accessible.name.startsWith(d.word))
        }

        // The media path shows on hover only once there is one; the hover itself is proven first.
        function test_mediaPathTip() {
            const bar = make("in-progress")
            const chip = find(bar, "statusChip")
            settle(bar)
            const tip = findChild(bar, "mediaPathTip")
            verify(tip)
            mouseMove(chip, chip.width / 2, chip.height / 2)
            verify(!tip.visible)
            call.mediaPath = "WebRTC · direct"
            tryCompare(tip, "visible", true)
            compare(tip.text, "WebRTC · direct")
            mouseMove(host, 5, 390)
            tryCompare(tip, "visible", false)
        }
    }
}

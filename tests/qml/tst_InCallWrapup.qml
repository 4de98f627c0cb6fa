// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtTest
import OrvixDialer
import "../../qml/incall/WrapupLogic.js" as Logic
import "support/Waits.js" as Waits

// The end of a call: the banner by end reason, the summary card, the wrap-up countdown and its
// buttons, and typed text that must reach the controller before the countdown files the call.
Item {
    id: host
    width: 700
    height: 800

    // Stands in for the in-call screen: its talk-time format and the data-entry focus, logged
    // into the call's log so the order of calls shows.
    Item {
        id: fakeView
        height: 800
        function fmt(sec) {
            const m = Math.floor(sec / 60)
            const s = sec % 60
            return (m < 10 ? "0" : "") + m + ":" + (s < 10 ? "0" : "") + s
        }
        function focusDataEntry() { call._log("view.focusDataEntry", []) }
    }

    Component {
        id: bannerC
        CallEndedBanner { width: 600; view: fakeView }
    }
    Component {
        id: summaryC
        CallSummaryCard { width: 600; view: fakeView }
    }
    Component {
        id: dispC
        DispositionCard { width: 600 }
    }
    Component {
        id: barC
        WrapupBar { view: fakeView }
    }
    Component {
        id: noteC
        WrapupSaveNote { width: 600 }
    }
    // An editor that commits its text only when its editing finishes, as the data editors do.
    Component {
        id: editorC
        TextField {
            property var committed: []
            width: 200
            onEditingFinished: committed = committed.concat([text])
        }
    }

    function find(item, name) {
        if (item.objectName === name)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const f = find(item.children[i], name)
            if (f)
                return f
        }
        return null
    }

    function resetCall() {
        call.calls = []
        call.state = "in-progress"
        call.endReason = ""
        call.durationSec = 0
        call.callSummary = ""
        call.summaryLoading = false
        call.assist.enabled = false
        call.assist.stages = []
        call.assist.coveredCount = 0
        call.assist.totalItems = 0
        call.wrapupRemaining = 0
        call.wrapupHeld = false
        call.notSavedYet = false
        call.saveError = ""
        call.recordSuperseded = false
    }

    function names() {
        return call.calls.map(c => c.name)
    }

    TestCase {
        name: "WrapupLogic"

        function test_severity_data() {
            return [
                { tag: "customer disconnected", r: "Customer disconnected", sev: "severe" },
                { tag: "customer hung up", r: "Customer hung up", sev: "severe" },
                { tag: "connection lost", r: "Call ended — connection lost", sev: "severe" },
                { tag: "audio could not connect", r: "Audio could not connect", sev: "severe" },
                { tag: "call failed", r: "Call failed", sev: "severe" },
                { tag: "rejected", r: "Rejected", sev: "severe" },
                { tag: "no answer", r: "No answer", sev: "warn" },
                { tag: "busy", r: "Busy", sev: "warn" },
                { tag: "cancelled", r: "Cancelled", sev: "warn" },
                { tag: "completed", r: "Completed", sev: "neutral" },
                { tag: "unlisted status", r: "Missed", sev: "neutral" },
                { tag: "answered elsewhere", r: "Answered elsewhere", sev: "neutral" },
                { tag: "severe wins over warn", r: "Busy then failed", sev: "severe" },
                { tag: "word inside other status", r: "Line busy tone", sev: "warn" },
                { tag: "empty", r: "", sev: "neutral" },
            ]
        }
        function test_severity(data) {
            compare(Logic.severity(data.r), data.sev)
        }

        function test_missed_data() {
            const item = (label, mandatory, covered) => ({ "label": label, "mandatory": mandatory, "covered": covered })
            return [
                { tag: "no playbook", stages: [], out: [] },
                { tag: "stage without items", stages: [{ "name": "Open" }], out: [] },
                { tag: "all covered", stages: [{ "items": [item("Greet", true, true)] }], out: [] },
                { tag: "none mandatory", stages: [{ "items": [item("Greet", false, false)] }], out: [] },
                { tag: "playbook order across stages",
                  stages: [{ "items": [item("Greet", true, false), item("Small talk", false, false)] },
                           { "items": [item("Consent", true, true), item("Price", true, false)] }],
                  out: ["Greet", "Price"] },
            ]
        }
        function test_missed(data) {
            compare(Logic.missedItems(data.stages), data.out)
        }

        // The hold shows only when it stops the countdown; the filing step is then never near.
        function test_hold_data() {
            return [
                { tag: "not held", held: false, shown: false, rem: 1, filing: true },
                { tag: "held", held: true, shown: true, rem: 1, filing: false },
                { tag: "still counting", held: false, shown: false, rem: 2, filing: false },
                { tag: "no countdown", held: false, shown: false, rem: 0, filing: true },
            ]
        }
        function test_hold(data) {
            const shown = Logic.holdShown(data.held)
            compare(shown, data.shown)
            compare(Logic.filingNext("completed", data.rem, shown), data.filing)
            compare(Logic.filingNext("in-progress", data.rem, shown), false)
        }
    }

    TestCase {
        name: "CallEndedBanner"
        when: windowShown

        function init() { resetCall() }

        function test_reason_data() {
            return [
                { tag: "customer disconnected", r: "Customer disconnected", icon: "phone-off", fg: Theme.red, border: Theme.red },
                { tag: "connection lost", r: "Call ended — connection lost", icon: "phone-off", fg: Theme.red, border: Theme.red },
                { tag: "failed", r: "Call failed", icon: "phone-off", fg: Theme.red, border: Theme.red },
                { tag: "busy", r: "Busy", icon: "call-end", fg: Theme.amber, border: Theme.amber },
                { tag: "no answer", r: "No answer", icon: "call-end", fg: Theme.amber, border: Theme.amber },
                { tag: "completed", r: "Completed", icon: "check", fg: Theme.text, border: Theme.borderSoft, iconFg: Theme.textDim },
                { tag: "answered elsewhere", r: "Answered elsewhere", icon: "check", fg: Theme.text, border: Theme.borderSoft, iconFg: Theme.textDim },
            ]
        }
        function test_reason(data) {
            call.state = "completed"
            call.endReason = data.r
            const b = createTemporaryObject(bannerC, host)
            verify(b.visible)
            compare(find(b, "endReason").text, data.r)
            compare(find(b, "endReason").color, data.fg)
            compare(find(b, "endIcon").name, data.icon)
            compare(find(b, "endIcon").color, data.iconFg || data.fg)
            compare(b.border.color, data.border)
            if (data.border === Theme.borderSoft)
                compare(b.color, Theme.surfaceHi)
        }

        function test_talkTime_data() {
            return [
                { tag: "never answered", sec: 0, out: "" },
                { tag: "65 s", sec: 65, out: "01:05" },
                { tag: "754 s", sec: 754, out: "12:34" },
                { tag: "100 min", sec: 6000, out: "100:00" },
            ]
        }
        function test_talkTime(data) {
            call.state = "completed"
            call.endReason = "Completed"
            call.durationSec = data.sec
            const b = createTemporaryObject(bannerC, host)
            compare(find(b, "endTime").text, data.out)
        }

        function test_visible_data() {
            return [
                { tag: "live call", state: "in-progress", r: "Completed", shown: false },
                { tag: "ended without a reason", state: "completed", r: "", shown: false },
                { tag: "ended", state: "completed", r: "Busy", shown: true },
            ]
        }
        function test_visible(data) {
            call.state = data.state
            call.endReason = data.r
            const b = createTemporaryObject(bannerC, host)
            compare(b.visible, data.shown)
        }
    }

    TestCase {
        name: "CallSummaryCard"
        when: windowShown

        function init() { resetCall() }

        function test_text_data() {
            return [
                { tag: "awaited", loading: true, summary: "", shown: true, text: "Writing the call summary…", italic: true, fg: Theme.textDim },
                { tag: "written", loading: false, summary: "Wants a demo on Friday.", shown: true, text: "Wants a demo on Friday.", italic: false, fg: Theme.text },
                { tag: "gave up waiting", loading: false, summary: "", shown: false },
                { tag: "markup shown as text", loading: false, summary: "<b>VIP</b>", shown: true, text: "<b>VIP</b>", italic: false, fg: Theme.text },
                { tag: "numbers masked for a masked agent", masked: true, loading: false,
                  summary: "Call back on 98765 43210 after 6 pm.", shown: true,
                  text: "Call back on (987) XXX-XXXX after 6 pm.", italic: false, fg: Theme.text },
                { tag: "numbers shown to an agent who may see them", masked: false, loading: false,
                  summary: "Call back on 98765 43210 after 6 pm.", shown: true,
                  text: "Call back on 98765 43210 after 6 pm.", italic: false, fg: Theme.text },
            ]
        }
        function test_text(data) {
            dialerPerms.masked = data.masked === true
            call.state = "completed"
            call.assist.enabled = true
            call.summaryLoading = data.loading
            call.callSummary = data.summary
            const c = createTemporaryObject(summaryC, host)
            compare(c.visible, data.shown)
            if (!data.shown)
                return
            const t = find(c, "summaryText")
            compare(t.text, data.text)
            compare(t.textFormat, Text.PlainText)
            compare(t.font.italic, data.italic)
            compare(t.color, data.fg)
        }

        // The card follows the summary asked for at the end, never call assist's flag afterwards.
        function test_shownWithTheSummary_data() {
            return [
                { tag: "awaited, assist on", state: "completed", loading: true, summary: "", assist: [true], shown: true },
                { tag: "awaited, assist goes off after the end", state: "completed", loading: true, summary: "",
                  assist: [true, false], shown: true },
                { tag: "written, assist goes off and on again", state: "completed", loading: false, summary: "Wants a demo.",
                  assist: [true, false, true, false], shown: true },
                { tag: "none asked, assist comes on after the end", state: "completed", loading: false, summary: "",
                  assist: [false, true], shown: false },
                { tag: "still in the call", state: "in-progress", loading: true, summary: "", assist: [true], shown: false },
            ]
        }
        function test_shownWithTheSummary(data) {
            call.state = data.state
            call.assist.enabled = data.assist[0]
            call.summaryLoading = data.loading
            call.callSummary = data.summary
            const c = createTemporaryObject(summaryC, host)
            for (const on of data.assist) {
                call.assist.enabled = on
                compare(c.visible, data.shown, "call assist " + (on ? "on" : "off"))
            }
            call.state = "in-progress"
            verify(!c.visible)
        }

        function test_checklistAndMissed() {
            call.state = "completed"
            call.assist.enabled = true
            call.summaryLoading = true
            const c = createTemporaryObject(summaryC, host)
            verify(!find(c, "checklist").visible)
            verify(!find(c, "missedLine").visible)
            call.assist.totalItems = 5
            call.assist.coveredCount = 3
            call.assist.stages = [{ "items": [{ "label": "Consent", "mandatory": true, "covered": false },
                                              { "label": "Price", "mandatory": true, "covered": false }] }]
            verify(find(c, "checklist").visible)
            compare(find(c, "checklist").text, "Checklist 3/5")
            compare(find(c, "missedLine").text, "Missed mandatory: Consent, Price")
        }

        // A long summary stops at 260 and never beyond 28 % of the screen (at least 90).
        function test_height_data() {
            return [
                { tag: "tall screen", screen: 1200, max: 336 },
                { tag: "short screen", screen: 200, max: 90 },
            ]
        }
        function test_height(data) {
            call.state = "completed"
            call.assist.enabled = true
            call.callSummary = new Array(80).fill("The customer asked about the annual plan.").join(" ")
            fakeView.height = data.screen
            const c = createTemporaryObject(summaryC, host)
            tryCompare(c, "fitHeight", 260)
            compare(c.maxHeight, data.max)
            fakeView.height = 800
        }
    }

    TestCase {
        name: "DispositionCard"
        when: windowShown

        function init() { resetCall() }

        // The card fits around the whole picker, its chips, sub-dispositions and note, plus 28,
        // and the layout may not squeeze it: it never scrolls inside, the page does.
        function test_height() {
            call.state = "completed"
            const c = createTemporaryObject(dispC, host)
            const picker = find(c, "dispositionPicker")
            verify(c.visible)
            // The note sits under the picker's chips.
            tryCompare(c, "fullHeight", picker.implicitHeight + 10 + find(c, "noteField").implicitHeight + 28)
            compare(c.implicitHeight, c.fullHeight)
            compare(c.Layout.minimumHeight, c.fullHeight)
        }
    }

    // The sandbox's catalogue: seven outcomes, three with sub-dispositions.
    readonly property var catalogue: {
        const sub = (keys) => keys.map(k => ({ "key": k, "label": k.replace(/_/g, " "), "children": [] }))
        return [
            { "key": "interested", "label": "Interested", "color": "#22c55e", "icon": "check",
              "children": sub(["demo_booked", "send_details_on_whatsapp"]) },
            { "key": "callback", "label": "Callback requested", "color": "#f59e0b", "icon": "clock",
              "children": sub(["callback_today", "callback_this_week"]) },
            { "key": "not_interested", "label": "Not interested", "color": "#ef4444", "icon": "x",
              "children": sub(["price_too_high", "using_competitor"]) },
            { "key": "no_answer", "label": "No answer", "color": "#94a3b8", "isDefault": true, "children": [] },
            { "key": "wrong_number", "label": "Wrong number", "color": "#94a3b8", "children": [] },
            { "key": "do_not_call", "label": "Do not call", "color": "#ef4444", "children": [] },
            { "key": "festive_offer", "label": "Festive offer accepted", "color": "#a78bfa", "children": [] },
        ]
    }

    TestCase {
        name: "DispositionNote"
        when: windowShown

        function init() {
            resetCall()
            call.disposition = ""
            call.dispositionSub = ""
            call.outcomes = host.catalogue
        }
        function cleanup() {
            call.outcomes = []
            fakeView.height = 800
        }

        // The note is inside the card's visible part and under the pointer whatever the chips
        // take: the in-call screens of an 800x600, a 1280x800 and a 1920x1080 window, with and
        // without a row of sub-dispositions.
        function test_noteInView_data() {
            const rows = []
            for (const size of [{ name: "800x600", w: 600, h: 548 }, { name: "1280x800", w: 640, h: 748 },
                                { name: "1920x1080", w: 680, h: 1028 }]) {
                for (const disp of ["", "callback", "no_answer"])
                    rows.push({ tag: size.name + ", " + (disp || "none chosen"), w: size.w, h: size.h, disp: disp })
            }
            return rows
        }
        // Whether the item lies wholly inside every ancestor that clips.
        function shown(item) {
            for (let p = item.parent; p; p = p.parent) {
                const at = item.mapToItem(p, 0, 0)
                if (p.clip && (at.y < 0 || at.y + item.height > p.height || at.x < 0 || at.x + item.width > p.width))
                    return false
            }
            return true
        }
        function test_noteInView(data) {
            call.state = "completed"
            fakeView.height = data.h
            const c = createTemporaryObject(dispC, host, { "width": data.w })
            call.disposition = data.disp
            waitForRendering(c)
            const note = find(c, "noteField")
            verify(shown(note), "the note is out of sight")
            // The sub-dispositions a choice brings are in view too.
            if (data.disp === "callback")
                tryVerify(() => shown(find(c, "sub:callback_today")), Waits.ceiling, "the sub-dispositions are out of sight")
            mouseClick(note)
            verify(note.activeFocus, "a click on the note does not reach it")
            compare(names(), ["holdWrapup"])
        }
    }

    TestCase {
        name: "WrapupBar"
        when: windowShown

        function init() { resetCall() }

        function endCall(heldDuringCall, remaining) {
            call.wrapupHeld = heldDuringCall
            call.state = "completed"
            call.wrapupRemaining = remaining
        }

        // "Take your time" while the wrap-up is held, whether the hold came in the call or after it.
        function test_countdown_data() {
            return [
                { tag: "counting", during: false, after: false, rem: 20, text: "20s left", mono: true },
                { tag: "last second", during: false, after: false, rem: 1, text: "1s left", mono: true },
                { tag: "no countdown", during: false, after: false, rem: 0, text: "0s left", mono: true },
                { tag: "held in the wrap-up", during: false, after: true, rem: 14, text: "Take your time", mono: false },
                { tag: "hold carried from the call", during: true, after: false, rem: 20, text: "Take your time", mono: false },
                { tag: "carried hold, pressed again", during: true, after: true, rem: 20, text: "Take your time", mono: false },
            ]
        }
        function test_countdown(data) {
            const bar = createTemporaryObject(barC, host)
            endCall(data.during, data.rem)
            if (data.after)
                call.holdWrapup()
            const label = find(bar, "countdown")
            compare(label.text, data.text)
            compare(label.font.family, data.mono ? "monospace" : Theme.fontUi)
        }

        function test_visibleInWrapupOnly() {
            const bar = createTemporaryObject(barC, host)
            verify(!bar.visible)
            endCall(false, 20)
            verify(bar.visible)
        }

        function test_buttons_data() {
            return [
                { tag: "add call data", button: "addDataBtn", calls: ["holdWrapup", "view.focusDataEntry"] },
                { tag: "done", button: "doneBtn", calls: ["saveCollectedData", "finishWrapup"] },
            ]
        }
        function test_buttons(data) {
            const bar = createTemporaryObject(barC, host)
            endCall(false, 12)
            mouseClick(find(bar, data.button))
            compare(names(), data.calls)
        }

        // The fault this guards against: a focused field that goes away with the page never
        // reports its text.
        function test_destroyedFieldDropsText() {
            const f = createTemporaryObject(editorC, host)
            f.forceActiveFocus()
            keyClick(Qt.Key_A)
            keyClick(Qt.Key_B)
            compare(f.text, "ab")
            const log = f.committed
            f.destroy()
            wait(0)
            compare(log.length, 0)
        }

        // Before the countdown's filing step the focused editor hands its text over; a hold that
        // really stops the countdown leaves the agent typing.
        function test_commitBeforeFiling_data() {
            return [
                { tag: "last second", during: false, after: false, rem: 1, committed: ["ab"] },
                { tag: "no countdown", during: false, after: false, rem: 0, committed: ["ab"] },
                { tag: "hold carried from the call", during: true, after: false, rem: 1, committed: [] },
                { tag: "held in the wrap-up", during: false, after: true, rem: 1, committed: [] },
                { tag: "still counting", during: false, after: false, rem: 2, committed: [] },
            ]
        }
        function test_commitBeforeFiling(data) {
            const bar = createTemporaryObject(barC, host)
            const f = createTemporaryObject(editorC, host)
            endCall(data.during, 20)
            if (data.after)
                call.holdWrapup()
            f.forceActiveFocus()
            keyClick(Qt.Key_A)
            keyClick(Qt.Key_B)
            call.wrapupRemaining = data.rem
            wait(0)
            compare(f.committed, data.committed)
            compare(f.activeFocus, data.committed.length === 0)
        }

        // The controller sets "completed" before the countdown length: the entry into the
        // wrap-up is not taken for the last second.
        function test_noCommitWhenWrapupStarts() {
            const bar = createTemporaryObject(barC, host)
            const f = createTemporaryObject(editorC, host)
            f.forceActiveFocus()
            keyClick(Qt.Key_A)
            call.wrapupRemaining = 0
            call.state = "completed"
            call.wrapupRemaining = 20
            wait(0)
            compare(f.committed, [])
            call.wrapupRemaining = 1
            wait(0)
            compare(f.committed, ["a"])
        }
    }

    TestCase {
        name: "WrapupSaveNote"
        when: windowShown

        function init() { resetCall() }

        // The refusal's reason wins over a write still waiting, which wins over a superseded edit
        // of the customer's record; the line keeps its height.
        function test_note_data() {
            const superseded = "Customer record: a newer edit superseded this call's"
            return [
                { tag: "saved", waiting: false, error: "", text: "", state: "" },
                { tag: "waiting", waiting: true, error: "", text: "Not saved yet", state: "waiting" },
                { tag: "refused", waiting: false, error: "call not found", text: "Not saved: call not found", state: "refused" },
                { tag: "refused, another waiting", waiting: true, error: "<b>denied</b>", text: "Not saved: <b>denied</b>", state: "refused" },
                { tag: "record superseded", waiting: false, error: "", superseded: true, text: superseded,
                  state: "superseded", color: Theme.textDim },
                { tag: "record superseded, another waiting", waiting: true, error: "", superseded: true,
                  text: "Not saved yet", state: "waiting" },
                { tag: "record superseded, another refused", waiting: false, error: "call not found", superseded: true,
                  text: "Not saved: call not found", state: "refused" },
            ]
        }
        function test_note(data) {
            const note = createTemporaryObject(noteC, host)
            call.notSavedYet = data.waiting
            call.saveError = data.error
            call.recordSuperseded = !!data.superseded
            compare(Logic.saveState(data.waiting, data.error, !!data.superseded), data.state)
            compare(note.text, data.text)
            compare(note.textFormat, Text.PlainText)
            compare(note.color, data.color || (data.state === "refused" ? Theme.red : Theme.amber))
            compare(note.Layout.preferredHeight, 16)
        }
    }
}

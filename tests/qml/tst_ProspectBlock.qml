// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Layouts
import QtTest
import OrvixDialer
import "../../qml/incall/ContactLogic.js" as Contact
import "../../qml/incall/ProspectLogic.js" as Logic

// The prospect block: the identity line, the Save button against a service that confirms, fails
// or stalls, editors that survive the controller rebuilding its list and commit when the focus
// leaves, masked numbers, the add row shared by the panel's two copies, and the list's cap.
Item {
    id: host
    width: 480
    height: 700

    readonly property var fields: [{ "key": "first_name", "value": "Asha" },
                                   { "key": "mobile", "value": "9.1E+11" },
                                   { "key": "alt_phone", "value": "98123 45678" },
                                   { "key": "city", "value": "Pune" }]

    // Stands in for the data panel: the members the block reads, and its two placements.
    Component {
        id: panelC
        Item {
            id: panel
            property bool prospectOpen: true
            property bool captureStarted: false
            readonly property Item topCopy: topBlock
            readonly property Item bottomCopy: bottomBlock
            function prettyKey(k) { return Contact.prettyKey(k) }
            function shownValue(key, value) { return Contact.shownValue(key, value, call.prospectPhone) }
            width: 440
            height: 600
            ColumnLayout {
                width: parent.width
                ProspectBlock {
                    id: topBlock
                    ruleBelow: true
                    visible: !panel.captureStarted
                    Layout.fillWidth: true
                }
                ProspectBlock {
                    id: bottomBlock
                    visible: panel.captureStarted
                    Layout.fillWidth: true
                }
            }
        }
    }
    Component {
        id: loneC
        ProspectBlock { width: 440 }
    }
    Component {
        id: barC
        WrapupBar {}
    }
    Component {
        id: modelC
        ListModel {}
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
    function logged(name) {
        return call.calls.filter(c => c.name === name).map(c => c.args)
    }
    function type(text) {
        for (const ch of text)
            testCase.keyClick(ch)
    }
    function resetCall() {
        call.state = "in-progress"
        call.prospectName = "Asha Kulkarni"
        call.prospectPhone = "+91 98765 43210"
        call.prospectId = "p-1"
        call.prospectData = host.fields
        call.hasProspect = true
        call.prospectSaveStatus = ""
        call.prospectUnsaved = []
        call.wrapupHeld = false
        dialerPerms.masked = false
        call.calls = []
    }

    TestCase {
        name: "ProspectLogic"

        function test_saveLook_data() {
            return [
                { tag: "idle", st: "", id: true, hov: false, en: true, icon: "save", state: "save", fill: "brand" },
                { tag: "idle hovered", st: "", id: true, hov: true, en: true, icon: "save", state: "save", fill: "brandDark" },
                { tag: "unknown status", st: "odd", id: true, hov: false, en: true, icon: "save", state: "save", fill: "brand" },
                { tag: "saving", st: "saving", id: true, hov: true, en: false, icon: "save", state: "saving", fill: "card" },
                { tag: "saved", st: "saved", id: true, hov: true, en: true, icon: "check", state: "saved", fill: "green" },
                { tag: "failed offers retry", st: "failed", id: true, hov: false, en: true, icon: "refresh", state: "failed", fill: "red" },
                { tag: "no record id", st: "saved", id: false, hov: false, en: false, icon: "check", state: "saved", fill: "card" },
            ]
        }
        function test_saveLook(data) {
            const l = Logic.saveLook(data.st, data.id, data.hov)
            compare([l.enabled, l.icon, l.state, l.fill], [data.en, data.icon, data.state, data.fill])
        }

        function test_valueView_data() {
            return [
                { tag: "shown as is", real: "Pune", m: "Pune", text: "Pune", ro: false, commit: "typed" },
                { tag: "masked number", real: "98123 45678", m: "(981) XXX-XXXX", text: "(981) XXX-XXXX", ro: true, commit: null },
                { tag: "missing value", real: undefined, m: undefined, text: "", ro: false, commit: "typed" },
            ]
        }
        function test_valueView(data) {
            const v = Logic.valueView(data.real, data.m)
            compare([v.text, v.readOnly], [data.text, data.ro])
            compare(Logic.commitText("typed", v.readOnly), data.commit)
        }

        function test_addition_data() {
            return [
                { tag: "blank key", k: "   ", v: "x", out: null },
                { tag: "key trimmed, value as typed", k: " mobile ", v: " 98 ", out: { "key": "mobile", "value": " 98 " } },
                { tag: "empty value allowed", k: "note", v: "", out: { "key": "note", "value": "" } },
            ]
        }
        function test_addition(data) {
            compare(Logic.addition(data.k, data.v), data.out)
        }

        // The mirror ends up equal to the controller's rows, whatever changed.
        function test_syncRows_data() {
            const a = { "key": "a", "value": "1" }
            const b = { "key": "b", "value": "2" }
            const c = { "key": "c", "value": "3" }
            return [
                { tag: "fill", from: [], to: [a, b] },
                { tag: "value changed", from: [a, b], to: [a, { "key": "b", "value": "9" }] },
                { tag: "row added in the middle", from: [a, c], to: [a, b, c] },
                { tag: "row removed", from: [a, b, c], to: [a, c] },
                { tag: "reordered", from: [a, b, c], to: [c, a, b] },
                { tag: "repeated key", from: [a], to: [a, { "key": "a", "value": "again" }] },
                { tag: "emptied", from: [a, b], to: [] },
            ]
        }
        function test_syncRows(data) {
            const m = createTemporaryObject(modelC, host)
            Logic.syncRows(m, data.from)
            Logic.syncRows(m, data.to)
            const out = []
            for (let i = 0; i < m.count; ++i)
                out.push({ "key": m.get(i).key, "value": m.get(i).value })
            compare(out, data.to)
        }
    }

    TestCase {
        id: testCase
        name: "ProspectBlock"
        when: windowShown

        function init() { host.resetCall() }

        function test_identity_data() {
            return [
                { tag: "open", name: "Asha", phone: "+91 98765 43210", masked: false, rows: 4, open: true,
                  nameText: "Asha", phoneText: "+91 98765 43210", count: "", save: true },
                { tag: "closed, one field", name: "Asha", phone: "", masked: false, rows: 1, open: false,
                  nameText: "Asha", phoneText: null, count: "1 fields", save: false },
                { tag: "closed, no fields", name: "", phone: "", masked: false, rows: 0, open: false,
                  nameText: "Unknown", phoneText: null, count: "", save: false },
                { tag: "masked phone", name: "<b>Asha</b>", phone: "+91 98765 43210", masked: true, rows: 4, open: true,
                  nameText: "<b>Asha</b>", phoneText: "+91 XXX-XXX-XXXX", count: "", save: true },
                { tag: "masked, a number for a name", name: "98765 43210", phone: "", masked: true, rows: 0,
                  open: false, nameText: "(987) XXX-XXXX", phoneText: null, count: "", save: false },
                { tag: "phone as stored", name: "Asha", phone: "+919876543210", masked: false, rows: 4, open: true,
                  nameText: "Asha", phoneText: "+91 98765 43210", count: "", save: true },
                { tag: "masked, phone as stored", name: "Asha", phone: "9876543210", masked: true, rows: 4, open: true,
                  nameText: "Asha", phoneText: "+91 XXX-XXX-XXXX", count: "", save: true },
            ]
        }
        function test_identity(data) {
            call.prospectName = data.name
            call.prospectPhone = data.phone
            call.prospectData = host.fields.slice(0, data.rows)
            dialerPerms.masked = data.masked
            const panel = createTemporaryObject(panelC, host)
            panel.prospectOpen = data.open
            const b = panel.topCopy
            const name = find(b, "nameLabel")
            compare(name.text, data.nameText)
            compare(name.textFormat, Text.PlainText)
            compare(find(b, "phoneLabel").visible, data.phoneText !== null)
            if (data.phoneText !== null)
                compare(find(b, "phoneLabel").text, data.phoneText)
            compare(find(b, "countLabel").visible, data.count !== "")
            if (data.count !== "")
                compare(find(b, "countLabel").text, data.count)
            compare(find(b, "pSaveBtn").visible, data.save)
            compare(find(b, "pFlick").visible, data.open)
        }

        // A field that shows an earlier call's edit not stored yet says so, in both copies, to
        // the eye and to assistive technology, and keeps its text clear of the mark.
        function test_unsavedMark_data() {
            return [
                { tag: "none", unsaved: [], marked: [] },
                { tag: "one", unsaved: ["city"], marked: ["city"] },
                { tag: "a key not shown", unsaved: ["gone"], marked: [] },
            ]
        }
        function test_unsavedMark(data) {
            call.prospectUnsaved = data.unsaved
            const panel = createTemporaryObject(panelC, host)
            for (const copy of [panel.topCopy, panel.bottomCopy]) {
                for (const row of host.fields) {
                    const f = find(copy, "value:" + row.key)
                    const mark = find(f, "unsavedMark")
                    const on = data.marked.indexOf(row.key) >= 0
                    compare(mark.visible, on && copy.visible, row.key)
                    compare(f.Accessible.name, Contact.prettyKey(row.key) + (on ? ", Not saved yet" : ""), row.key)
                    if (on)
                        verify(f.rightPadding >= mark.implicitWidth + 8, row.key)
                }
            }
        }

        // The test plays the service: it confirms, refuses, or never answers. "Saved" shows only
        // after a confirmation; a refused save offers a retry; the block stays open throughout.
        function test_save_data() {
            return [
                { tag: "confirmed", outcome: "saved", label: "Saved", enabled: true, fill: Theme.green },
                { tag: "refused", outcome: "failed", label: "Not saved · Retry", enabled: true, fill: Theme.red },
                { tag: "stalled", outcome: "", label: "Saving…", enabled: false, fill: Theme.card },
            ]
        }
        function test_save(data) {
            const panel = createTemporaryObject(panelC, host)
            const btn = find(panel.topCopy, "pSaveBtn")
            compare(find(btn, "pSaveLabel").text, "Save")
            mouseClick(btn)
            compare(host.logged("saveProspectData").length, 1)
            verify(panel.prospectOpen)
            call.prospectSaveStatus = "saving"
            compare(find(btn, "pSaveLabel").text, "Saving…")
            verify(!btn.enabled)
            if (data.outcome !== "")
                call.prospectSaveStatus = data.outcome
            compare(find(btn, "pSaveLabel").text, data.label)
            compare(btn.enabled, data.enabled)
            compare(String(find(btn, "pSaveFill").color), String(data.fill))
            if (data.outcome === "failed") {
                // Why, also to the keyboard: its tip comes with it, not only with the pointer.
                // (The click before gave it the keyboard without its ring.)
                host.forceActiveFocus()
                btn.forceActiveFocus(Qt.TabFocusReason)
                tryVerify(() => findChild(btn, "pSaveTip").visible, 5000, "the retry's tip waits for the pointer")
            }
            mouseClick(btn)
            compare(host.logged("saveProspectData").length, data.enabled ? 2 : 1)
            // A tap on the row outside the button does toggle the block.
            mouseClick(find(panel.topCopy, "nameLabel"))
            verify(!panel.prospectOpen)
        }

        // What the agent is typing survives the controller rebuilding its list, and reaches the
        // controller when the wrap-up bar takes the focus away.
        function test_typingSurvivesRebuild() {
            const panel = createTemporaryObject(panelC, host)
            const bar = createTemporaryObject(barC, host)
            const field = find(panel.topCopy, "value:city")
            mouseClick(field)
            keyClick(Qt.Key_End)
            host.type(" East")
            call.prospectData = [{ "key": "first_name", "value": "Asha K" }, { "key": "zone", "value": "W" }]
                    .concat(host.fields.slice(1))
            compare(find(panel.topCopy, "value:city"), field)
            verify(field.activeFocus)
            compare(field.text, "Pune East")
            compare(host.logged("typeProspectField").slice(-1), [["city", "Pune East"]])
            compare(find(panel.topCopy, "value:first_name").text, "Asha K")
            bar.commitPendingEdits()
            compare(host.logged("setProspectField"), [["city", "Pune East"]])
        }

        // A number this agent may not see is shown masked, cannot be edited and is never written
        // back; the same flow without masking does write.
        function test_masked_data() {
            return [
                { tag: "masked", masked: true, key: "alt_phone", text: "(981) XXX-XXXX", ro: true, writes: [] },
                { tag: "not masked", masked: false, key: "alt_phone", text: "98123 45678", ro: false,
                  writes: [["alt_phone", "98123 45678"]] },
                { tag: "mangled phone, masked", masked: true, key: "mobile", text: "+91 XXX-XXX-XXXX", ro: true, writes: [] },
                { tag: "mangled phone, not masked", masked: false, key: "mobile", text: "+91 98765 43210", ro: false,
                  writes: [["mobile", "+91 98765 43210"]] },
                { tag: "words, masked", masked: true, key: "city", text: "Pune", ro: false, writes: [["city", "Pune"]] },
            ]
        }
        function test_masked(data) {
            dialerPerms.masked = data.masked
            const panel = createTemporaryObject(panelC, host)
            const bar = createTemporaryObject(barC, host)
            const field = find(panel.topCopy, "value:" + data.key)
            compare(field.text, data.text)
            compare(field.readOnly, data.ro)
            mouseClick(field)
            verify(field.activeFocus)
            bar.commitPendingEdits()
            compare(host.logged("setProspectField"), data.writes)
        }

        // A stored outcome reads as the label the call owner's catalogue gives it, not the one of
        // the account the session works in, and stays read-only.
        function test_outcomeLabel() {
            dialer.dispositions = [{ "key": "interested", "label": "Another account's word", "children": [] }]
            call.outcomes = [{ "key": "interested", "label": "Interested", "children": [] }]
            call.prospectData = host.fields.concat([{ "key": "disposition", "value": "interested" }])
            const panel = createTemporaryObject(panelC, host)
            const field = find(panel.topCopy, "value:disposition")
            compare(field.text, "Interested")
            verify(field.readOnly)
            dialer.dispositions = []
            call.outcomes = []
        }

        // Focus in an editor holds the wrap-up countdown once the call has ended.
        function test_hold_data() {
            return [
                { tag: "wrap-up, value", state: "completed", editor: "value:city", log: [[]] },
                { tag: "wrap-up, add row", state: "completed", editor: "pNewKey", log: [[]] },
                { tag: "live call", state: "in-progress", editor: "value:city", log: [] },
            ]
        }
        function test_hold(data) {
            call.state = data.state
            const panel = createTemporaryObject(panelC, host)
            mouseClick(find(panel.topCopy, data.editor))
            compare(host.logged("holdWrapup"), data.log)
        }

        // Text typed into the top copy's add row is still there when the panel swaps to the
        // bottom copy; adding from there empties both.
        function test_addRowSurvivesSwap() {
            const panel = createTemporaryObject(panelC, host)
            mouseClick(find(panel.topCopy, "pNewKey"))
            host.type(" city ")
            mouseClick(find(panel.topCopy, "pNewVal"))
            host.type("Mumbai ")
            compare(host.logged("setProspectField"), [])
            panel.captureStarted = true
            compare(find(panel.bottomCopy, "pNewKey").text, " city ")
            compare(find(panel.bottomCopy, "pNewVal").text, "Mumbai ")
            verify(find(panel.bottomCopy, "pAddBtn").enabled)
            mouseClick(find(panel.bottomCopy, "pNewVal"))
            keyClick(Qt.Key_Return)
            compare(host.logged("setProspectField"), [["city", "Mumbai "]])
            compare(find(panel.bottomCopy, "pNewKey").text, "")
            compare(find(panel.topCopy, "pNewVal").text, "")
        }

        // The add row: a blank key adds nothing; the row commits when the focus leaves it, not
        // when it moves between its two fields.
        function test_addRow_data() {
            return [
                { tag: "blank key, return", key: "  ", val: "x", how: "return", writes: [], keyAfter: "  " },
                { tag: "return", key: "plan", val: "gold", how: "return", writes: [["plan", "gold"]], keyAfter: "" },
                { tag: "focus leaves the row", key: "plan", val: "gold", how: "bar", writes: [["plan", "gold"]], keyAfter: "" },
                { tag: "add button", key: "plan", val: "", how: "button", writes: [["plan", ""]], keyAfter: "" },
            ]
        }
        function test_addRow(data) {
            const b = createTemporaryObject(loneC, host)
            const bar = createTemporaryObject(barC, host)
            mouseClick(find(b, "pNewKey"))
            host.type(data.key)
            mouseClick(find(b, "pNewVal"))
            wait(0) // the key field's focus-out runs its check on the next turn
            compare(host.logged("setProspectField"), [])
            host.type(data.val)
            if (data.how === "return")
                keyClick(Qt.Key_Return)
            else if (data.how === "bar")
                bar.commitPendingEdits()
            else
                mouseClick(find(b, "pAddBtn"))
            tryCompare(find(b, "pNewKey"), "text", data.keyAfter)
            compare(host.logged("setProspectField"), data.writes)
        }

        // Twenty fields in a 600-high panel: the list stops at 32 % of it and scrolls, its rows
        // narrower by the scroll bar's room.
        function test_listCap() {
            const many = []
            for (let i = 0; i < 20; ++i)
                many.push({ "key": "f" + i, "value": "v" + i })
            call.prospectData = many
            const panel = createTemporaryObject(panelC, host)
            const flick = find(panel.topCopy, "pFlick")
            tryCompare(flick, "height", 192)
            verify(flick.overflow)
            const row = find(panel.topCopy, "value:f0").parent
            compare(row.width, flick.width - 14)
        }
    }
}

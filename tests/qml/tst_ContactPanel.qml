// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer
import "../../qml/incall/ContactLogic.js" as Logic
import "support/Waits.js" as Waits

// The contact panel: how stored keys and values read, masked numbers, the calls its editors and
// buttons make, and the Save button by save status.
Item {
    id: host
    width: 400
    height: 500

    Component {
        id: panelC
        ContactPanel { width: 360; height: 420 }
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

    TestCase {
        name: "ContactLogic"

        function test_prettyKey_data() {
            return [
                { tag: "snake case", k: "first_name", out: "First Name" },
                { tag: "other case kept", k: "alt_PHONE_no", out: "Alt PHONE No" },
                { tag: "camel case kept", k: "firstName", out: "FirstName" },
                { tag: "hyphen starts a run", k: "e-mail", out: "E-Mail" },
                { tag: "apostrophe starts a run", k: "o'brien", out: "O'Brien" },
                { tag: "digits are a run", k: "2nd_line", out: "2nd Line" },
                { tag: "non-ascii letter starts a run", k: "größe", out: "GrößE" },
                { tag: "double underscore", k: "a__b", out: "A  B" },
                { tag: "empty", k: "", out: "" },
                { tag: "missing", k: undefined, out: "" },
            ]
        }
        function test_prettyKey(data) {
            compare(Logic.prettyKey(data.k), data.out)
        }

        function test_shownValue_data() {
            const p = "+91 98765 43210"
            return [
                { tag: "mangled mobile", k: "Mobile", v: "9.1E+11", phone: p, out: p },
                { tag: "lower-case e, no plus", k: "alt_phone", v: "9.19876e11", phone: p, out: p },
                { tag: "blanks around", k: "contact_no", v: "  9.1E+11 ", phone: p, out: p },
                { tag: "signed, no decimals", k: "NUMBER", v: "-91E11", phone: p, out: p },
                { tag: "key not a phone", k: "amount", v: "9.1E+11", phone: p, out: "9.1E+11" },
                { tag: "plain digits kept", k: "mobile", v: "919876543210", phone: p, out: "919876543210" },
                { tag: "no prospect phone", k: "mobile", v: "9.1E+11", phone: "", out: "9.1E+11" },
                { tag: "minus exponent is not mangled", k: "mobile", v: "9.1E-11", phone: p, out: "9.1E-11" },
                { tag: "text", k: "phone_note", v: "call after 5", phone: p, out: "call after 5" },
                { tag: "missing value", k: "mobile", v: undefined, phone: p, out: "" },
            ]
        }
        function test_shownValue(data) {
            compare(Logic.shownValue(data.k, data.v, data.phone), data.out)
        }
    }

    TestCase {
        id: panelCase
        name: "ContactPanel"
        when: windowShown

        function init() {
            call.calls = []
            call.state = "in-progress"
            call.wrapupHeld = false
            call.prospectId = "p-1"
            call.prospectPhone = "+91 98765 43210"
            call.prospectSaveStatus = ""
            call.prospectUnsaved = []
            call.prospectData = [{ "key": "first_name", "value": "Asha" },
                                 { "key": "mobile", "value": "9.1E+11" },
                                 { "key": "alt_phone", "value": "98123 45678" }]
            dialerPerms.masked = false
        }

        function make() {
            const c = createTemporaryObject(panelC, host)
            verify(c)
            return c
        }

        function test_header_data() {
            return [
                { tag: "no rows", rows: [], header: "CONTACT", note: true },
                { tag: "one row", rows: [{ "key": "city", "value": "Pune" }], header: "CONTACT · 1 FIELDS", note: false },
            ]
        }
        function test_header(data) {
            call.prospectData = data.rows
            const c = make()
            compare(find(c, "contactHeader").text, data.header)
            compare(find(c, "emptyNote").visible, data.note)
            compare(find(c, "fieldsFlick").visible, !data.note)
            verify(find(c, "newKey").visible)
        }

        // Numbers read masked for an agent who may not see them, also to assistive technology,
        // and a masked field cannot be typed into.
        function test_masked_data() {
            return [
                { tag: "shown", masked: false, key: "alt_phone", text: "98123 45678", readOnly: false },
                { tag: "masked", masked: true, key: "alt_phone", text: "(981) XXX-XXXX", readOnly: true },
                { tag: "mangled shown as the prospect's phone, masked", masked: true, key: "mobile",
                  text: "+91 XXX-XXX-XXXX", readOnly: true },
                { tag: "words not masked", masked: true, key: "first_name", text: "Asha", readOnly: false },
            ]
        }
        function test_masked(data) {
            dialerPerms.masked = data.masked
            const c = make()
            const f = find(c, "value:" + data.key)
            compare(f.text, data.text)
            compare(f.readOnly, data.readOnly)
            compare(f.Accessible.name, Logic.prettyKey(data.key) + ": " + data.text)
        }

        // A stored disposition reads as the label of the call owner's catalogue (not the one of
        // the account the session works in), read-only, and leaving it keeps the key; other
        // fields stay as they are.
        function test_dispositionLabel_data() {
            return [
                { tag: "disposition", key: "disposition", value: "interested", text: "Interested", readOnly: true },
                { tag: "sub-disposition", key: "disposition_sub", value: "demo_booked", text: "Branch visit booked", readOnly: true },
                { tag: "key outside the catalogue", key: "disposition", value: "gone_cold", text: "Gone cold", readOnly: true },
                { tag: "other field", key: "city", value: "interested", text: "interested", readOnly: false },
            ]
        }
        function test_dispositionLabel(data) {
            dialer.dispositions = [{ "key": "interested", "label": "Another account's word", "children": [] }]
            call.outcomes = [{ "key": "interested", "label": "Interested",
                               "children": [{ "key": "demo_booked", "label": "Branch visit booked", "children": [] }] }]
            call.prospectData = [{ "key": data.key, "value": data.value }]
            const c = make()
            const f = find(c, "value:" + data.key)
            compare(f.text, data.text)
            compare(f.readOnly, data.readOnly)
            f.forceActiveFocus()
            find(c, "newKey").forceActiveFocus()
            compare(call.calls.filter(x => x.name === "setProspectField").map(x => x.args), [[data.key, data.value]])
        }

        // Leaving a field stores its whole text under the raw key; a masked field stores the
        // number it stands for, never the mask.
        function test_leaveField_data() {
            return [
                { tag: "edited", masked: false, key: "first_name", type: true, value: "Asha k" },
                { tag: "unchanged", masked: false, key: "first_name", type: false, value: "Asha" },
                { tag: "mangled phone stores the phone", masked: false, key: "mobile", type: false, value: "+91 98765 43210" },
                { tag: "masked keeps the number", masked: true, key: "alt_phone", type: false, value: "98123 45678" },
            ]
        }
        function test_leaveField(data) {
            dialerPerms.masked = data.masked
            const c = make()
            const f = find(c, "value:" + data.key)
            f.forceActiveFocus()
            if (data.type) {
                f.cursorPosition = f.text.length
                keyClick(Qt.Key_Space)
                keyClick(Qt.Key_K)
            }
            // Each key reached the controller as typing first.
            compare(call.calls.filter(x => x.name === "typeProspectField").map(x => x.args).slice(-1),
                    data.type ? [[data.key, data.value]] : [])
            find(c, "newKey").forceActiveFocus()
            compare(call.calls.filter(x => x.name === "setProspectField").map(x => x.args), [[data.key, data.value]])
        }

        // A field that shows an earlier call's edit not stored yet says so, to the eye and to
        // assistive technology, and keeps its text clear of the mark; the others do not.
        function test_unsavedMark_data() {
            return [
                { tag: "none", unsaved: [], marked: [] },
                { tag: "one", unsaved: ["alt_phone"], marked: ["alt_phone"] },
                { tag: "two", unsaved: ["first_name", "alt_phone"], marked: ["first_name", "alt_phone"] },
                { tag: "a key not shown", unsaved: ["gone"], marked: [] },
            ]
        }
        function test_unsavedMark(data) {
            call.prospectUnsaved = data.unsaved
            const c = make()
            for (const key of ["first_name", "mobile", "alt_phone"]) {
                const f = find(c, "value:" + key)
                const mark = find(f, "unsavedMark")
                const on = data.marked.indexOf(key) >= 0
                compare(mark.visible, on, key)
                compare(f.Accessible.name.endsWith(", Not saved yet"), on, key)
                if (on)
                    verify(f.rightPadding >= mark.implicitWidth + 8, key)
            }
        }

        function test_remove() {
            const c = make()
            mouseClick(find(c, "remove:mobile"))
            compare(call.calls, [{ "name": "removeProspectField", "args": ["mobile"] }])
        }

        // The key is trimmed, the value sent as typed; a blank key sends nothing and keeps both.
        function test_add_data() {
            return [
                { tag: "button", key: " city ", val: " Pune ", how: "button", args: [["city", " Pune "]] },
                { tag: "return in value", key: "city", val: "", how: "return", args: [["city", ""]] },
                { tag: "blank key", key: "   ", val: "Pune", how: "return", args: [] },
                { tag: "return in key", key: "city", val: "Pune", how: "returnInKey", args: [] },
            ]
        }
        function test_add(data) {
            const c = make()
            const k = find(c, "newKey")
            const v = find(c, "newVal")
            k.text = data.key
            v.text = data.val
            compare(find(c, "addBtn").enabled, data.key.trim() !== "")
            if (data.how === "button") {
                mouseClick(find(c, "addBtn"))
            } else {
                (data.how === "return" ? v : k).forceActiveFocus()
                keyClick(Qt.Key_Return)
            }
            compare(call.calls.filter(x => x.name === "setProspectField").map(x => x.args), data.args)
            const sent = data.args.length > 0
            compare(k.text, sent ? "" : data.key)
            compare(v.text, sent ? "" : data.val)
        }

        function test_saveButton_data() {
            return [
                { tag: "unsaved", st: "", id: "p-1", label: "Save", icon: "save", enabled: true, fill: Theme.brand },
                { tag: "saving", st: "saving", id: "p-1", label: "Saving…", icon: "save", enabled: false, fill: Theme.card },
                { tag: "saved", st: "saved", id: "p-1", label: "Saved", icon: "check", enabled: true, fill: Theme.green },
                { tag: "failed", st: "failed", id: "p-1", label: "Failed", icon: "x", enabled: true, fill: Theme.red },
                { tag: "unknown status", st: "odd", id: "p-1", label: "Save", icon: "save", enabled: true, fill: Theme.brand },
                { tag: "no record id", st: "saved", id: "", label: "Saved", icon: "check", enabled: false, fill: Theme.card },
            ]
        }
        function test_saveButton(data) {
            call.prospectSaveStatus = data.st
            call.prospectId = data.id
            const c = make()
            const b = find(c, "saveBtn")
            compare(b.label, data.label)
            compare(b.look.icon, data.icon)
            compare(b.enabled, data.enabled)
            compare(find(c, "saveFill").color, data.fill)
            compare(find(c, "saveFill").opacity, data.id !== "" ? 1 : 0.5)
            if (data.enabled) {
                mouseClick(b)
                compare(call.calls.map(x => x.name), ["saveProspectData"])
            }
        }

        // The record becoming unknown to the service while the pointer rests on Save: the button
        // stays on under it until the pointer moves; with the pointer away it turns off at once.
        function test_saveWaitsForTheRestingPointer_data() {
            return [
                { tag: "resting on Save", rests: true },
                { tag: "pointer away", rests: false }
            ]
        }
        function test_saveWaitsForTheRestingPointer(data) {
            mouseMove(host, host.width - 2, host.height - 2)
            const c = make()
            const b = find(c, "saveBtn")
            waitForRendering(c)
            if (data.rests) {
                mouseMove(b, b.width / 2, b.height / 2)
                Waits.frames(panelCase, host.Window.window, 1)
            }
            call.prospectId = ""
            Waits.frames(panelCase, host.Window.window, 2)
            compare(b.enabled, data.rests, "Save under the pointer")
            verify(c.waiting === data.rests, "waits")
            mouseMove(host, host.width - 2, host.height - 2)
            tryVerify(() => !b.enabled, Waits.ceiling, "Save stayed on once the pointer moved")
            verify(!c.waiting)
        }

        // Typing into a prospect editor holds a running wrap-up countdown; during the call there
        // is nothing to hold.
        function test_focusHolds_data() {
            return [
                { tag: "wrap-up, value field", state: "completed", field: "value:first_name", holds: true },
                { tag: "wrap-up, add row", state: "completed", field: "newVal", holds: true },
                { tag: "live call", state: "in-progress", field: "value:first_name", holds: false },
            ]
        }
        function test_focusHolds(data) {
            call.state = data.state
            const c = make()
            find(c, data.field).forceActiveFocus()
            compare(call.calls.map(x => x.name), data.holds ? ["holdWrapup"] : [])
            compare(call.wrapupHeld, data.holds)
        }
    }
}

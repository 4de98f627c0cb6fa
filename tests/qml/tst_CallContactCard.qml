// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer
import "../../qml/history/CallDetailLogic.js" as Logic

Item {
    id: host
    width: 600
    height: 600

    // Stands in for the history page.
    Item {
        id: fakePage
        property bool narrow: false
    }

    Component {
        id: cardComponent
        CallContactCard {
            width: host.width
            page: fakePage
        }
    }

    function fields(n) {
        const out = []
        for (let i = 1; i <= n; ++i)
            out.push({ "key": "field_" + i, "value": "value " + i })
        return out
    }

    TestCase {
        name: "CallContactCard"
        when: windowShown

        function init() {
            history.openCallId = ""
            history.prospect = ({})
            dialerPerms.masked = false
            fakePage.narrow = false
        }

        function makeCard(callId, prospect) {
            const c = createTemporaryObject(cardComponent, host)
            verify(c)
            openCall(callId, prospect)
            return c
        }
        // What the service does when a call opens or its detail updates.
        function openCall(callId, prospect) {
            history.openCallId = callId
            history.prospect = prospect
            history.detailChanged()
        }
        function rows(c) {
            const list = findChild(c, "fieldList")
            list.forceLayout()
            return list
        }

        function test_heights_data() {
            return [
                { tag: "0", n: 0, collapsed: 76, expanded: 76, full: 76 },
                { tag: "1", n: 1, collapsed: 106, expanded: 106, full: 106 },
                { tag: "3", n: 3, collapsed: 170, expanded: 170, full: 170 },
                { tag: "4", n: 4, collapsed: 206, expanded: 238, full: 238 },
                { tag: "6", n: 6, collapsed: 206, expanded: 302, full: 302 },
                { tag: "7", n: 7, collapsed: 206, expanded: 320, full: 334 },
                { tag: "10", n: 10, collapsed: 206, expanded: 320, full: 430 }
            ]
        }
        function test_heights(d) {
            compare(Logic.cardPreferredHeight(d.n, 3, false), d.collapsed)
            compare(Logic.cardPreferredHeight(d.n, 3, true), d.expanded)
            compare(Logic.cardFullHeight(d.n, 3), d.full)
            const c = makeCard("c1", { "name": "Ravi", "data": host.fields(d.n) })
            compare(c.height, d.collapsed)
            compare(c.fullH, d.full)
            compare(findChild(c, "toggleRow").visible, d.n > 3)
            compare(rows(c).count, Math.min(d.n, 3))
            c.expanded = true
            compare(c.height, d.expanded)
            compare(rows(c).count, d.n)
        }

        function test_toggle_data() {
            return [
                { tag: "4 fields", n: 4, closed: "Show all 4 fields", scrolls: false },
                { tag: "10 fields", n: 10, closed: "Show all 10 fields", scrolls: true }
            ]
        }
        function test_toggle(d) {
            const c = makeCard("c1", { "name": "Ravi", "data": host.fields(d.n) })
            const toggle = findChild(c, "toggleRow")
            const list = rows(c)
            compare(findChild(c, "toggleText").text, d.closed)
            compare(list.interactive, false)
            waitForRendering(c)
            mouseClick(toggle)
            compare(c.expanded, true)
            compare(findChild(c, "toggleText").text, "Show less")
            compare(list.interactive, true)
            waitForRendering(c)
            list.forceLayout()
            compare(list.overflow, d.scrolls)
            compare(findChild(c, "fieldScroll").size < 1, d.scrolls)
            compare(list.itemAtIndex(0).width, list.width - (d.scrolls ? 14 : 0))
            mouseClick(toggle)
            compare(c.expanded, false)
        }

        function test_visible_data() {
            return [
                { tag: "name", id: "c1", p: { "name": "Ravi" }, shown: true },
                { tag: "no call open", id: "", p: { "name": "Ravi" }, shown: false },
                { tag: "empty name with fields", id: "c1", p: { "name": "", "data": host.fields(2) }, shown: false },
                { tag: "no prospect", id: "c1", p: {}, shown: false }
            ]
        }
        function test_visible(d) {
            const c = makeCard(d.id, d.p)
            compare(c.visible, d.shown)
        }

        function test_nameLine_data() {
            return [
                { tag: "no phone", masked: false, p: { "name": "Ravi", "phone": "" }, line: "Ravi" },
                { tag: "phone", masked: false, p: { "name": "Ravi", "phone": "+919812345678" }, line: "Ravi   ·   +91 98123 45678" },
                { tag: "masked", masked: true, p: { "name": "Ravi", "phone": "+919812345678" }, line: "Ravi   ·   +91 XXX-XXX-XXXX" },
                { tag: "number as name, masked", masked: true, p: { "name": "9812300456", "phone": "" }, line: "(981) XXX-XXXX" },
                { tag: "right-to-left name", masked: false, p: { "name": "محمد العلي", "phone": "+917097318539" },
                  line: "محمد العلي   ·   +91 70973 18539" }
            ]
        }
        // The name keeps its own direction and the number runs left to right, "+" in front; the
        // line starts by the card's left edge.
        function test_nameLine(d) {
            dialerPerms.masked = d.masked
            const c = makeCard("c1", d.p)
            const line = findChild(c, "nameLine")
            const parts = d.line.split("   ·   ")
            compare(line.text, "\u2068" + parts[0] + "\u2069" + (parts.length > 1 ? "   ·   \u2066" + parts[1] + "\u2069" : ""))
            compare(line.Accessible.name, d.line)
            compare(line.effectiveHorizontalAlignment, Text.AlignLeft)
        }

        // Keys and values show as a person reads them; a masked agent sees a stored number masked.
        function test_fieldRow_data() {
            return [
                { tag: "yes/no", masked: false, f: { "key": "non_payment_reason", "value": "true" }, key: "Non Payment Reason", value: "Yes" },
                { tag: "number", masked: false, f: { "key": "alt", "value": "9812300456" }, key: "Alt", value: "9812300456" },
                { tag: "number masked", masked: true, f: { "key": "alt", "value": "9812300456" }, key: "Alt", value: "(981) XXX-XXXX" },
                { tag: "words kept", masked: true, f: { "key": "note", "value": "call at 5" }, key: "Note", value: "call at 5" },
                { tag: "address as JSON", masked: false, f: { "key": "address", "value": "{\"city\":\"Pune\",\"pin\":\"411001\"}" },
                  key: "Address", value: "Pune, 411001" },
                { tag: "address masked", masked: true, f: { "key": "address", "value": "{\"phone\":\"9812300456\"}" },
                  key: "Address", value: "(981) XXX-XXXX" }
            ]
        }
        function test_fieldRow(d) {
            dialerPerms.masked = d.masked
            const c = makeCard("c1", { "name": "Ravi", "data": [d.f] })
            const row = rows(c).itemAtIndex(0)
            compare(findChild(row, "fieldKey").text, d.key)
            compare(findChild(row, "fieldValue").text, d.value)
            compare(findChild(row, "fieldValue").textFormat, Text.PlainText)
            compare(row.Accessible.name, d.key + ": " + d.value)
        }

        function test_keyWidth_data() {
            return [{ tag: "wide", narrow: false, w: 150 }, { tag: "narrow", narrow: true, w: 104 }]
        }
        function test_keyWidth(d) {
            fakePage.narrow = d.narrow
            const c = makeCard("c1", { "name": "Ravi", "data": host.fields(1) })
            waitForRendering(c)
            compare(findChild(rows(c).itemAtIndex(0), "fieldKey").width, d.w)
        }

        // Only another call collapses the card; updates of the open call keep it expanded.
        function test_resetOnlyForAnotherCall_data() {
            return [
                { tag: "update of the open call", next: "c1", expanded: true },
                { tag: "another call", next: "c2", expanded: false },
                { tag: "service reset", next: "", expanded: false }
            ]
        }
        function test_resetOnlyForAnotherCall(d) {
            const c = makeCard("c1", { "name": "Ravi", "data": host.fields(5) })
            c.expanded = true
            openCall(d.next, { "name": "Ravi", "data": host.fields(5) })
            compare(c.expanded, d.expanded)
        }
    }
}

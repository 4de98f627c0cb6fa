// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import "../../qml/kit/CallingTokens.js" as CallingTokens

TestCase {
    name: "CallingTokens"

    function test_origin_data() {
        return [
            { tag: "10 digits", label: "Sales (98765 43210)", origin: "IN" },
            { tag: "12 from 91", label: "+91 98765 43210", origin: "IN" },
            { tag: "11 from 0", label: "098765 43210", origin: "IN" },
            { tag: "11 other", label: "198765 43210", origin: "INTL" },
            { tag: "12 not 91", label: "+44 7911 123456", origin: "INTL" },
            { tag: "short", label: "12345", origin: "INTL" },
            { tag: "13 digits", label: "+1 234 567 890 1234", origin: "INTL" },
            { tag: "no digits", label: "Main line", origin: "" },
            { tag: "absent", label: undefined, origin: "" },
            { tag: "caption digit", label: "Line 2 (98765 43210)", origin: "INTL" },
            { tag: "caption zero", label: "Line 0 (98765 43210)", origin: "IN" },
        ]
    }
    function test_origin(data) {
        compare(CallingTokens.originOf(data.label), data.origin)
    }

    function test_chipDigits_data() {
        return [
            { tag: "12 digits keep last ten", label: "+91 98765 43210", digits: "9876543210" },
            { tag: "fewer", label: "Desk 555-1234", digits: "5551234" },
            { tag: "none", label: "Main line", digits: "" },
        ]
    }
    function test_chipDigits(data) {
        compare(CallingTokens.chipDigits(data.label), data.digits)
    }

    readonly property var list: [
        { id: "a", name: "Alpha (+91 98765 00001)" },
        { id: "b", name: "Bravo (+91 98765 00002)" },
        { id: "c", name: "charlie desk (020 7946 0003)" },
    ]

    function ids(rows) { return rows.map(r => r.id).join(",") }

    function test_filter_data() {
        return [
            { tag: "empty query keeps order", query: "", recent: [], ids: "a,b,c" },
            { tag: "recent first, newest first", query: "", recent: ["b", "a"], ids: "b,a,c" },
            { tag: "unknown recents ignored", query: "", recent: ["x", "c"], ids: "c,a,b" },
            { tag: "blanks list all", query: "   ", recent: [], ids: "a,b,c" },
            { tag: "caps find lower", query: "CHARLIE", recent: [], ids: "c" },
            { tag: "lower finds caps", query: "bravo", recent: [], ids: "b" },
            { tag: "digits through separators", query: "98765-0000-2", recent: [], ids: "b" },
            { tag: "letters and digits", query: "zz 0003", recent: [], ids: "c" },
            { tag: "digit run across groups", query: "6500", recent: [], ids: "a,b" },
            { tag: "no match", query: "zulu", recent: [], ids: "" },
            { tag: "recent match leads", query: "98765", recent: ["b"], ids: "b,a" },
        ]
    }
    function test_filter(data) {
        compare(ids(CallingTokens.filter(list, data.query, data.recent)), data.ids)
    }

    function test_texts_data() {
        return [
            { tag: "loading", loading: true, tokens: list, sel: "x", cur: "y", box: "Loading…" },
            { tag: "empty", loading: false, tokens: [], sel: "", cur: "", box: "No numbers available" },
            { tag: "selected name", loading: false, tokens: list, sel: "Alpha", cur: "Bravo", box: "Alpha" },
            { tag: "stale id shows current", loading: false, tokens: list, sel: "", cur: "Bravo", box: "Bravo" },
        ]
    }
    function test_texts(data) {
        compare(CallingTokens.boxText(data.loading, data.tokens, data.sel, data.cur), data.box)
    }

    function test_lines() {
        compare(CallingTokens.countLine(0, 42), "No number matches")
        compare(CallingTokens.countLine(3, 42), "3 of 42")
        compare(CallingTokens.hint([]), "The number your call will come from")
        compare(CallingTokens.hint(["x"]), "The number your call will come from — recent ones first")
        compare(CallingTokens.nameFor(list, "b"), list[1].name)
        compare(CallingTokens.nameFor(list, "zz"), "")
    }
}

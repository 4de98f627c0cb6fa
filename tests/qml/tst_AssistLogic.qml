// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer
import "../../qml/incall/AssistLogic.js" as AssistLogic

TestCase {
    name: "AssistLogic"

    ListModel { id: keyed }

    function stage(id, covered, total, items) {
        return { "id": id, "title": "T " + id, "covered": covered, "total": total, "items": items || [] }
    }

    function test_reasonText_data() {
        return [
            { tag: "not entitled", r: "not_entitled", text: "Call Assist isn't enabled for this account." },
            { tag: "no playbook", r: "no_playbook", text: "No call playbook is set up for this agent yet." },
            { tag: "load failed", r: "load_failed", text: "Call Assist couldn't load for this call." },
            { tag: "empty", r: "", text: "Call Assist is unavailable for this call." },
            { tag: "unknown code", r: "quota", text: "Call Assist is unavailable for this call." },
            { tag: "case differs", r: "Load_Failed", text: "Call Assist is unavailable for this call." }
        ]
    }
    function test_reasonText(d) {
        compare(AssistLogic.reasonText(d.r), d.text)
    }

    function test_cards_data() {
        const cards = [{ "id": "a", "kind": "objection" }, { "id": "b", "kind": "violation" },
                       { "id": "c" }, { "id": "d", "kind": "Violation" }, { "id": "b", "kind": "sentiment" }]
        return [
            { tag: "situation", cards: cards, id: "a", list: "sit" },
            { tag: "rule", cards: cards, id: "b", list: "rule" },
            { tag: "no kind is a situation", cards: cards, id: "c", list: "sit" },
            { tag: "kind differs in case", cards: cards, id: "d", list: "sit" },
            { tag: "unknown id", cards: cards, id: "zz", list: "" },
            { tag: "empty id finds nothing", cards: [{ "id": "", "kind": "violation" }], id: "", list: "" }
        ]
    }
    function test_cards(d) {
        compare(AssistLogic.listFor(d.cards, d.id), d.list)
        const split = AssistLogic.splitCards(d.cards)
        compare(split.sit.length + split.rule.length, d.cards.length)
    }

    function test_cardSplitKeepsOrder() {
        const split = AssistLogic.splitCards([{ "id": "r1", "kind": "violation" }, { "id": "s1" },
                                              { "id": "r2", "kind": "violation" }, { "id": "s2", "kind": "x" }])
        compare(split.sit.map(c => c.id), ["s1", "s2"])
        compare(split.rule.map(c => c.id), ["r1", "r2"])
    }

    function test_answers_data() {
        const a = [{ "id": "n" }, { "id": "m" }, { "id": "o" }, { "id": "" }]
        return [
            { tag: "nothing faded", faded: {}, live: ["n", "m", "o", ""], fold: "3 earlier" },
            { tag: "older faded", faded: { "m": true }, live: ["n", "o", ""], fold: "2 earlier" },
            { tag: "newest faded", faded: { "n": true, "o": true }, live: ["m", ""], fold: "1 earlier" },
            { tag: "empty id never fades", faded: { "": true }, live: ["n", "m", "o", ""], fold: "3 earlier" }
        ].map(r => Object.assign(r, { answers: a }))
    }
    function test_answers(d) {
        const live = AssistLogic.liveAnswers(d.answers, d.faded)
        compare(live.map(x => x.id), d.live)
        compare(AssistLogic.foldLabel(false, live.length), d.fold)
        compare(AssistLogic.foldLabel(true, live.length), "Hide earlier answers")
    }

    function test_withFaded() {
        const a = {}
        const b = AssistLogic.withFaded(a, "x")
        verify(b !== a, "a new object, so the binding re-evaluates")
        compare(b.x, true)
        compare(AssistLogic.withFaded(b, "").x, true)
        compare(Object.keys(AssistLogic.withFaded(b, "y")).sort(), ["x", "y"])
    }

    function test_answerLook_data() {
        return [
            { tag: "pending", a: { "pending": true }, look: "pending", fades: false },
            { tag: "found", a: { "pending": false, "found": true }, look: "found", fades: false },
            { tag: "not found", a: { "pending": false, "found": false }, look: "missing", fades: false },
            { tag: "no reply", a: { "pending": false, "error": "no_reply" }, look: "missing", fades: false },
            { tag: "auto found", a: { "auto": true, "found": true }, look: "found", fades: true },
            { tag: "auto still pending", a: { "auto": true, "pending": true }, look: "pending", fades: false },
            { tag: "auto truthy but not true", a: { "auto": 1, "found": true }, look: "found", fades: false }
        ]
    }
    function test_answerLook(d) {
        compare(AssistLogic.answerLook(d.a), d.look)
        compare(AssistLogic.fadesItself(d.a), d.fades)
    }

    function test_activeStage_data() {
        const s1 = stage("s1", 2, 2), s2 = stage("s2", 0, 0), s3 = stage("s3", 1, 3), s4 = stage("s4", 0, 2)
        return [
            { tag: "first unfinished", stages: [s1, s2, s3, s4], pin: "", active: "s3", shown: ["s3", "s4"], idx: 3 },
            { tag: "a stage without items is passed over", stages: [s2, s4], pin: "", active: "s4", shown: ["s4"], idx: 2 },
            { tag: "all done: the last", stages: [s1, stage("s5", 1, 1)], pin: "", active: "s5", shown: ["s5"], idx: 2 },
            { tag: "pinned complete stage", stages: [s1, s3, s4], pin: "s1", active: "s1", shown: ["s1", "s3"], idx: 1 },
            { tag: "pinned empty stage", stages: [s1, s2, s3], pin: "s2", active: "s2", shown: ["s2", "s3"], idx: 2 },
            { tag: "pin not listed follows the call", stages: [s1, s3], pin: "gone", active: "s3", shown: ["s3"], idx: 2 },
            { tag: "only items-less stages: the last", stages: [s2, stage("s6", 0, 0)], pin: "", active: "s6", shown: ["s6"], idx: 2 },
            { tag: "no stages", stages: [], pin: "s1", active: "", shown: [], idx: 0 }
        ]
    }
    function test_activeStage(d) {
        const active = AssistLogic.activeStage(d.stages, d.pin)
        compare(active, d.active)
        const shown = AssistLogic.shownStages(d.stages, active)
        compare(shown.map(e => e.s.id), d.shown)
        if (shown.length > 0) {
            compare(shown[0].idx, d.idx)
            compare(shown[0].ahead, false)
        }
        if (shown.length > 1) {
            compare(shown[1].idx, d.idx + 1)
            compare(shown[1].ahead, true)
        }
    }

    function test_nextItemLabel_data() {
        const items = [{ "id": "i1", "label": "Greet", "covered": true },
                       { "id": "i2", "label": "Verify", "covered": false },
                       { "id": "i3", "label": "Close", "covered": false }]
        return [
            { tag: "first uncovered", stages: [stage("a", 1, 3, items)], active: "a", label: "Verify" },
            { tag: "all covered", stages: [stage("a", 1, 1, [items[0]])], active: "a", label: "" },
            { tag: "other stage", stages: [stage("a", 1, 3, items), stage("b", 0, 0)], active: "b", label: "" }
        ]
    }
    function test_nextItemLabel(d) {
        compare(AssistLogic.nextItemLabel(d.stages, d.active), d.label)
    }

    function test_bar_data() {
        return [
            { tag: "done and open", s: stage("a", 2, 2), open: true, hover: false, look: "green" },
            { tag: "open", s: stage("a", 1, 2), open: true, hover: true, look: "brand" },
            { tag: "empty stage never done", s: stage("a", 0, 0), open: false, hover: false, look: "idle" },
            { tag: "hovered", s: stage("a", 0, 2), open: false, hover: true, look: "hover" }
        ]
    }
    function test_bar(d) {
        compare(AssistLogic.barLook(AssistLogic.isDone(d.s), d.open, d.hover), d.look)
    }

    function test_tappedStage() {
        compare(AssistLogic.tappedStage("s2", false), "s2")
        compare(AssistLogic.tappedStage("s2", true), "")
    }

    function test_stamp_data() {
        return [
            { tag: "auto 75 s", source: "auto", at: 75, text: "✦ 1:15" },
            { tag: "manual 75 s", source: "manual", at: 75, text: "1:15" },
            { tag: "minutes not folded", source: "", at: 3725, text: "62:05" },
            { tag: "fraction dropped", source: "", at: 59.9, text: "0:59" },
            { tag: "under ten seconds", source: "auto", at: 7, text: "✦ 0:07" }
        ]
    }
    function test_stamp(d) {
        compare(AssistLogic.stamp(d.source, d.at), d.text)
    }

    function test_showsStamp_data() {
        return [
            { tag: "covered with time", item: { "covered": true, "coveredAt": 12 }, shows: true },
            { tag: "covered at 0", item: { "covered": true, "coveredAt": 0 }, shows: false },
            { tag: "covered without time", item: { "covered": true }, shows: false },
            { tag: "not covered", item: { "covered": false, "coveredAt": 12 }, shows: false }
        ]
    }
    function test_showsStamp(d) {
        compare(AssistLogic.showsStamp(d.item), d.shows)
    }

    function test_listToggles() {
        compare(AssistLogic.toggledList("", "sit"), "sit")
        compare(AssistLogic.toggledList("rule", "sit"), "sit")
        compare(AssistLogic.toggledList("sit", "sit"), "")
        compare(AssistLogic.listLook(true, false), "alerting")
        compare(AssistLogic.listLook(true, true), "alerting")
        compare(AssistLogic.listLook(false, true), "open")
        compare(AssistLogic.listLook(false, false), "closed")
    }

    // A held list shows the rows it showed: as they are while they are the same rows, else the
    // last list that had them.
    function test_heldRows_data() {
        const a = [{ "id": "a", "n": 1 }, { "id": "b", "n": 1 }]
        const ticked = [{ "id": "a", "n": 2 }, { "id": "b", "n": 2 }]
        const grown = ticked.concat([{ "id": "c" }])
        return [
            { tag: "same rows, new contents", live: ticked, shown: ["a#0", "b#0"], kept: a, want: ticked },
            { tag: "a row came", live: grown, shown: ["a#0", "b#0"], kept: a, want: a },
            { tag: "a row went", live: [ticked[1]], shown: ["a#0", "b#0"], kept: a, want: a },
            { tag: "reordered", live: [ticked[1], ticked[0]], shown: ["a#0", "b#0"], kept: a, want: a },
            { tag: "the rows taken", live: grown, shown: ["a#0", "b#0", "c#0"], kept: a, want: grown },
            { tag: "all gone, none shown", live: [], shown: [], kept: a, want: [] },
            { tag: "nothing kept", live: grown, shown: ["a#0"], kept: undefined, want: [] }
        ]
    }
    function test_heldRows(d) {
        compare(JSON.stringify(AssistLogic.heldRows(d.live, d.shown, d.kept)), JSON.stringify(d.want))
    }

    function test_keysOf() {
        compare(AssistLogic.keysOf([{ "id": "a" }, { "id": "" }, { "id": "a" }, {}]), ["a#0", "#0", "a#1", "#1"])
        compare(AssistLogic.byKey([{ "id": "a", "n": 1 }, { "id": "a", "n": 2 }], "a#1").n, 2)
        compare(AssistLogic.byKey([], "a#0"), {})
    }

    // The model ends equal to the keys, and rows that stay are never removed and re-added.
    function test_syncKeys_data() {
        return [
            { tag: "append", from: ["a", "b"], to: ["a", "b", "c"], removed: 0 },
            { tag: "prepend", from: ["a", "b"], to: ["n", "a", "b"], removed: 0 },
            { tag: "drop one", from: ["a", "b", "c"], to: ["a", "c"], removed: 1 },
            { tag: "reorder", from: ["a", "b", "c"], to: ["c", "a", "b"], removed: 0 },
            { tag: "same", from: ["a", "b"], to: ["a", "b"], removed: 0 },
            { tag: "clear", from: ["a", "b"], to: [], removed: 2 }
        ]
    }
    function test_syncKeys(d) {
        keyed.clear()
        AssistLogic.syncKeys(keyed, d.from)
        let removed = 0
        const onRemoved = (parent, first, last) => { removed += last - first + 1 }
        keyed.rowsRemoved.connect(onRemoved)
        AssistLogic.syncKeys(keyed, d.to)
        keyed.rowsRemoved.disconnect(onRemoved)
        const got = []
        for (let i = 0; i < keyed.count; ++i)
            got.push(keyed.get(i).key)
        compare(got, d.to)
        compare(removed, d.removed)
    }
}

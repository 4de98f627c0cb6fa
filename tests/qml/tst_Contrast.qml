// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer
import "support/Contrast.js" as Contrast

// Text and glyphs stay readable in both modes: every colour the screens draw text or icons in,
// against the layers the screens draw it on, reaches 4.5:1 (text) or 3:1 (icons, large text).
TestCase {
    id: testCase
    name: "Contrast"

    readonly property real text: 4.5
    readonly property real glyph: 3.0
    // A control's outline drawn as a thin wash: as visible in light mode as in dark.
    readonly property real outline: 1.2

    function cleanup() { Theme.dark = false }

    // The kit's own drawings, read as they are drawn in the current mode.
    FocusRing { id: ringProbe }
    ActionButton { id: buttonProbe; label: "Probe" }
    VScrollBar { id: thumbProbe; size: 0.5 }
    CallBar { id: barProbe; visible: false }
    Component { id: sheetComponent; IncomingOverlay { visible: false } }
    // A contact row at rest, with its call button, and the version card's outlined update action.
    ContactRow { id: contactProbe; name: "Ravi Kumar"; phone: "+919812345678"; width: 420; visible: false }
    VersionCardButton { id: updateProbe; label: "Check for updates"; visible: false }
    // The failure strips of the Calls page and of the report pages, and the weekly card's notes.
    Component { id: callsPageComponent; AnalyticsScreen { visible: false; width: 800; height: 600 } }
    Component { id: weeklyCardComponent; WeeklyStatsCard { visible: false; width: 360 } }
    TotalsError { id: reportStripProbe; message: "Probe"; visible: false }
    property var _callsPage: null
    property var _weeklyCard: null
    function callsPage() {
        if (!_callsPage)
            _callsPage = callsPageComponent.createObject(testCase)
        return _callsPage
    }
    function weeklyCard() {
        if (!_weeklyCard)
            _weeklyCard = weeklyCardComponent.createObject(testCase)
        return _weeklyCard
    }
    // The playbook's stage ahead, as the assist panel draws it under the stage in play.
    StageBlock {
        id: aheadProbe
        visible: false
        width: 320
        stageCount: 3
        entry: ({ "idx": 3, "ahead": true, "s": { "id": "close", "title": "Closing", "covered": 2, "total": 3, "items": [
            { "id": "next", "label": "Agree the next step", "mandatory": true, "covered": false },
            { "id": "rate", "label": "Quote the rate", "covered": true, "coveredAt": 75, "source": "ai" },
            { "id": "thanks", "label": "Thank the customer", "covered": true, "coveredAt": 80, "source": "auto" }
        ] } })
    }
    // The first item under `top` whose `key` is `value`.
    function part(top, key, value) {
        const stack = [top]
        while (stack.length) {
            const it = stack.pop()
            if (it !== top && it[key] === value)
                return it
            for (let i = 0; i < it.children.length; ++i)
                stack.push(it.children[i])
        }
        verify(false, "nothing with " + key + " " + value)
    }
    // An item's colour as drawn: its alpha times every fade between it and `top`.
    function drawn(item, top) {
        let k = 1
        for (let p = item; p && p !== top; p = p.parent)
            k *= p.opacity
        return Qt.rgba(item.color.r, item.color.g, item.color.b, item.color.a * k)
    }
    function ahead(key, value) { return () => drawn(part(aheadProbe, key, value), aheadProbe) }
    // The dialer's number box and the contacts page, whose text fields show the keyboard's ring.
    NumberEntry { id: numberProbe; visible: false }
    Component { id: contactsComponent; ContactsScreen { visible: false } }
    property var _contacts: null
    function searchRing() {
        if (!_contacts)
            _contacts = contactsComponent.createObject(testCase)
        return findChild(findChild(_contacts, "searchBox"), "focusRing")
    }
    function callButton() { return findChild(contactProbe, "callButton") }
    function callGlyph() { return findChild(callButton(), "callGlyph") }
    property var _sheet: null
    function sheetProbe() {
        if (!_sheet)
            _sheet = sheetComponent.createObject(testCase)
        return _sheet
    }

    // A colour of a row: a Theme token name, a literal, {t, a} (its red, green and blue at
    // alpha a), {dark, light} (chosen by mode), or a function reading a drawn item.
    function ink(paint) {
        if (typeof paint === "function")
            return paint()
        if (typeof paint === "string") {
            if (paint.charAt(0) === "#" || paint === "white" || paint === "black")
                return Qt.color(paint)
            verify(Theme[paint] !== undefined, "no token " + paint)
            return Theme[paint]
        }
        if (paint.r !== undefined)
            return paint
        if (paint.t !== undefined) {
            const c = ink(paint.t)
            return Qt.rgba(c.r, c.g, c.b, paint.a)
        }
        return ink(Theme.dark ? paint.dark : paint.light)
    }
    function tint(paint, a) { return { t: paint, a: a } }

    // Bottoms of the layer lists: "page" is the window's gradient, checked at both ends.
    readonly property var sidebar: ({ dark: "#0B0C0F", light: "#FFFFFF" })
    readonly property var violet: "#7C3AED"
    readonly property var mint: "#40B87A"
    readonly property var amberWash: "#F59E12"

    // [where, colour, layers beneath (bottom first), minimum, fade of the top layer with it]
    function rows() {
        const r = []
        const surfaces = [
            ["page", ["page"]], ["card", ["page", "card"]], ["surface", ["page", "surface"]],
            ["raised", ["page", "surfaceHi"]], ["recessed", ["page", "surfaceDeep"]],
            ["panel", ["surfacePanel"]], ["popup", ["bgTop"]], ["field", ["page", "surface", "cardInput"]],
            ["panel field", ["surfacePanel", "cardInput"]], ["hovered row", ["page", "surface", "surfaceHover"]],
            ["selected row", ["page", "surface", "brandSoft"]], ["tooltip", ["bgTop"]],
        ]
        for (const tier of ["text", "textDim", "textFaint"])
            for (const s of surfaces)
                r.push(["text tiers: " + tier + " on " + s[0], tier, s[1], text])

        // Accent inks: links, chosen rows, avatars' initials, tags.
        for (const s of [["page", ["page"]], ["card", ["page", "card"]], ["popup", ["bgTop"]],
                         ["selected row", ["page", "surface", "brandSoft"]],
                         ["starred row chip", ["bgTop", "brandSoft", "brandSoft"]],
                         ["sidebar, active row", [sidebar, "brandSoft"]], ["panel", ["surfacePanel", "brandSoft"]]])
            r.push(["accent: brandLight on " + s[0], "brandLight", s[1], text])
        // The keyboard's focus ring, around controls on every surface.
        for (const s of [["page", ["page"]], ["card", ["page", "card"]], ["popup", ["bgTop"]],
                         ["sidebar", [sidebar]], ["panel", ["surfacePanel"]], ["raised", ["page", "surfaceHi"]]])
            r.push(["focus ring on " + s[0], () => ringProbe.border.color, s[1], glyph])
        r.push(["action button focus ring", () => findChild(buttonProbe, "focusRing").border.color, ["page", "card"], glyph])
        r.push(["avatar: initials on a contact row", "brandLight", ["page", "surface", "brandSoft"], text])
        r.push(["avatar: initials on the chosen contact", "brandLight", ["page", "surface", "brandSoft", "brandSoft"], text])
        r.push(["avatar: in-call initial", "white", ["page", "surfaceHi", "brand"], text])
        r.push(["avatar: history direction out", "brandLight", ["page", "surface", tint(violet, 0.18)], glyph])
        r.push(["avatar: history direction in", "green", ["page", "surface", tint("#21C45E", 0.18)], glyph])
        r.push(["tag: INTL on a chip", "brandLight", ["page", "card", tint(violet, 0.20)], text])
        r.push(["tag: INTL on a row", "brandLight", ["bgTop", tint(violet, 0.18)], text])
        r.push(["tag: IN on a chip", "green", ["page", "card", tint(mint, 0.18)], text])
        r.push(["tag: IN on a row", "green", ["bgTop", tint(mint, 0.16)], text])
        r.push(["tag: RECENT", "textDim", ["bgTop", tint("white", 0.07)], text])
        r.push(["chip: active calling number", "text", ["page", "card", tint(violet, 0.22)], text])
        r.push(["chip: badge glyph", "brandLight", ["page", "card", tint(violet, 0.15)], glyph])
        r.push(["language: open pill", "text", ["page", "surfaceDeep", tint(violet, 0.16)], text])
        r.push(["language: hovered row", "text", ["bgTop", tint(violet, 0.14)], text])

        // Status colours as text and glyphs, plain and on their own tints.
        for (const st of ["green", "amber", "red"]) {
            for (const s of [["page", ["page"]], ["card", ["page", "card"]], ["recessed", ["page", "surfaceDeep"]],
                             ["panel", ["surfacePanel"]], ["sidebar", [sidebar]], ["popup", ["bgTop"]]])
                r.push(["status: " + st + " on " + s[0], st, s[1], text])
            r.push(["status: " + st + " pill", st, ["page", "surfaceSubtle", tint(st, 0.16)], text])
            r.push(["status: " + st + " chosen row", st, ["bgTop", tint(st, 0.14)], glyph])
            r.push(["status: " + st + " chip in the call header", st, ["page", "surfaceHi", tint(st, 0.12)], text])
            r.push(["status: " + st + " banner", st, ["page", "surfaceDeep", tint(st, 0.14)], text])
            r.push(["status: " + st + " badge glyph", st, ["page", "surface", tint(st, 0.15)], glyph])
        }
        for (const g of ["green", "emerald", "amber", "textDim"])
            r.push(["status: grade chip " + g + " on a starred row", g, ["bgTop", "brandSoft", tint(g, 0.08)], text])
        r.push(["status: agent purpose on a starred row", "emerald", ["bgTop", "brandSoft"], text])
        r.push(["status: traffic saving", "green", ["page", "surfaceSubtle", tint("#2E8C5C", 0.16)], text])
        for (const s of [["card field", ["page", "card", "cardInput"]], ["panel field", ["surfacePanel", "cardInput"]]])
            r.push(["status: not-saved mark in a " + s[0], "amber", s[1], text])
        r.push(["status: amber hint", "amber", ["page", "surfaceDeep", tint(amberWash, 0.11)], text])
        r.push(["status: amber hint on a panel", "amber", ["surfacePanel", tint(amberWash, 0.11)], text])
        r.push(["status: queue badge", "amber", ["page", "surfaceHi", tint(amberWash, 0.16)], text])
        r.push(["status: noise cancel locked", "red", ["page", "surfaceHi", tint("#E6474D", 0.10)], text])
        r.push(["status: noise cancel locked in the setup card", "red", ["page", "card", tint("#E6474D", 0.12)], text])
        r.push(["status: import failed", "red", ["page", "surface", tint("red", 0.10)], text])
        for (const tone of ["green", "amber", "red", "textDim", { dark: "#F97316", light: "#B23C0B" }])
            r.push(["status: history status " + (tone.dark ? "orange" : tone), tone,
                    ["page", "surface", tint("white", 0.05)], text])

        // Inks on solid fills.
        for (const f of ["brand", "brandDark"])
            r.push(["fill: white on " + f, "white", ["page", f], text])
        r.push(["fill: white on the pressed green", "white", ["page", "greenDark"], text])
        r.push(["fill: white glyph on green", "white", ["page", "green"], glyph])
        r.push(["fill: white badge on red", "white", ["page", "redDark"], text])
        r.push(["fill: white glyph on red", "white", ["page", "red"], glyph])
        r.push(["fill: copilot card text", "white", ["page", "brandDark", tint("white", 0.16)], text])
        r.push(["fill: copilot card hint", tint("white", 0.74), ["page", "brandDark"], text])

        // The in-call controls: round buttons under the transcript and pills of the simple bar.
        for (const s of [["page", ["page"]], ["panel", ["surfacePanel"]]]) {
            r.push(["in-call: glyph on a round control, " + s[0], "text", s[1].concat(["surfaceHover"]), glyph])
            r.push(["in-call: glyph on a hovered round control, " + s[0], "text", s[1].concat(["buttonBorder"]), glyph])
            r.push(["in-call: muted glyph, " + s[0], () => barProbe.heldInk, s[1].concat([() => barProbe.heldFill]), glyph])
            r.push(["in-call: adding glyph, " + s[0], "brandLight", s[1].concat(["surfaceHover"]), glyph])
            r.push(["in-call: caption, " + s[0], "textDim", s[1], text])
            r.push(["in-call: held caption, " + s[0], "amber", s[1], text])
            r.push(["in-call: round control outline, " + s[0], "buttonBorder", s[1], outline])
        }
        r.push(["in-call: pill word", "text", ["page", "surfaceHi", "surfaceHover"], text])
        r.push(["in-call: pill word, on", "amber", ["page", "surfaceHi", tint(amberWash, 0.14)], text])
        r.push(["in-call: pill outline", "buttonBorder", ["page", "surfaceHi"], outline])
        for (const s of [["card", ["page", "card"]], ["popup", ["bgTop"]], ["panel", ["surfacePanel"]]])
            r.push(["scroll bar thumb on " + s[0], () => thumbProbe.wash(0.24), s[1], outline])
        r.push(["in-call: status chip, ringing", "amber", ["page", "surfaceHi", tint("amber", 0.12)], text])
        r.push(["in-call: status chip, idle", "textDim", ["page", "surfaceHi", tint("textDim", 0.12)], text])
        r.push(["in-call: noise cancel on", "text", ["page", "surfaceHi", "brandSoft"], text])
        r.push(["in-call: noise cancel on glyph", "brandLight", ["page", "surfaceHi", "brandSoft"], glyph])
        r.push(["in-call: noise cancel off", "textDim", ["page", "surfaceHi", "surfaceSubtle"], text])
        r.push(["in-call: end button glyph", "white", ["page", "#f43f5e"], glyph])
        r.push(["in-call: wrap-up done", "white", ["page", "greenDark"], text])
        r.push(["in-call: end call word", "white", ["page", "surfaceHi", "redDark"], text])

        // Transcript bubbles, live and in history; a line still being heard is faded.
        for (const s of [["in call", ["page", "surfaceDeep"]], ["in history", ["page", "surface", "surfaceDeep"]]]) {
            r.push(["transcript " + s[0] + ": agent's line", "white", s[1].concat(["brand"]), text])
            r.push(["transcript " + s[0] + ": agent's line, lower end", "white", s[1].concat(["brandDark"]), text])
            r.push(["transcript " + s[0] + ": customer's line", "text", s[1].concat(["surface"]), text])
            r.push(["transcript " + s[0] + ": agent's name", "brandLight", s[1], text])
            r.push(["transcript " + s[0] + ": customer's name", "green", s[1], text])
        }
        r.push(["transcript: agent's line being heard", "white", ["page", "surfaceDeep", "brand"], text, interim])
        r.push(["transcript: customer's line being heard", "text", ["page", "surfaceDeep", "surface"], text, interim])

        // The language picker in the call header: its pill on the header card, then its list.
        const header = ["page", "surfaceHi"]
        r.push(["language: pill word", "text", header.concat(["cardInput"]), text])
        r.push(["language: pill word, switching", "textDim", header.concat(["cardInput"]), text])
        r.push(["language: pill chevron", "textFaint", header.concat(["cardInput"]), glyph])
        r.push(["language: hovered pill word", "text", header.concat([tint("white", 0.06)]), text])
        r.push(["language: open pill in the header", "text", header.concat([tint(violet, 0.16)]), text])
        for (const s of [["list", ["bgTop"]], ["hovered row", ["bgTop", tint(violet, 0.14)]]]) {
            r.push(["language: chosen row, " + s[0], "brandLight", s[1], text])
            r.push(["language: row, " + s[0], "textDim", s[1], text])
        }
        r.push(["language: row's code", "textFaint", ["bgTop"], text])
        r.push(["language: row's code, hovered row", "textDim", ["bgTop", tint(violet, 0.14)], text])

        // The wrap-up footer under the ended call, and the board's filled fields.
        for (const f of ["card", "cardAlt", "surfaceHover"]) {
            r.push(["wrap-up: add call data on " + f, "text", ["page", f], text])
            r.push(["wrap-up: countdown on " + f, "amber", ["page", f], text])
        }
        r.push(["wrap-up: done, hovered", "white", ["page", () => Qt.darker(Theme.greenDark, 1.12)], text])
        for (const a of [0.06, 0.12]) {
            r.push(["done tile: field name at " + a, "textDim", ["surfacePanel", tint("green", a)], text])
            r.push(["done tile: value at " + a, "text", ["surfacePanel", tint("green", a)], text])
        }

        // History rows, hovered and chosen, and a contact's calls.
        const historyRow = ["page", "surface", tint("white", 0.04)]
        const chosenRow = ["page", "surface", "brandSoft"]
        for (const tone of ["green", "amber", "red", "textDim", { dark: "#F97316", light: "#B23C0B" }])
            r.push(["history: status " + (tone.dark ? "orange" : tone) + " on the chosen row", tone, chosenRow, text])
        for (const tone of ["red", "amber"])
            r.push(["history: save note " + tone + " on a hovered row", tone, historyRow, text])
        r.push(["history: number on the chosen row", "textDim", chosenRow, text])
        r.push(["history: time on the chosen row", "textFaint", chosenRow, text])
        r.push(["history detail: accent heading", "brandLight", ["page", "surface"], text])
        for (const tone of ["green", "red"])
            r.push(["contact's calls: outcome " + tone, tone, ["page", "surface"], glyph])

        // The incoming-call sheet is dark in both modes.
        const sheet = ["page", () => sheetProbe().color]
        r.push(["incoming: title", () => sheetProbe()._ink, sheet, text])
        r.push(["incoming: hint", () => sheetProbe()._inkDim, sheet, text])
        r.push(["incoming: hint on a caller row", () => sheetProbe()._inkDim, sheet.concat([tint("white", 0.05)]), text])
        r.push(["incoming: queue glyph", () => sheetProbe()._accentInk, sheet.concat([tint(violet, 0.18)]), glyph])
        r.push(["incoming: caller glyph", () => sheetProbe()._greenInk,
                sheet.concat([tint("white", 0.05), tint("#21C45E", 0.18)]), glyph])

        // The sheet's round buttons: a white glyph over each end of the fill, hovered too, and the
        // queue rows' flat buttons, pressed too.
        for (const b of [["decline", "declineButton"], ["accept", "acceptButton"]])
            for (const part of ["topColor", "topHoverColor", "bottomColor"])
                r.push(["incoming: " + b[0] + " glyph on " + part, "white",
                        sheet.concat([() => findChild(sheetProbe(), b[1])[part]]), glyph])
        for (const f of ["red", "green"]) {
            r.push(["incoming: queue row glyph on " + f, "white", sheet.concat([f]), glyph])
            r.push(["incoming: queue row glyph on pressed " + f, "white",
                    sheet.concat([() => Qt.darker(Theme[f], 1.2)]), glyph])
        }

        // A control's resting glyph in an accent or status ink on its own tint, on every surface.
        for (const g of ["brandLight", "green", "amber", "red"])
            for (const s of [["page", ["page"]], ["card", ["page", "card"]], ["surface", ["page", "surface"]],
                             ["popup", ["bgTop"]], ["panel", ["surfacePanel"]]])
                r.push(["control glyph: " + g + " on its tint on " + s[0], g, s[1].concat([tint(g, 0.16)]), glyph])
        // The contacts list's call button as a resting row draws it, with whatever fade it has.
        r.push(["contacts: call glyph on a resting row", () => callGlyph().color,
                ["page", "surface", () => callButton().background.color], glyph, () => callButton().opacity])
        // The text fields' focus: the kit's ring round the number box and the contacts search,
        // drawn on the page around them.
        r.push(["focus ring: the dialer's number field", () => findChild(numberProbe, "focusRing").border.color,
                ["page"], glyph])
        r.push(["focus ring: the contacts search", () => searchRing().border.color, ["page"], glyph])
        // The profile's outlined update action, at rest and hovered, on the version card.
        r.push(["profile: update action label", () => updateProbe.ink, ["page", "surface"], text])
        r.push(["profile: update action label, hovered", () => updateProbe.ink, ["page", "surface", "brandSoft"], text])

        // A failed read's text on its red wash, where the pages put it on the window's background.
        r.push(["error strip: Calls page", () => findChild(callsPage(), "errorText").color,
                ["page", () => findChild(callsPage(), "errorStrip").color], text])
        r.push(["error strip: report pages", () => findChild(reportStripProbe, "errorText").color,
                ["page", () => reportStripProbe.color], text])
        // The weekly card's failure notes and its pills, on the card.
        for (const note of ["callsFailedNote", "outcomesFailedNote"])
            r.push(["weekly card: " + note, () => findChild(weeklyCard(), note).color, ["page", "surface"], text])
        r.push(["weekly card: pill", "brandLight", ["page", "surface"], text])
        r.push(["weekly card: hovered pill", "brandLight", ["page", "surface", "brandSoft"], text])

        // The playbook's stage ahead on the assist panel: told apart from the stage in play, and
        // as readable, "Must" items included.
        const panel = ["surfacePanel"]
        r.push(["checklist ahead: title", ahead("text", "Closing"), panel, text])
        r.push(["checklist ahead: count", ahead("text", "2/3"), panel, text])
        r.push(["checklist ahead: position", ahead("text", "Next up"), panel, text])
        r.push(["checklist ahead: open item", ahead("text", "Agree the next step"), panel, text])
        r.push(["checklist ahead: covered item", ahead("text", "Quote the rate"), panel, text])
        r.push(["checklist ahead: must", ahead("text", "Must"), panel, text])
        r.push(["checklist ahead: stamp", ahead("text", "1:15"), panel, text])
        r.push(["checklist ahead: stamp heard", ahead("text", "\u2726 1:20"), panel, text])
        r.push(["checklist ahead: open item glyph", ahead("name", "chevron-right"), panel, glyph])
        r.push(["checklist ahead: covered item glyph", ahead("name", "check"), panel, glyph])

        // The queue badge's tint pulses down to 0.55; its words stay whole.
        r.push(["status: queue badge at the pulse's low", "amber", ["page", "surfaceHi", tint(amberWash, 0.16 * 0.55)], text])
        return r
    }

    // The opacity of a transcript line still being heard.
    readonly property real interim: 0.8

    function test_pairs_data() {
        const out = []
        for (const row of rows())
            for (const mode of ["light", "dark"])
                out.push({ tag: row[0] + " (" + mode + ")", dark: mode === "dark", fg: row[1], layers: row[2],
                           min: row[3], fade: row[4] })
        return out
    }

    function test_pairs(data) {
        Theme.dark = data.dark
        const fg = ink(data.fg)
        // The page is a gradient: both its ends count.
        const bottoms = data.layers[0] === "page" ? ["bg", "bgTop"] : [data.layers[0]]
        let worst = 21
        for (const b of bottoms) {
            const layers = [ink(b)].concat(data.layers.slice(1).map(ink))
            worst = Math.min(worst, Contrast.of(fg, layers, typeof data.fade === "function" ? data.fade() : data.fade))
        }
        verify(worst >= data.min, "contrast " + worst.toFixed(2) + ":1, needs " + data.min + ":1")
    }

    // The measure itself, against known values.
    function test_measure_data() {
        return [
            { tag: "black on white", fg: "#000000", layers: ["#FFFFFF"], ratio: 21 },
            { tag: "same colour", fg: "#777777", layers: ["#777777"], ratio: 1 },
            { tag: "grey 777 on white", fg: "#777777", layers: ["#FFFFFF"], ratio: 4.48 },
            { tag: "order does not matter", fg: "#FFFFFF", layers: ["#777777"], ratio: 4.48 },
            { tag: "half black over white", fg: Qt.rgba(0, 0, 0, 0.5), layers: ["#FFFFFF"], ratio: 4.0 },
            { tag: "through a half-white wash", fg: "#000000", layers: ["#000000", Qt.rgba(1, 1, 1, 0.5)], ratio: 5.28 },
            { tag: "faded together", fg: "#000000", layers: ["#FFFFFF", "#FFFFFF"], fade: 0.5, ratio: 3.98 },
        ]
    }

    function test_measure(data) {
        const r = Contrast.of(Qt.color(data.fg), data.layers.map(c => typeof c === "string" ? Qt.color(c) : c), data.fade)
        verify(Math.abs(r - data.ratio) < 0.02, r.toFixed(3))
    }
}

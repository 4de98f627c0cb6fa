// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls.Basic
import QtTest
import OrvixDialer
import "../../qml/incall/ConferenceToastLogic.js" as Logic
import "support/Waits.js" as Waits

// The conference toast on the in-call screen at the smallest and largest window the agent uses
// (the page is the window less the top bar and the rail): it covers no text field and no
// button, lies wholly in the screen, and shows its whole text, wrapped.
Item {
    id: host
    width: 1900
    height: 1100

    Component {
        id: viewComponent
        InCallView {}
    }

    TestCase {
        id: tc
        name: "ToastPlacement"
        when: windowShown

        readonly property string longFailure: "The calling service refused the participant because the destination number is on the account's do-not-call list and cannot be dialled from this calling number"

        function init() {
            call.state = "idle"
            call.number = "+919876543210"
            call.agentName = "Renewals coach"
            call.mediaPath = "WebRTC · direct"
            call.endReason = ""
            call.merging = false
            call.hasProspect = false
            call.prospectName = ""
            call.dataFields = [
                { "key": "customer_name", "type": "string", "description": "", "value": "" },
                { "key": "interested", "type": "boolean", "description": "", "value": "" },
                { "key": "city", "type": "string", "description": "", "value": "Pune", "auto": true },
                { "key": "email", "type": "string", "description": "", "value": "priya@example.com" }
            ]
            availability.copilotChecked = true
            availability.copilotEnabled = false
            dialerPerms.masked = false
            incoming.incomingCalls = []
            dialer.brief = { "phone": "", "loading": false, "calls": [] }
        }

        // The call page with call assist (the board, the assist panel with its question box and
        // the transcript), and the plain account's page (the call bar on top).
        function view(d) {
            const assist = d.layout === "assist"
            availability.liveTranscriptEnabled = assist
            const a = { "received": assist, "enabled": assist, "reason": "", "playbookName": "Inbound sales",
                        "stages": [{ "id": "s", "title": "Opening", "covered": 0, "total": 1,
                                     "items": [{ "id": "i", "label": "Greet", "covered": false }] }],
                        "cards": [{ "id": "c", "title": "Too expensive", "kind": "objection", "steps": ["Acknowledge"] }],
                        "answers": [{ "id": "n", "query": "Refunds?", "answer": "Within 30 days.", "found": true, "pending": false }],
                        "coveredCount": 0, "totalItems": 1 }
            for (const m in a)
                call.assist[m] = a[m]
            call.assist.changed()
            call.state = "in-progress"
            call.durationSec = 80
            const v = createTemporaryObject(viewComponent, host, { "width": d.w, "height": d.h })
            verify(v)
            waitForRendering(v)
            return v
        }

        function rectIn(item, v) {
            const m = item.mapToItem(v, 0, 0, item.width, item.height)
            return { "x": m.x, "y": m.y, "w": m.width, "h": m.height }
        }
        function overlaps(a, b) {
            return a.x < b.x + b.w - 0.5 && b.x < a.x + a.w - 0.5 && a.y < b.y + b.h - 0.5 && b.y < a.y + a.h - 0.5
        }
        // Every text field and button the agent can see, cut to its clipping ancestors.
        function inputs(item, v, clip, out) {
            if (!item.visible || item.opacity <= 0 || item.objectName === "mergeError")
                return out
            let r = rectIn(item, v)
            if (clip) {
                const x = Math.max(r.x, clip.x), y = Math.max(r.y, clip.y)
                r = { "x": x, "y": y, "w": Math.min(r.x + r.w, clip.x + clip.w) - x, "h": Math.min(r.y + r.h, clip.y + clip.h) - y }
            }
            const field = (item instanceof TextInput || item instanceof TextEdit) && !item.readOnly
            if ((field || item instanceof AbstractButton || item.activeFocusOnTab) && r.w > 0 && r.h > 0)
                out.push({ "name": item.objectName || item.Accessible.name || String(item), "r": r })
            const inner = item.clip ? r : clip
            for (let i = 0; i < item.children.length; ++i)
                inputs(item.children[i], v, inner, out)
            return out
        }

        function test_toastCoversNoInput_data() {
            const rows = []
            for (const s of [{ "tag": "800x600", "w": 744, "h": 548 }, { "tag": "1920x1080", "w": 1864, "h": 1028 }])
                for (const layout of ["assist", "plain"])
                    for (const m of ["failure", "accepted"])
                        rows.push({ tag: s.tag + ", " + layout + ", " + m, w: s.w, h: s.h, layout: layout, message: m })
            return rows
        }
        function test_toastCoversNoInput(d) {
            const v = view(d)
            const toast = findChild(v, "mergeError")
            // Scrolled to the end, where the board's add-a-field row shows on a short window.
            const page = findChild(v, "inCallScroll")
            page.contentY = Math.max(0, page.contentHeight - page.height)
            waitForRendering(v)
            const fields = inputs(v, v, null, [])
            verify(fields.some(f => f.name === "newKey"), "the board's add-a-field box is not on screen")
            // Beside the board on a wide window; above it, scrolled away, on a short one.
            if (d.layout === "assist" && d.w > 1000)
                verify(fields.some(f => f.name === "questionField"), "the question box is not on screen")
            if (d.message === "failure") {
                call.mergeFailed(tc.longFailure)
            } else {
                call.merging = true
                call.merging = false
            }
            tryVerify(() => toast.visible, Waits.ceiling, "no toast")
            waitForRendering(v)
            const t = rectIn(toast, v)
            verify(t.x >= 0 && t.y >= 0 && t.x + t.w <= v.width + 0.5 && t.y + t.h <= v.height + 0.5,
                   "the toast runs out of the screen: " + JSON.stringify(t))
            const under = fields.filter(f => overlaps(t, f.r)).map(f => f.name)
            compare(under, [], "the toast covers controls")
            // The whole text shows, wrapped inside the toast.
            const label = findChild(toast, "mergeErrTxt")
            verify(!label.truncated, "the text is cut off")
            const l = rectIn(label, v)
            verify(l.x >= t.x && l.y >= t.y && l.x + l.w <= t.x + t.w + 0.5 && l.y + l.h <= t.y + t.h + 0.5,
                   "the text runs out of the toast")
            verify(label.contentHeight <= label.height + 0.5)
        }

        // What the toast must leave readable and reachable, cut to what the page shows of it: who
        // is on the line (the header's number and status, or the top bar's name and number) and
        // the call's controls, wherever the layout puts them.
        function callParts(v) {
            const out = []
            const add = (name, item) => {
                if (!item || !item.visible)
                    return
                const r = shownRect(item, v)
                if (r.w > 0 && r.h > 0)
                    out.push({ "name": name, "r": r })
            }
            const header = findChild(v, "headerCard")
            add("header number", findChild(header, "headerTitle"))
            add("header status", findChild(header, "statusRow"))
            const top = findChild(v, "simpleCallBar")
            add("top bar identity", findChild(top, "identity"))
            add("top bar controls", findChild(top, "controls"))
            add("bottom call bar", findChild(v, "callBarBottom"))
            add("middle call bar", findChild(v, "callBarMiddle"))
            return out
        }
        // The item's rectangle in the view, cut to every clipping ancestor.
        function shownRect(item, v) {
            let r = rectIn(item, v)
            for (let p = item.parent; p && p !== v; p = p.parent) {
                if (!p.clip)
                    continue
                const c = rectIn(p, v)
                const x = Math.max(r.x, c.x), y = Math.max(r.y, c.y)
                r = { "x": x, "y": y, "w": Math.min(r.x + r.w, c.x + c.w) - x, "h": Math.min(r.y + r.h, c.y + c.h) - y }
            }
            return r
        }

        function test_toastLeavesTheCallClear_data() {
            const sizes = [{ "tag": "800x600", "w": 744, "h": 548 }, { "tag": "1024x700", "w": 968, "h": 648 },
                           { "tag": "1100x720", "w": 1044, "h": 668 }, { "tag": "1280x800", "w": 1224, "h": 748 },
                           { "tag": "1920x1080", "w": 1864, "h": 1028 }]
            const rows = []
            for (const s of sizes)
                for (const layout of ["assist", "plain", "copilot"])
                    for (const scroll of ["top", "end"])
                        rows.push({ tag: s.tag + ", " + layout + ", " + scroll, w: s.w, h: s.h, layout: layout, scroll: scroll })
            return rows
        }
        function test_toastLeavesTheCallClear(d) {
            availability.copilotEnabled = d.layout === "copilot"
            const v = view(d)
            const toast = findChild(v, "mergeError")
            const page = findChild(v, "inCallScroll")
            if (d.scroll === "end")
                page.contentY = Math.max(0, page.contentHeight - page.height)
            waitForRendering(v)
            const parts = callParts(v)
            verify(parts.some(p => p.name === "header number" || p.name === "top bar identity") || d.scroll === "end",
                   "who is on the line is not on screen")
            verify(parts.some(p => /controls|call bar/.test(p.name)), "the call's controls are not on screen")
            call.mergeFailed(tc.longFailure)
            tryVerify(() => toast.visible, Waits.ceiling, "no toast")
            waitForRendering(v)
            const t = rectIn(toast, v)
            compare(parts.filter(p => overlaps(t, p.r)).map(p => p.name), [], "the toast covers the call")
            compare(inputs(v, v, null, []).filter(f => overlaps(t, f.r)).map(f => f.name), [], "the toast covers controls")
            verify(t.x >= 0 && t.y >= 0 && t.x + t.w <= v.width + 0.5 && t.y + t.h <= v.height + 0.5,
                   "the toast runs out of the screen: " + JSON.stringify(t))
            const label = findChild(toast, "mergeErrTxt")
            verify(!label.truncated, "the text is cut off")
            verify(label.contentHeight <= label.height + 0.5)
            // Wide enough to read: a few words a line, not a column of single words.
            verify(t.w >= 200, "the toast is squeezed to " + t.w)
            availability.copilotEnabled = false
        }

        // The spot: the highest clear of every control, nearest the middle; else the least covered.
        function test_spot_data() {
            const area = { "x": 0, "y": 0, "w": 400, "h": 300 }
            return [
                { tag: "nothing in the way", area: area, blocked: [], at: { "x": 150, "y": 0 } },
                { tag: "a button top middle: beside it", area: area,
                  blocked: [{ "x": 180, "y": 0, "w": 40, "h": 30 }], at: { "x": 76, "y": 0 } },
                { tag: "a full-width row on top: below it", area: area,
                  blocked: [{ "x": 0, "y": 0, "w": 400, "h": 50 }], at: { "x": 150, "y": 54 } },
                { tag: "rows everywhere but a gap low down", area: area,
                  blocked: [{ "x": 0, "y": 0, "w": 400, "h": 200 }, { "x": 0, "y": 260, "w": 400, "h": 40 }],
                  at: { "x": 150, "y": 204 } },
                { tag: "no room at all: the least covered", area: area,
                  blocked: [{ "x": 0, "y": 0, "w": 400, "h": 290 }], at: { "x": 150, "y": 260 } },
                { tag: "no room at all: a kept-clear part last", area: area,
                  blocked: [{ "x": 0, "y": 0, "w": 400, "h": 150, "weight": Logic.keepClearWeight },
                            { "x": 0, "y": 150, "w": 400, "h": 150 }], at: { "x": 150, "y": 154 } },
            ]
        }
        function test_spot(d) {
            compare(Logic.spot(d.area, 100, 40, d.blocked, 4), d.at)
        }

        // Something coming to lie under the toast while it is up moves it clear again.
        function test_toastMovesOffAControl() {
            const v = view({ "w": 1864, "h": 1028, "layout": "assist" })
            const toast = findChild(v, "mergeError")
            call.mergeFailed("Hold isn’t available on this call")
            tryVerify(() => toast.visible, Waits.ceiling, "no toast")
            const before = rectIn(toast, v)
            const probe = Qt.createQmlObject("import QtQuick; Item { activeFocusOnTab: true }", v)
            probe.x = before.x + 4
            probe.y = before.y + 4
            probe.width = 20
            probe.height = 10
            tryVerify(() => !overlaps(rectIn(toast, v), rectIn(probe, v)), Waits.ceiling, "the toast stays over the new control")
            probe.destroy()
        }
    }
}

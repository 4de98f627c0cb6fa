// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer
import "support/Waits.js" as Waits
import "support/TabWalk.js" as TabWalk
import "support/InCallFixture.js" as InCallFixture

// The keyboard on the call's controls while the in-call screen swaps the bar they are in.
Item {
    id: host
    width: 1300
    height: 900

    Component {
        id: viewComponent
        InCallView {}
    }

    TestCase {
        id: testCase
        name: "CallBarsKeyboard"
        when: windowShown

        function init() {
            InCallFixture.reset("+919876543210")
        }

        function section(v, name) {
            const s = findChild(v, name)
            verify(s, "no section " + name)
            return s
        }

        // The window resized across the wide threshold mid-call swaps the bar the call's controls
        // are in, either way: the keyboard moves to the same control in the bar now shown, with
        // its ring when the keys had put it there, and Tab and Return act from there.
        function test_keyboardFollowsTheBarsSwap_data() {
            const rows = []
            const layouts = [
                { name: "plain account", account: {}, wideBar: "simpleCallBar", narrowBar: "callBarBottom",
                  wide: { mute: "topMute", hold: "topHold", merge: "topMerge", noise: "topNoise", end: "topEndBtn",
                          queue: "queueBadge" },
                  narrow: { mute: "muteBtn", hold: "holdBtn", merge: "mergeBtn", noise: "noiseToggle", end: "endBtn",
                            queue: "queueBadge" } },
                { name: "transcript", account: { transcript: true }, wideBar: "callBarMiddle", narrowBar: "callBarBottom",
                  wide: { mute: "muteBtn", hold: "holdBtn", merge: "mergeBtn", noise: "noiseToggle", end: "endBtn" },
                  narrow: { mute: "muteBtn", hold: "holdBtn", merge: "mergeBtn", noise: "noiseToggle", end: "endBtn" } }
            ]
            for (const l of layouts) {
                for (const toWide of [false, true]) {
                    for (const control in l.wide) {
                        const wide = { w: 1044, bar: l.wideBar, name: l.wide[control] }
                        const narrow = { w: 744, bar: l.narrowBar, name: l.narrow[control] }
                        // The waiting callers' badge is the header card's where the bar has none.
                        if (control === "queue")
                            narrow.bar = "headerCard"
                        rows.push({ tag: l.name + ", " + (toWide ? "to wide" : "to narrow") + ", " + control,
                                    account: l.account, control: control,
                                    from: toWide ? narrow : wide, to: toWide ? wide : narrow })
                    }
                }
            }
            rows.push(Object.assign({}, rows[4], { tag: "plain account, to narrow, end, clicked", clicked: true }))
            return rows
        }
        function test_keyboardFollowsTheBarsSwap(d) {
            call.calls = []
            call.noiseCancellationAllowed = true
            InCallFixture.serve({ call: { "state": "in-progress" }, account: d.account })
            incoming.incomingCalls = [{ "callId": "q1", "number": "+919812345678", "name": "", "queuedAt": Date.now() }]
            const v = createTemporaryObject(viewComponent, host, { "width": d.from.w, "height": 668 })
            waitForRendering(v)
            const from = TabWalk.shownChild(section(v, d.from.bar), d.from.name)
            verify(from, d.from.name + " in " + d.from.bar)
            from.forceActiveFocus(d.clicked ? Qt.MouseFocusReason : Qt.TabFocusReason)
            verify(from.activeFocus)
            v.width = d.to.w
            const bar = section(v, d.to.bar)
            tryVerify(() => bar.visible && !section(v, d.from.bar).visible, Waits.ceiling, "the bars did not swap")
            const to = TabWalk.shownChild(bar, d.to.name)
            verify(to, d.to.name + " in " + d.to.bar)
            tryVerify(() => to.activeFocus, Waits.ceiling, "the keyboard is on " + v.Window.activeFocusItem
                      + (v.Window.activeFocusItem && !v.Window.activeFocusItem.visible ? ", hidden" : ""))
            const ring = TabWalk.ringOf(to)
            verify(ring && ring.visible === !d.clicked, "the ring on " + d.to.name + " shows: " + ring.visible)
            // Tab goes on from the control shown, and Shift+Tab comes back to it.
            keyClick(Qt.Key_Tab)
            const next = v.Window.activeFocusItem
            verify(next && next !== to && next.visible, "Tab lands on " + next)
            keyClick(Qt.Key_Tab, Qt.ShiftModifier)
            verify(to.activeFocus, "Shift+Tab lands on " + v.Window.activeFocusItem)
            keyClick(Qt.Key_Return)
            const acted = {
                "end": () => call.calls.some(c => c.name === "hangup"),
                "mute": () => call.calls.some(c => c.name === "toggleMute"),
                "hold": () => call.calls.some(c => c.name === "toggleHold"),
                "merge": () => v.mergeDialog.opened,
                "noise": () => call.calls.some(c => c.name === "setNoiseCancellation"),
                "queue": () => to.keyTipOpen === false
            }
            verify(acted[d.control](), "Return did not act on " + d.to.name + ": " + JSON.stringify(call.calls))
            call.muted = false
            call.noiseCancellationAllowed = false
        }
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer
import "support/Waits.js" as Waits

// A read that fails while the pointer rests on the page: the failure's word waits for the pointer
// to move, and meanwhile the page keeps what it showed ("Reading…", the figures), never its empty
// state nor a blank page, and a cue in a place of its own says something waits. Once the pointer
// moves the failure is said. A failure answering the agent's own Refresh, with the pointer still
// on Refresh above the rows, is said at once.
Item {
    id: host
    width: 900
    height: 900

    Component {
        id: boardC
        DataCollectionPanel { width: 460; height: 700 }
    }
    Component {
        id: summaryC
        SummaryScreen { width: 900; height: 900 }
    }
    Component {
        id: transfersC
        TransfersScreen { width: 900; height: 900 }
    }
    Component {
        id: followUpsC
        FollowUpsScreen { width: 720; height: 700 }
    }

    function all(item, name, out) {
        if (item.objectName === name && item.visible)
            out.push(item)
        for (let i = 0; i < item.children.length; ++i)
            all(item.children[i], name, out)
        return out
    }
    function shown(item, name) { return all(item, name, []).length > 0 }
    function one(item, name) { return all(item, name, [])[0] || null }

    TestCase {
        id: tc
        name: "ReadFailedWhileResting"
        when: windowShown

        readonly property string why: "The server's answer was incomplete. Please try again."

        function init() {
            mouseMove(host, host.width - 2, host.height - 2)
            call.state = "in-progress"
            call.dataFields = []
            call.dataFieldsError = ""
            call.dataFieldsReading = false
            call.prospectError = ""
            call.hasProspect = false
            analytics.loading = false
            analytics.calls = []
            analytics.error = ""
            analytics.callsFailed = false
            analytics.outcomesFailed = false
            analytics.totalCalls = 0
            analytics.transferredCalls = 0
            dialer.followUps = []
            dialer.followUpsState = ""
        }

        function followUp(id) {
            return { "id": id, "text": "Send the renewal quote " + id, "due_at": null, "phone": "9876543210" }
        }

        function test_failureWaitsWithoutTheEmptyState_data() {
            const calls = () => { analytics.loading = false; analytics.error = tc.why; analytics.callsFailed = true }
            const figures = (p) => {
                verify(shown(p, "hero"), "the figures went: a blank page")
                compare(one(p, "heroValue").text, "\u2014", "zeros read as counted")
                verify(!shown(p, "emptyState"), "the empty state shows")
            }
            return [
                { tag: "the agent's fields", make: boardC, rest: "emptyText",
                  before: () => { call.dataFieldsReading = true },
                  fail: () => { call.dataFieldsReading = false; call.dataFieldsError = tc.why },
                  held: (p) => {
                      verify(shown(p, "emptyState"))
                      compare(one(p, "emptyText").text, "Reading this agent's fields…\nAdd what you want to capture below.")
                  },
                  word: "fieldsFailed" },
                { tag: "the call summary", make: summaryC, rest: "hero",
                  before: () => { analytics.loading = true }, fail: calls, held: figures, word: "errorStrip" },
                { tag: "the transfers", make: transfersC, rest: "hero",
                  before: () => { analytics.loading = true }, fail: calls, held: figures, word: "errorStrip" },
                // A load the agent did not ask for waits with the pointer on Refresh too: the page's
                // scroll bar coming would move it.
                { tag: "the call summary, the pointer on Refresh", make: summaryC, rest: "sumRefresh",
                  before: () => { analytics.loading = true }, fail: calls, held: figures, word: "errorStrip" },
                { tag: "the call summary's Refresh pressed, the pointer still on it", make: summaryC,
                  rest: "sumRefresh", press: true, fail: calls, word: "errorStrip", atOnce: true },
                { tag: "the transfers' Refresh pressed, the pointer still on it", make: transfersC,
                  rest: "trRefresh", press: true, fail: calls, word: "errorStrip", atOnce: true },
                { tag: "the follow-ups' reload, the pointer on a row", make: followUpsC, rest: "rowTitle",
                  before: () => { dialer.followUps = [followUp("a"), followUp("b")]; dialer.followUpsState = "ok" },
                  fail: () => { dialer.followUpsState = "error" },
                  held: (p) => compare(all(p, "rowTitle", []).length, 2, "the list went"),
                  word: "errorLine" },
                { tag: "the follow-ups' reload, the pointer on Refresh", make: followUpsC, rest: "refreshButton",
                  before: () => { dialer.followUps = [followUp("a"), followUp("b")]; dialer.followUpsState = "ok" },
                  fail: () => { dialer.followUpsState = "error" }, word: "errorLine", atOnce: true }
            ]
        }
        function test_failureWaitsWithoutTheEmptyState(d) {
            if (d.before)
                d.before()
            const p = createTemporaryObject(d.make, host)
            verify(p)
            Waits.frames(tc, host.Window.window, 1)
            const spot = one(p, d.rest)
            verify(spot, "nowhere to rest: " + d.rest)
            const at = spot.mapToItem(host, Math.min(20, spot.width / 2), spot.height / 2)
            mouseMove(host, at.x, at.y)
            Waits.frames(tc, host.Window.window, 1)
            if (d.press) {
                const asked = () => analytics.calls.filter(c => c.name === "refresh").length
                const before = asked()
                mouseClick(host, at.x, at.y)
                compare(asked(), before + 1, "Refresh asked nothing")
                analytics.loading = true
                Waits.frames(tc, host.Window.window, 1)
            }
            d.fail()
            // The frame that lays the change out, and two more for what it set off.
            Waits.frames(tc, host.Window.window, 3)
            if (d.atOnce) {
                verify(shown(p, d.word), "the answer to the agent's own Refresh waits")
                return
            }
            verify(!shown(p, d.word), "the failure came under the resting pointer")
            d.held(p)
            const cue = one(p, "waitCue")
            verify(cue && cue.shown, "no cue that something waits")
            compare(one(cue, "waitCueText").text, "1 change")
            verify(cue.Accessible.name.startsWith("1 change"), cue.Accessible.name)
            // The pointer moves on: the failure is said, and the cue goes.
            mouseMove(host, at.x + 4, at.y)
            tryVerify(() => shown(p, d.word), Waits.ceiling, "the failure was never said")
            verify(!cue.shown, "the cue stays")
        }
    }
}

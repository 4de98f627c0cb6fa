"""An agent's working day through the window: sign in, go available, pick the calling number and
an AI agent, call a customer who answers, hear the far end, follow the call's suggestion,
playbook and assist, hold and resume, hang up, file the call with a disposition, find it with its
transcript in the history, close a follow-up, see it counted in the statistics, then take an
inbound call and miss another.

ORVIX_E2E_MEDIA picks the media path: "ws" (the WebSocket, the default), "webrtc" (a WebRTC
session per call, no agent line) or "line" (WebRTC with the agent's persistent line, which
carries the inbound call).
"""
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import calls  # noqa: E402
import drive  # noqa: E402
from test_signin import sign_in  # noqa: E402

MEDIA = os.environ.get("ORVIX_E2E_MEDIA", "ws")
MEDIA_ENV = {"ws": {"ORVIX_WEBRTC": "0"},
             "webrtc": {"ORVIX_WEBRTC": "1", "ORVIX_AGENT_LINE": "0"},
             "line": {"ORVIX_WEBRTC": "1", "ORVIX_AGENT_LINE": "1"}}
# Where the bridge keeps the sessions of a call, and the kind of session the inbound call is on.
SESSIONS = {"ws": "bridge/ws/sessions", "webrtc": "bridge/sessions", "line": "bridge/sessions"}
INBOUND_KIND = {"ws": "ws", "webrtc": "call", "line": "line"}

CUSTOMER = "9812345671"
CUSTOMER_E164 = "+91" + CUSTOMER
# A calling number other than the one the dialer starts with, and an AI agent, both picked by
# searching their lists (the rows themselves carry no names).
FROM_SEARCH = "4718"  # +91 80 4718 2290
FROM_TOKEN_ID = "d5de0af7-4e8a-5c84-b28b-b529384dfb61"
AGENT_SEARCH, AGENT_ID = "Loan renewals", "602cb6bf-4222-53e3-905d-1f7650a42de7"

INBOUND_CALLER = "+919811122233"
MISSED_CALLER = "+919844455566"
# The outbound call's tone, the inbound call's own, and one neither plays.
TONE_HZ, INBOUND_HZ, OTHER_HZ = 440, 660, 1250
CALLER_LINE = "Hello, who is calling?"
AGENT_LINE = "Hi, this is Asha from Orvix"
SUGGESTION = "Ask which loan amount they have in mind"
# The call page's padding above and below its scroll area, where controls are clipped.
PAGE_PAD = 24
# The first playbook item the "sales" scenario covers.
COVERED_ITEM = "Greet and give your name"
# What the bridge says on the call: two transcript turns and a suggestion, then the assist
# scenario's playbook items, fields and cards on its own clock.
BRIDGE_SCRIPT = {
    "call_id": "*",
    "audio": "tone",
    "tone_hz": TONE_HZ,
    "timeline": [
        {"at_ms": 100, "event": {"event": "transcript", "transcript": CALLER_LINE,
                                 "speaker": 1, "is_final": True}},
        {"at_ms": 200, "event": {"event": "transcript", "transcript": AGENT_LINE,
                                 "speaker": 0, "is_final": True}},
        {"at_ms": 300, "event": {"event": "suggestion", "suggestion_id": "s1",
                                 "delta": SUGGESTION, "is_final": True}},
    ],
    "assist": {"scenario": "sales"},
}


def only(nodes):
    return nodes[0] if len(nodes) == 1 else None


class DayTest(unittest.TestCase):
    def test_working_day(self):
        with drive.Run("day-" + MEDIA) as run:
            self.run_ = run
            # The customer's phone rings until the test has it answer.
            run.sandbox.admin("calls/script", {"call_id": "*",
                                               "statuses": [{"status": "ringing", "after_ms": 0}]})
            run.sandbox.admin("bridge/ws/script", BRIDGE_SCRIPT)
            ui = self.ui = run.start_app(MEDIA_ENV[MEDIA])
            self.step("sign in", sign_in, run, ui)
            self.step("available", self.go_available)
            counted = self.step("calls counted", self.total_calls)
            ui.click(ui.wait_for("push button", "Dialer"))
            self.step("calling number", self.pick_calling_number)
            self.step("AI agent", calls.pick_agent, ui, AGENT_SEARCH)
            call_id = self.step("dial", self.dial)
            self.step("talk", self.talk)
            self.step("hold", self.hold_and_resume, call_id)
            self.step("file", self.hang_up_and_file, call_id)
            self.step("history", self.history)
            self.step("follow-up", self.follow_up)
            self.step("statistics", self.counted_once_more, counted)
            self.step("inbound", self.inbound)
            self.step("missed", self.missed)
            self.step("paths", self.paths_taken, call_id)

    def step(self, name, fn, *args):
        start = time.monotonic()
        value = fn(*args)
        print("[day-%s] %s: %.1f s" % (MEDIA, name, time.monotonic() - start), file=sys.stderr)
        return value

    # -- the steps -------------------------------------------------------------------------------

    def go_available(self):
        run = self.run_
        calls.set_presence(self.ui, "Away", "Available")
        # Both the account's flag and the routing service's readiness for this device.
        drive.poll(lambda: [v["is_available"] for v in
                            run.sandbox.operations("RbacSetMyAvailability")] == [True],
                   what="the account to be marked available")
        drive.poll(lambda: [d["mode"] for d in run.sandbox.admin("kestrin")["devices"].values()]
                   == ["available"], what="the routing service to hear the device is available")
        if MEDIA == "line":
            # Available, the agent keeps a line open to the bridge for the calls that come in.
            drive.poll(lambda: [(s["state"], s["pongs"] > 0) for s in self.lines()]
                       == [("connected", True)], what="the agent's line to be up")

    def lines(self, call_id=None):
        query = "?call_id=" + call_id if call_id else ""
        return [s for s in self.run_.sandbox.admin("bridge/sessions" + query)["sessions"]
                if s["kind"] == "line"]

    def total_calls(self):
        """The statistics page's call count once it has loaded the week's calls."""
        ui, run = self.ui, self.run_
        asked = len(run.sandbox.operations("GetAnalyticsCalls"))
        ui.click(ui.wait_for("push button", "Calls"))
        ui.wait_for("radio button", "This week")
        # The page loads when first shown; after that the agent refreshes it.
        if asked:
            ui.click(ui.wait_for("push button", "Refresh"))
        drive.poll(lambda: len(run.sandbox.operations("GetAnalyticsCalls")) > asked,
                   what="the week's calls to be asked for")
        ui.wait_gone("label", "Loading…")
        tile = ui.wait_for("label", lambda n: n.startswith("TOTAL CALLS: "))
        return int(tile.name[len("TOTAL CALLS: "):])

    def pick_calling_number(self):
        ui = self.ui
        # The picker takes no click while its numbers load.
        ui.click(drive.poll(lambda: next((b for b in ui.find("combo box") if b.enabled), None),
                            what="the calling-number picker to be enabled"))
        ui.wait_for("text", "Search from number")
        ui.type(FROM_SEARCH)
        ui.click(drive.poll(lambda: only(ui.find("list item")), what="one calling number left"))
        ui.wait_gone("text", "Search from number")

    def dial(self):
        ui, run = self.ui, self.run_
        # Picking the agent scrolled the page down; the number field is back up.
        ui.click(ui.scroll_into_view(lambda: ui.find("text", "Number to call"), up=True))
        drive.poll(lambda: ui.holds("text", "Number to call", lambda f: f.focused),
                   what="the number field to take the keyboard")
        ui.type(CUSTOMER)
        ui.click(drive.poll(lambda: next((b for b in ui.find("push button", "Call") if b.enabled),
                                         None), what="the Call button to be enabled"))
        made = drive.poll(lambda: run.sandbox.operations("MakeDirectCall"),
                          what="the call to be created")
        self.assertEqual([(v["number"], v["client_token_id"], v.get("agent_id")) for v in made],
                         [(CUSTOMER_E164, FROM_TOKEN_ID, AGENT_ID)])
        call_id = calls.answer_when_asked(run)
        ui.wait_for("push button", "End call")
        return call_id

    def hear(self, hz):
        """The far end's tone comes out of the agent's speaker (the run's own audio output)."""
        if self.run_.env.get("PULSE_SERVER"):
            drive.poll(lambda: (lambda lv: lv[hz] > 0.01 and lv[hz] > 4 * lv[OTHER_HZ])(
                self.run_.tone_levels([hz, OTHER_HZ])),
                what="the %d Hz tone on the speaker" % hz, interval=0)

    def talk(self):
        ui = self.ui
        self.hear(TONE_HZ)
        ui.wait_for("label", SUGGESTION)
        # The scenario's income, heard on the call, is filled in for the agent to confirm.
        ui.wait_for("label", "Monthly Income")
        ui.wait_for("label", "1,20,000")
        ui.wait_for("push button", "Confirm Monthly Income")
        # The greeting heard on the call ticks its playbook item.
        drive.poll(lambda: any(n.checked for n in ui.find("check box", COVERED_ITEM)),
                   what="the playbook's greeting to be covered")

    def hold_and_resume(self, call_id):
        ui = self.ui
        ui.click(ui.wait_for("push button", "Hold"))
        ui.wait_for("push button", "Resume")
        ui.click(ui.wait_for("push button", "Resume"))
        ui.wait_for("push button", "Hold")
        self.assertEqual([e for e in self.sent_to_bridge(call_id) if e in ("hold", "unhold")],
                         ["hold", "unhold"])

    def sessions(self, call_id):
        return self.run_.sandbox.admin(SESSIONS[MEDIA] + "?call_id=" + call_id)["sessions"]

    def sent_to_bridge(self, call_id):
        """The events the app sent the bridge about the call, on whichever carrier took them: a
        WebRTC call that could not connect in time has rightly gone on over the WebSocket."""
        carriers = {SESSIONS[MEDIA], SESSIONS["ws"]}
        return [t.get("event") for path in sorted(carriers)
                for s in self.run_.sandbox.admin(path + "?call_id=" + call_id)["sessions"]
                for t in s["text_in"] if isinstance(t, dict)]

    def hang_up_and_file(self, call_id):
        ui, run = self.ui, self.run_
        ui.click(ui.wait_for("push button", "End call"))
        ui.wait_for("label", "DISPOSITION")
        self.assertEqual([v["call_id"] for v in run.sandbox.operations("HangUpCall")], [call_id])
        # The assist's suggested disposition is offered; the agent picks it with a reason. The
        # wrap-up is taller than the window: the agent scrolls down to them and to Done.
        ui.click(self.scrolled_to("push button", "Interested"))
        drive.poll(lambda: any(n.checked for n in ui.find("push button", "Interested")),
                   what="Interested to be picked")
        ui.click(self.scrolled_to("push button", "Branch visit booked"))
        drive.poll(lambda: any(n.checked for n in ui.find("push button", "Branch visit booked")),
                   what="the reason to be picked")
        ui.click(self.scrolled_to("push button", "Done"))
        ui.wait_gone("push button", "Done")
        ui.wait_for("push button", "Call")
        # Filed: the disposition with its reason and the confirmed field, on the call.
        drive.poll(lambda: self.call_data(call_id).get("disposition_sub"),
                   what="the disposition to be saved")
        data = self.call_data(call_id)
        self.assertEqual((data.get("disposition"), data.get("disposition_sub"),
                          data.get("monthly_income")), ("interested", "demo_booked", "1,20,000"))

    def scrolled_to(self, role, name):
        """The control, once the call page has scrolled it clear of the page's padding."""
        return self.ui.scroll_into_view(lambda: self.ui.find(role, name), margin=PAGE_PAD)

    def call_data(self, call_id):
        """The call's data as saved so far, the last value of each key."""
        data = {}
        for v in self.run_.sandbox.operations("SaveCallData"):
            if v.get("call_id") == call_id:
                data.update((d["key"], d["value"]) for d in v["data"])
        return data

    def history(self):
        ui = self.ui
        ui.click(ui.wait_for("push button", "View all calls"))
        row = ui.wait_for("push button", lambda n: drive.digits_first(n) == CUSTOMER_E164
                          and "Priya" in n and "Completed" in n)
        ui.click(row)
        # The transcript heard on the call, and what was collected, kept with the call.
        ui.wait_for(None, "Caller: " + CALLER_LINE)
        ui.wait_for(None, "Agent: " + AGENT_LINE)
        ui.wait_for(None, lambda n: n.startswith("Monthly Income") and n.endswith("1,20,000"))

    def follow_up(self):
        ui, run = self.ui, self.run_
        ui.click(ui.wait_for("push button", lambda n: n.startswith("Follow-ups")))
        # Each button is named with its follow-up: "Mark done: …".
        mark_done = lambda n: n.startswith("Mark done")  # noqa: E731
        ui.wait_for("push button", mark_done)
        open_ = len(ui.find("push button", mark_done))
        ui.click(ui.wait_for("push button", mark_done))
        done = drive.poll(lambda: run.sandbox.operations("FollowUpDone"), what="a follow-up done")
        self.assertEqual(len(done), 1)
        drive.poll(lambda: len(ui.find("push button", mark_done)) == open_ - 1,
                   what="the follow-up to leave the open ones")

    def counted_once_more(self, before):
        self.assertEqual(self.total_calls(), before + 1)

    def inbound(self):
        ui, run = self.ui, self.run_
        ui.click(ui.wait_for("push button", "Dialer"))
        if MEDIA != "line":
            calls.set_presence(self.ui, "Available", "Away")
        ring = run.sandbox.admin("incoming/ring", {"caller": INBOUND_CALLER})
        self.assertTrue(ring["delivered"], "no stream got the ring")
        self.inbound_id = ring["call_id"]
        # The caller's side plays a tone of its own, to tell it from the first call's.
        run.sandbox.admin("bridge/ws/script", {"call_id": self.inbound_id, "tone_hz": INBOUND_HZ})
        if MEDIA != "line":
            # Away, the call rings on the overlay and the agent takes it.
            ui.wait_for("dialog", "Incoming call")
            ui.click(ui.wait_for("push button", "Accept"))
            ui.wait_gone("dialog", "Incoming call")
        # Available (the line's run), the client answers by itself, on the line.
        end = ui.wait_for("push button", "End call")
        # Both ways: the caller is heard, and the agent's microphone reaches the bridge.
        self.hear(INBOUND_HZ)
        if run.env.get("PULSE_SERVER"):
            drive.poll(lambda: self.uplink_frames(self.inbound_id) > 0,
                       what="the agent's audio at the bridge")
        ui.click(end)
        ui.click(self.scrolled_to("push button", "Done"))
        ui.wait_gone("push button", "Done")
        ui.wait_for("push button", "Call")
        # Answered, it is among the recent calls, once the pointer resting on the list moves.
        ui.move_pointer()
        ui.wait_for("push button", lambda n: drive.digits_first(n) == INBOUND_CALLER)

    def uplink_frames(self, call_id):
        try:
            return self.run_.sandbox.admin("bridge/audio?call_id=%s&kind=%s"
                                           % (call_id, INBOUND_KIND[MEDIA]))["frames"]
        except OSError:  # 404 until a session of that kind has carried the call's audio
            return 0

    def missed(self):
        ui, run = self.ui, self.run_
        if MEDIA == "line":
            calls.set_presence(self.ui, "Available", "Away")
        ring = run.sandbox.admin("incoming/ring", {"caller": MISSED_CALLER})
        ui.wait_for("dialog", "Incoming call")
        # The caller gives up before anyone answers.
        run.sandbox.admin("incoming/status", {"call_id": ring["call_id"], "status": "no-answer"})
        ui.wait_gone("dialog", "Incoming call")
        ui.click(ui.wait_for("page tab", "Missed (1)"))
        ui.wait_for("push button", lambda n: drive.digits_first(n) == MISSED_CALLER)
        # Only the call nobody took: the answered ones are not missed.
        for number in (INBOUND_CALLER, CUSTOMER_E164):
            self.assertFalse(ui.find("push button", lambda n: drive.digits_first(n) == number), number)

    def paths_taken(self, call_id):
        """Each call went the way the run's media path sends it."""
        run = self.run_
        offers = run.sandbox.requests("/webrtc/offer")
        line_offers = run.sandbox.requests("/webrtc/line")
        inbound = self.sessions(self.inbound_id)
        if MEDIA == "ws":
            self.assertEqual((len(offers), len(line_offers)), (0, 0), "a WebRTC offer was made")
            self.assertEqual([len(self.sessions(c)) > 0 for c in (call_id, self.inbound_id)],
                             [True, True])
            return
        # The outbound call has a session of its own on every WebRTC run.
        self.assertEqual([s["kind"] for s in self.sessions(call_id)], ["call"])
        if MEDIA == "webrtc":
            self.assertEqual(len(line_offers), 0, "the agent's line was opened")
            self.assertEqual([s["kind"] for s in inbound], ["call"])
            return
        # On the line: attached there, with no session of its own.
        self.assertEqual([(s["kind"], [a.get("call_id") for a in s["attaches"]]) for s in inbound],
                         [("line", [self.inbound_id])])
        self.assertIn((self.inbound_id, inbound[0]["client_id"]),
                      [(t.get("call_id"), t.get("client_id")) for t in inbound[0]["text_out"]
                       if isinstance(t, dict) and t.get("event") == "attached"])
        self.assertEqual([o.get("call_id") for o in offers], [call_id])


if __name__ == "__main__":
    unittest.main()

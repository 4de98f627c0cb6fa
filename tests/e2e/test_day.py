"""An agent's working day through the window: sign in, pick the calling number and an AI agent,
call a customer who answers, hear the far end, follow the call's suggestion and assist, hold and
resume, hang up, file the call with a disposition, find it with its transcript in the history,
close a follow-up, open the statistics, then take an inbound call and miss another.

ORVIX_E2E_MEDIA picks the call's media path: "ws" (the WebSocket, the default) or "webrtc".
"""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import drive  # noqa: E402
from test_signin import sign_in  # noqa: E402

MEDIA = os.environ.get("ORVIX_E2E_MEDIA", "ws")
MEDIA_ENV = {"ws": {"ORVIX_WEBRTC": "0"}, "webrtc": {"ORVIX_WEBRTC": "1"}}

CUSTOMER = "9812345671"
CUSTOMER_E164 = "+91" + CUSTOMER
# A calling number other than the one the dialer starts with, and an AI agent, both picked by
# searching their lists (the rows themselves carry no names).
FROM_SEARCH = "4718"  # +91 80 4718 2290
FROM_TOKEN_ID = "d5de0af7-4e8a-5c84-b28b-b529384dfb61"
AGENT_SEARCH, AGENT_ID = "Loan renewals", "602cb6bf-4222-53e3-905d-1f7650a42de7"

INBOUND_CALLER = "+919811122233"
MISSED_CALLER = "+919844455566"
TONE_HZ, OTHER_HZ = 440, 1250
CALLER_LINE = "Hello, who is calling?"
AGENT_LINE = "Hi, this is Asha from Orvix"
SUGGESTION = "Ask which loan amount they have in mind"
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
        # The wrap-up of a call with assist is taller than the window's first size: the agent
        # makes the window taller to reach the reasons and Done.
        with drive.Run("day-" + MEDIA, screen="1280x1024") as run:
            self.run_ = run
            # The customer's phone rings until the test has it answer.
            run.sandbox.admin("calls/script", {"call_id": "*",
                                               "statuses": [{"status": "ringing", "after_ms": 0}]})
            run.sandbox.admin("bridge/ws/script", BRIDGE_SCRIPT)
            ui = self.ui = run.start_app(MEDIA_ENV[MEDIA])
            sign_in(run, ui)
            ui.resize_window(1100, 1000)

            self.pick_calling_number()
            self.pick_agent()
            call_id = self.dial()
            self.talk(call_id)
            self.hold_and_resume(call_id)
            self.hang_up_and_file(call_id)
            self.history(call_id)
            self.follow_up()
            self.analytics()
            self.inbound()
            self.missed()

    # -- the steps -------------------------------------------------------------------------------

    def pick_calling_number(self):
        ui = self.ui
        ui.click(ui.wait_for("combo box"))
        ui.wait_for("text", "Search from number")
        ui.type(FROM_SEARCH)
        ui.click(drive.poll(lambda: only(ui.find("list item")), what="one calling number left"))
        ui.wait_gone("text", "Search from number")

    def pick_agent(self):
        ui = self.ui
        # The call-mode card sits below the fold of the dialer page.
        ui.scroll_into_view(lambda: ui.find("push button", "AI Agent"))
        ui.click(ui.wait_for("push button", "AI Agent"))
        # The picker's trigger is named by the agent it shows.
        ui.click(ui.wait_for("push button", lambda n: n.startswith("AI agent: ")))
        search = ui.wait_for("text", "Search agents")
        ui.click(search)
        ui.type(AGENT_SEARCH)
        # "All Agents" (manual) heads the list whatever the search.
        ui.click(drive.poll(lambda: (lambda rows: rows[1] if len(rows) == 2 else None)(
            ui.find("list item")), what="one agent left besides All Agents"))
        ui.wait_gone("list item")

    def dial(self):
        ui, run = self.ui, self.run_
        ui.click(ui.wait_for("text", "Number to call"))
        drive.poll(lambda: ui.find("text", "Number to call")[0].focused,
                   what="the number field to take the keyboard")
        ui.type(CUSTOMER)
        ui.click(drive.poll(lambda: next((b for b in ui.find("push button", "Call") if b.enabled),
                                         None), what="the Call button to be enabled"))
        made = drive.poll(lambda: run.sandbox.operations("MakeDirectCall"),
                          what="the call to be created")
        self.assertEqual([(v["number"], v["client_token_id"], v.get("agent_id")) for v in made],
                         [(CUSTOMER_E164, FROM_TOKEN_ID, AGENT_ID)])
        call_id = drive.poll(lambda: next((v["call_id"] for v in
                                           run.sandbox.operations("CallStatus")), None),
                             what="the call's status to be asked for")
        run.sandbox.admin("calls/script", {"call_id": call_id,
                                           "statuses": [{"status": "in-progress", "after_ms": 0}]})
        ui.wait_for("push button", "End call", timeout=20)
        return call_id

    def talk(self, call_id):
        ui = self.ui
        # The far end's tone comes out of the agent's speaker (the run's own audio output).
        if self.run_.env.get("PULSE_SERVER"):
            drive.poll(lambda: (lambda lv: lv[TONE_HZ] > 0.01 and lv[TONE_HZ] > 4 * lv[OTHER_HZ])(
                self.run_.tone_levels([TONE_HZ, OTHER_HZ])), timeout=10,
                what="the bridge's tone on the speaker", interval=0)
        ui.wait_for("label", SUGGESTION)
        # The scenario's income, heard on the call, is filled in for the agent to confirm.
        ui.wait_for("label", "Monthly Income")
        ui.wait_for("label", "1,20,000")
        ui.wait_for("push button", "Confirm Monthly Income")

    def hold_and_resume(self, call_id):
        ui = self.ui
        ui.click(ui.wait_for("push button", "Hold"))
        ui.wait_for("push button", "Resume")
        ui.click(ui.wait_for("push button", "Resume"))
        ui.wait_for("push button", "Hold")
        self.assertEqual([e for e in self.sent_to_bridge(call_id) if e in ("hold", "unhold")],
                         ["hold", "unhold"])

    def sent_to_bridge(self, call_id):
        """The events the app sent the bridge about the call, on whichever carrier took them."""
        admin = {"ws": "bridge/ws/sessions", "webrtc": "bridge/sessions"}[MEDIA]
        return [t.get("event") for s in self.run_.sandbox.admin(admin + "?call_id=" + call_id)
                ["sessions"] for t in s["text_in"] if isinstance(t, dict)]

    def hang_up_and_file(self, call_id):
        ui, run = self.ui, self.run_
        ui.click(ui.wait_for("push button", "End call"))
        ui.wait_for("label", "DISPOSITION")
        self.assertEqual([v["call_id"] for v in run.sandbox.operations("HangUpCall")], [call_id])
        # The assist's suggested disposition is offered; the agent picks it with a reason.
        ui.click(ui.wait_for("push button", "Interested"))
        drive.poll(lambda: any(n.checked for n in ui.find("push button", "Interested")),
                   what="Interested to be picked")
        ui.click(ui.wait_for("push button", "Branch visit booked"))
        drive.poll(lambda: any(n.checked for n in ui.find("push button", "Branch visit booked")),
                   what="the reason to be picked")
        ui.click(ui.wait_for("push button", "Done"))
        ui.wait_gone("push button", "Done")
        ui.wait_for("push button", "Call")
        # Filed: the disposition with its reason and the confirmed field, on the call.
        drive.poll(lambda: self.call_data(call_id).get("disposition_sub"),
                   what="the disposition to be saved")
        data = self.call_data(call_id)
        self.assertEqual((data.get("disposition"), data.get("disposition_sub"),
                          data.get("monthly_income")), ("interested", "demo_booked", "1,20,000"))

    def call_data(self, call_id):
        """The call's data as saved so far, the last value of each key."""
        data = {}
        for v in self.run_.sandbox.operations("SaveCallData"):
            if v.get("call_id") == call_id:
                data.update((d["key"], d["value"]) for d in v["data"])
        return data

    def history(self, call_id):
        ui = self.ui
        ui.click(ui.wait_for("push button", "View all calls"))
        row = ui.wait_for("push button", lambda n: n.startswith(CUSTOMER_E164 + ",")
                          and "Priya" in n and "Completed" in n)
        ui.click(row)
        # The transcript heard on the call, and what was collected, kept with the call.
        ui.wait_for(None, "Caller: " + CALLER_LINE)
        ui.wait_for(None, "Agent: " + AGENT_LINE)
        ui.wait_for(None, lambda n: n.startswith("Monthly Income") and n.endswith("1,20,000"))

    def follow_up(self):
        ui, run = self.ui, self.run_
        ui.click(ui.wait_for("push button", "Follow-ups"))
        ui.wait_for("push button", "Mark done")
        open_ = len(ui.find("push button", "Mark done"))
        ui.click(ui.find("push button", "Mark done")[0])
        done = drive.poll(lambda: run.sandbox.operations("FollowUpDone"), what="a follow-up done")
        self.assertEqual(len(done), 1)
        drive.poll(lambda: len(ui.find("push button", "Mark done")) == open_ - 1,
                   what="the follow-up to leave the open ones")

    def analytics(self):
        ui, run = self.ui, self.run_
        asked = len(run.sandbox.operations("GetAnalyticsCalls"))
        ui.click(ui.wait_for("push button", "Calls"))
        ui.wait_for("radio button", "This week")
        drive.poll(lambda: len(run.sandbox.operations("GetAnalyticsCalls")) > asked,
                   what="the week's calls to be asked for")

    def inbound(self):
        ui, run = self.ui, self.run_
        ui.click(ui.wait_for("push button", "Dialer"))
        ring = run.sandbox.admin("incoming/ring", {"caller": INBOUND_CALLER})
        self.assertTrue(ring["delivered"], "no stream got the ring")
        ui.wait_for("dialog", "Incoming call", timeout=20)
        ui.click(ui.wait_for("push button", "Accept"))
        ui.wait_gone("dialog", "Incoming call")
        end = ui.wait_for("push button", "End call", timeout=20)
        ui.click(end)
        ui.click(ui.wait_for("push button", "Done"))
        ui.wait_gone("push button", "Done")
        ui.wait_for("push button", "Call")
        # Answered, it is among the recent calls.
        ui.wait_for("push button", lambda n: n.startswith(INBOUND_CALLER + ","))

    def missed(self):
        ui, run = self.ui, self.run_
        ring = run.sandbox.admin("incoming/ring", {"caller": MISSED_CALLER})
        ui.wait_for("dialog", "Incoming call", timeout=20)
        # The caller gives up before anyone answers.
        run.sandbox.admin("incoming/status", {"call_id": ring["call_id"], "status": "no-answer"})
        ui.wait_gone("dialog", "Incoming call", timeout=20)
        ui.click(ui.wait_for("page tab", "Missed (1)"))
        ui.wait_for("push button", lambda n: n.startswith(MISSED_CALLER + ","))
        # Only the call nobody took: the answered ones are not missed.
        for number in (INBOUND_CALLER, CUSTOMER_E164):
            self.assertFalse(ui.find("push button", lambda n: n.startswith(number + ",")), number)


if __name__ == "__main__":
    unittest.main()

"""The agent's day with the backend and the notification gateway failing at each step: a stalled
code check, calling numbers and AI agents that cannot be loaded, a call that cannot be created, a
wrap-up whose saves stall, a history list that cannot be loaded, and a gateway restart. At each the
agent is told, the window keeps answering, and trying again works once the fault is used up; no
disposition or collected field is lost or filed twice.

The client gives a backend request 30 s and a write of call data 10 s: the code check and the
wrap-up saves really stall that long; the other steps drop the connection instead (twice: the
network layer sends a request once more on its own when a kept-alive connection closes under it,
except a call creation, which is never sent twice).
"""
import os
import sys
import unittest
from collections import Counter

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import calls  # noqa: E402
import drive  # noqa: E402
from test_signin import skip_tour  # noqa: E402

CUSTOMER = "9812345671"
CUSTOMER_E164 = "+91" + CUSTOMER
INBOUND_CALLER = "+919811122233"
AGENT_SEARCH = "Loan renewals"
TIMED_OUT = "The server did not answer in time."
DROPPED = "Connection closed"
CREATE_DROPPED = "The connection to the server closed before it answered."
STALL_S = 45  # the client's 30 s transfer timeout, and margin
BRIDGE_SCRIPT = {"call_id": "*", "audio": "tone", "tone_hz": 440, "timeline": [],
                 "assist": {"scenario": "sales"}}


def drop(run, operation, times=2):
    run.sandbox.admin("fault", {"match": operation, "drop": True, "times": times})


class BackendFaultsTest(unittest.TestCase):
    def test_day_with_backend_faults(self):
        with drive.Run("faults-backend", screen="1280x1024") as run:
            self.run_ = run
            run.sandbox.admin("calls/script", {"call_id": "*",
                                               "statuses": [{"status": "ringing", "after_ms": 0}]})
            run.sandbox.admin("bridge/ws/script", BRIDGE_SCRIPT)
            for operation in ("GetTokens", "GetAgents"):
                drop(run, operation)
            ui = self.ui = run.start_app({"ORVIX_WEBRTC": "0"})
            self.sign_in_through_a_stall()
            ui.resize_window(1100, 1000)
            self.lists_that_failed_to_load()
            self.history_that_failed_to_load()
            call_id = self.call_after_a_failed_create()
            self.wrap_up_through_stalled_saves(call_id)
            self.filed_once(call_id)
            self.gateway_restart()

    # -- the steps -------------------------------------------------------------------------------

    def sign_in_through_a_stall(self):
        ui, run = self.ui, self.run_
        run.sandbox.admin("fault", {"match": "VerifyOTPV5", "stall": True, "times": 1})
        ui.wait_for("text", "Mobile number")
        ui.key("ctrl+a")
        ui.type(drive.AGENT_NUMBER)
        ui.key("Return")
        first = ui.wait_for("text", "Verification code, digit 1 of 6")
        drive.poll(lambda: ui.focused() and ui.focused().name == first.name,
                   what="the first code box to take the keyboard")
        ui.type(drive.AGENT_CODE)
        ui.key("Return")
        drive.poll(lambda: run.sandbox.operations("VerifyOTPV5"), what="the code to be checked")
        # While the backend sits on the code the window still answers: the agent can go back.
        self.assertTrue(ui.find("link", "Change mobile number"))
        ui.wait_for("alert", TIMED_OUT, timeout=STALL_S)
        ui.click(ui.wait_for("push button", "Verify and sign in"))
        ui.wait_for("push button", "Account")
        skip_tour(run, ui)
        self.assertEqual(len(run.sandbox.operations("VerifyOTPV5")), 2)

    def lists_that_failed_to_load(self):
        ui = self.ui
        ui.wait_for("alert", lambda n: n.startswith("Couldn't load your calling numbers")
                    and DROPPED in n)
        ui.wait_for("alert", lambda n: n.startswith("Couldn't load your AI agents") and DROPPED in n)
        ui.click(ui.wait_for("push button", "Reload"))
        ui.wait_gone("alert", lambda n: n.startswith("Couldn't load your"))
        drive.poll(lambda: [b for b in ui.find("combo box") if b.name.startswith("From number: +91")],
                   what="the calling numbers")
        calls.pick_agent(ui, AGENT_SEARCH)

    def history_that_failed_to_load(self):
        ui = self.ui
        # The dialer's recent calls asked first and were dropped; the history asks again.
        drop(self.run_, "GetCalls")
        ui.click(ui.wait_for("push button", "View all calls"))
        # The pointer rests where "View all calls" was, over the call list: its failure waits
        # for the hand to move.
        ui.wait_for_past_rest("alert", DROPPED)
        ui.click(ui.wait_for("push button", "Refresh"))
        ui.wait_gone("alert", DROPPED)
        ui.wait_for("push button", lambda n: drive.digits_first(n) == "+919876543210")
        ui.click(ui.wait_for("push button", "Dialer"))

    def call_after_a_failed_create(self):
        ui, run = self.ui, self.run_
        drop(run, "MakeDirectCall", times=1)
        ui.click(ui.wait_for("text", "Number to call"))
        drive.poll(lambda: ui.holds("text", "Number to call", lambda f: f.focused),
                   what="the number field to take the keyboard")
        ui.type(CUSTOMER)
        call = drive.poll(lambda: next((b for b in ui.find("push button", "Call") if b.enabled),
                                       None), what="the Call button to be enabled")
        ui.click(call)
        drive.poll(lambda: len(run.sandbox.operations("MakeDirectCall")) == 1,
                   what="the call to be asked for")
        # The call screen says "Error" for a moment; the dialer keeps the reason.
        ui.wait_for("alert", "Couldn't start the call (%s). Try again." % CREATE_DROPPED)
        self.assertEqual(len(run.sandbox.operations("MakeDirectCall")), 1)
        ui.click(drive.poll(lambda: next((b for b in ui.find("push button", "Call") if b.enabled),
                                         None), what="the Call button to be offered again"))
        call_id = drive.poll(lambda: next((v["call_id"] for v in
                                           run.sandbox.operations("CallStatus")), None),
                             what="the call's status to be asked for")
        self.assertEqual(len(run.sandbox.operations("MakeDirectCall")), 2)
        ui.wait_gone("alert", lambda n: n.startswith("Couldn't start the call"))
        run.sandbox.admin("calls/script", {"call_id": call_id,
                                           "statuses": [{"status": "in-progress", "after_ms": 0}]})
        ui.wait_for("push button", "End call")
        ui.wait_for("label", "1,20,000")
        return call_id

    def wrap_up_through_stalled_saves(self, call_id):
        ui, run = self.ui, self.run_
        ui.click(ui.wait_for("push button", "End call"))
        ui.wait_for("label", "DISPOSITION")
        # Both disposition writes stall; Done files the call while they are on their way.
        run.sandbox.admin("fault", {"match": "SaveCallData", "stall": True, "times": 2})
        saves = len(run.sandbox.operations("SaveCallData"))
        ui.click(ui.wait_for("push button", "Interested"))
        drive.poll(lambda: any(n.checked for n in ui.find("push button", "Interested")),
                   what="Interested to be picked")
        ui.click(ui.wait_for("push button", "Branch visit booked"))
        drive.poll(lambda: len(run.sandbox.operations("SaveCallData")) >= saves + 2,
                   what="the two disposition writes to go out")
        ui.click(ui.wait_for("push button", "Done"))
        ui.wait_gone("push button", "Done")
        ui.wait_for("push button", "Call")
        # Filed, it shows once in the history at once, whatever the backend still owes.
        ui.click(ui.wait_for("push button", "View all calls"))
        drive.poll(lambda: len(ui.find("push button", lambda n: drive.digits_first(n) == CUSTOMER_E164))
                   == 1, what="the call once in the history")
        ui.click(ui.wait_for("push button", "Dialer"))

    def gateway_restart(self):
        ui, run = self.ui, self.run_
        before = drive.poll(lambda: [c for c in run.sandbox.admin("grpc/connections")["connections"]
                                     if c["streams"]], what="the notification stream")
        run.sandbox.admin("grpc/restart", {"down_ms": 1000})
        drive.poll(lambda: [c for c in run.sandbox.admin("grpc/connections")["connections"]
                            if c["streams"] and c["connection_id"] != before[0]["connection_id"]],
                   timeout=30, what="the notification stream to come back")
        ring = run.sandbox.admin("incoming/ring", {"caller": INBOUND_CALLER})
        self.assertTrue(ring["delivered"], "no stream got the ring")
        ui.wait_for("dialog", "Incoming call")
        ui.click(ui.wait_for("push button", "Accept"))
        ui.wait_gone("dialog", "Incoming call")
        ui.click(ui.wait_for("push button", "End call"))
        ui.click(ui.wait_for("push button", "Done"))
        ui.wait_gone("push button", "Done")
        ui.wait_for("push button", "Call")

    def filed_once(self, call_id):
        run = self.run_
        # The stalled writes failed at the client's limit and the latest one went again.
        stored = drive.poll(lambda: (lambda rows: rows if any(r["key"] == "disposition_sub"
                                                              for r in rows) else None)(
            run.sandbox.admin("calls/data?call_id=" + call_id)["data"]),
            timeout=STALL_S, what="the disposition to be stored")
        keys = Counter(r["key"] for r in stored)
        self.assertEqual({k: n for k, n in keys.items() if n > 1}, {}, stored)
        values = {r["key"]: r["value"] for r in stored}
        self.assertEqual((values.get("disposition"), values.get("disposition_sub"),
                          values.get("monthly_income")), ("interested", "demo_booked", "1,20,000"))


if __name__ == "__main__":
    unittest.main()

"""No customer data a service chose reaches the log. The sandbox plants names, e-mail addresses and
phone numbers in every id and free text the client only echoes (the agent's, its accounts',
mappings', AI agents', the bridge's peers' and lines', the gateway's connections'; error texts;
notifications), and the agent works a short day through the window: signs in, takes an inbound
call on the agent line whose details come after the answer while another agent also claims it,
places a call with an AI agent whose wrap-up write fails once, switches account and declines a
call whose account token cannot be had. The log then holds the lines that name those ids and
texts, and none of the planted values.
"""
import json
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import calls  # noqa: E402
import drive  # noqa: E402
from test_signin import sign_in  # noqa: E402

sys.path.insert(0, os.path.join(drive.SOURCE_DIR, "sandbox"))
import planted  # noqa: E402

CUSTOMER = "9812345672"
# Northwind's AI agent serves the inbound call; another agent of the same account claims it too.
AGENT = planted.IDS["3f6c1a52-8d0e-4b7a-9c21-5e4f0a7d2b10"]
INBOUND_AI_AGENT = planted.IDS["0e38902f-b1f2-5726-9079-35b67def9d57"]
OTHER_AGENT = planted.EMAILS[1]
ACME = planted.IDS["c41d8e2a-7b3f-4a9c-8e1d-6f2b0a9c3d57"]
NORTHWIND = "Northwind Collections"
PAGE_PAD = 24  # the call page's padding, where controls are clipped
# The lines that name what the sandbox planted, each of which the day must have written.
NAMED = (
    "[grpc] connectStream: AddConnection for clientId=",
    "[Incoming] registerForClient",
    "[Incoming] owner token minted for tenant",
    "[Incoming] notified_calls: client",
    "[line] attached in",
    "known after answering:",
    "[Call] told vantor the agent:",
    "[Call] write not stored:",
    "[Availability] switched into admin tenant",
    "[Incoming] mintOwnerToken FAILED for",
)
# Digits of a number, apart or not by the separators a text or an id may hold.
DIGIT_RUN = re.compile(r"\d(?:[-._: ]*\d)*")


def planted_in(line):
    """What of the planted values the line holds: a name's word, an address, or six digits of a
    number in a row (a log shows at most a number's last four)."""
    found = [w for n in planted.NAMES for w in n.split() if w.lower() in line.lower()]
    found += [e for e in planted.EMAILS if e.split("@")[0] in line.lower()]
    for run in DIGIT_RUN.findall(line):
        digits = re.sub(r"\D", "", run)
        found += [p for p in planted.PHONES if any(p[i:i + 6] in digits for i in range(len(p) - 5))]
    return found


class PlantedLogTest(unittest.TestCase):
    def test_no_planted_value_in_the_log(self):
        with drive.Run("planted-log", sandbox_args=("--planted",)) as run:
            self.run_ = run
            run.sandbox.admin("calls/script", calls.ANSWER_AT_ONCE)
            ui = self.ui = run.start_app({"ORVIX_WEBRTC": "1", "ORVIX_AGENT_LINE": "1"})
            sign_in(run, ui)
            calls.set_presence(ui, "Away", "Available")
            drive.poll(lambda: [s["pongs"] > 0 for s in run.sandbox.admin("bridge/sessions")["sessions"]
                                if s["kind"] == "line" and s["state"] == "connected"] == [True],
                       what="the agent's line to be up")
            self.inbound_details_after_the_answer()
            self.call_whose_write_fails_once()
            self.switch_account()
            self.decline_without_an_account_token()
            run.stop_app()
            self.check_log()

    def scrolled_to(self, role, name):
        return self.ui.scroll_into_view(lambda: self.ui.find(role, name), margin=PAGE_PAD)

    def done(self):
        """Done in the wrap-up, back on the dialer page."""
        ui = self.ui
        ui.click(self.scrolled_to("push button", "Done"))
        ui.wait_gone("push button", "Done")
        ui.wait_for("push button", "Call")

    def inbound_details_after_the_answer(self):
        ui, run = self.ui, self.run_
        run.sandbox.admin("fault", {"match": "GetCallMetadata", "hold": "metadata", "times": 1})
        ring = run.sandbox.admin("incoming/ring", {"caller": "+91" + planted.PHONES[1],
                                                   "agent_id": INBOUND_AI_AGENT, "notify": False})
        run.sandbox.admin("incoming/picked", {"call_id": ring["call_id"], "client_id": OTHER_AGENT})
        details = {"caller_number": "+91" + planted.PHONES[1], "caller_name": planted.NAMES[2]}
        sent = run.sandbox.admin("grpc/notify", {"client_id": AGENT, "fields": {
            "text": "Incoming call" + planted.QUOTED, "client_id": ring["owner_client_id"],
            "call_id": ring["call_id"], "type": "inbound", "extra": json.dumps(details)}})
        self.assertEqual(sent["sent"], 1)
        # Available, the client answers by itself, on the line, before the call's details come.
        ui.wait_for("push button", "End call")
        run.sandbox.admin("release", {"hold": "metadata"})
        drive.poll(lambda: "setAgent" in [t.get("event") for s in run.sandbox.admin(
            "bridge/sessions?call_id=" + ring["call_id"])["sessions"] for t in s["text_in"]
            if isinstance(t, dict)], what="the call's AI agent to be told to the bridge")
        ui.click(ui.wait_for("push button", "End call"))
        self.done()

    def call_whose_write_fails_once(self):
        ui, run = self.ui, self.run_
        calls.pick_agent(ui, "Loan renewals")
        ui.click(ui.scroll_into_view(lambda: ui.find("text", "Number to call"), up=True))
        calls.dial(run, ui, CUSTOMER)
        run.sandbox.admin("fault", {"match": "SaveCallData", "times": 1,
                                    "error": "could not save the call"})
        saves = len(run.sandbox.operations("SaveCallData"))
        ui.click(ui.wait_for("push button", "End call"))
        ui.click(self.scrolled_to("push button", "Interested"))
        drive.poll(lambda: len(run.sandbox.operations("SaveCallData")) >= saves + 2,
                   what="the failed write to be made again")
        self.done()

    def switch_account(self):
        ui = self.ui
        ui.click(ui.wait_for("push button", lambda n: n.startswith("Account: My account")))
        ui.click(ui.wait_for("menu item", lambda n: n.startswith(NORTHWIND)))
        ui.wait_for("push button", lambda n: n.startswith("Account: " + NORTHWIND))

    def decline_without_an_account_token(self):
        ui, run = self.ui, self.run_
        calls.set_presence(ui, "Available", "Away")
        run.sandbox.admin("fault", {"match": "GetSignedAuth", "times": 1,
                                    "error": "permission denied"})
        run.sandbox.admin("incoming/ring", {"caller": "+91" + planted.PHONES[3], "owner": ACME})
        ui.wait_for("dialog", "Incoming call")
        drive.poll(lambda: any("[Incoming] mintOwnerToken FAILED for" in line for line in self.log_lines()),
                   what="the refused token to be logged")
        ui.click(ui.wait_for("push button", "Decline"))
        ui.wait_gone("dialog", "Incoming call")

    def log_lines(self):
        """The application's log so far, oldest line first, rotations included."""
        path = self.run_.debug_log()
        lines = []
        for name in (path + ".3", path + ".2", path + ".1", path):
            if os.path.exists(name):
                with open(name, errors="replace") as f:
                    lines += f.read().splitlines()
        return lines

    def check_log(self):
        lines = self.log_lines()
        self.assertEqual([n for n in NAMED if not any(n in line for line in lines)], [],
                         "lines the day did not write")
        leaks = ["%s  <- %s" % (line, ", ".join(found)) for line in lines for found in [planted_in(line)]
                 if found]
        self.assertEqual(leaks[:20], [], "%d log lines hold planted customer data" % len(leaks))


if __name__ == "__main__":
    unittest.main()

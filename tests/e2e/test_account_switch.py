"""An account switch never lands inside a call, through the window: a switch to another account
fails, the agent calls from their own account, and Retry gets the token during the call. The
notice says the switch comes after the call, the header keeps the own account, the outcome is
stored with the call, and the switch lands once the call is filed."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import calls  # noqa: E402
import drive  # noqa: E402
from test_signin import sign_in  # noqa: E402

CUSTOMER = "9812345673"
NORTHWIND = "Northwind Collections"


def pill(name):
    return lambda n: n.startswith("Account: " + name)


class AccountSwitchTest(unittest.TestCase):
    def test_switch_waits_for_the_call(self):
        with drive.Run("account-switch", screen="1280x800") as run:
            run.sandbox.admin("calls/script", calls.ANSWER_AT_ONCE)
            # Only Retry brings the switch about.
            ui = run.start_app({"ORVIX_WEBRTC": "0", "ORVIX_SWITCH_RETRY_MS": "600000"})
            sign_in(run, ui)
            ui.resize_window(1280, 800)

            run.sandbox.admin("fault", {"match": "RbacSwitchToAdmin", "times": 1,
                                        "error": "could not connect to server"})
            ui.click(ui.wait_for("push button", pill("My account")))
            ui.click(ui.wait_for("menu item", lambda n: n.startswith(NORTHWIND)))
            ui.wait_for("alert", "Couldn't switch to " + NORTHWIND)

            calls.dial(run, ui, CUSTOMER)
            call_id = calls.answer_when_asked(run)
            ui.click(ui.wait_for("push button", "Retry the switch to " + NORTHWIND))
            ui.wait_for("alert", "Switching to %s after this call" % NORTHWIND)
            ui.wait_for("push button", pill("My account"))

            calls.hang_up_and_file(ui)
            ui.wait_for("push button", pill(NORTHWIND))
            ui.wait_gone("alert", lambda n: NORTHWIND in n)
            # The default outcome of the call, stored with the call in the own account.
            drive.poll(lambda: calls.wrapup_stored(run, call_id)[0] != "",
                       what="the call's outcome to be stored")
            sent = run.sandbox.admin("requests")["requests"]
            own = {r["headers"].get("Authorization") for r in sent if r.get("op") == "MakeDirectCall"}
            saves = {r["headers"].get("Authorization") for r in sent
                     if r.get("op") == "SaveCallData" and call_id in r["body"]}
            self.assertEqual(len(own), 1, own)
            self.assertEqual(saves, own)


if __name__ == "__main__":
    unittest.main()

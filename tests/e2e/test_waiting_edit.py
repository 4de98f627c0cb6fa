"""Two calls to one stored customer, in a wide window. In the first the agent changes the
customer's loan account, which the backend fails to store, also when filing the call sends it
once more. The second call shows the record with that edit over what the backend holds, the
field marked as not saved yet; the agent saves another field there. The record ends with both
edits, each field the agent left alone in its own type, the mark goes, and neither call says
its data is not saved or was superseded.

The first edit's next try would come only after minutes (ORVIX_WRITE_RETRY_MS).

A third call's edit of the record, typed and neither entered nor saved when the client is killed
(kill -9), is kept on disk a moment after the last key and stored by the next start.
"""
import json
import os
import signal
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import calls  # noqa: E402
import drive  # noqa: E402
from test_signin import sign_in  # noqa: E402

CUSTOMER = "9876543210"
CUSTOMER_E164 = "+91" + CUSTOMER
LOAN = "Loan Account"
OUTSTANDING = "Outstanding"
NOT_SAVED = "Not saved yet"
SUPERSEDED = "Edit superseded"
APP_ENV = {"ORVIX_WEBRTC": "0", "ORVIX_WRITE_RETRY_MS": "240000"}


class WaitingEditTest(unittest.TestCase):
    def test_later_call_carries_the_waiting_edit(self):
        with drive.Run("waiting-edit", screen="1600x1000") as run:
            run.sandbox.admin("calls/script", calls.ANSWER_AT_ONCE)
            ui = run.start_app(APP_ENV)
            sign_in(run, ui)
            ui.resize_window(1500, 950)

            calls.dial_stored_customer(run, ui, CUSTOMER, LOAN)
            run.sandbox.admin("fault", {"match": "UpdateProspectData", "status": 503,
                                        "error": "database unavailable", "times": 2})
            calls.edit_record_field(ui, LOAN, "PL-OLD")
            ui.wait_for("push button", "Failed")
            ui.click(ui.wait_for("push button", "End call"))
            ui.click(ui.wait_for("push button", "Done"))
            ui.wait_gone("push button", "Done")
            drive.poll(lambda: len([r for r in calls.record_writes(run) if r["answered"]]) == 2,
                       what="the edit to fail once more at filing")

            # The waiting edit shows over what the backend holds, and only its field is marked.
            calls.dial_stored_customer(run, ui, CUSTOMER, LOAN)
            ui.wait_for("text", LOAN + ": PL-OLD, " + NOT_SAVED)
            self.assertEqual([n.label() for n in ui.find("text", lambda n: n.endswith(NOT_SAVED))],
                             [LOAN + ": PL-OLD, " + NOT_SAVED])
            calls.edit_record_field(ui, OUTSTANDING, "150000")
            ui.wait_for("push button", "Saved")
            ui.wait_for("text", LOAN + ": PL-OLD")
            ui.wait_gone("text", lambda n: n.endswith(NOT_SAVED))

            stored = [json.loads(r["body"])["variables"]["data"] for r in calls.record_writes(run)]
            self.assertEqual([d["loan_account"] for d in stored], ["PL-OLD", "PL-OLD", "PL-OLD"])
            self.assertEqual(stored[-1], {"loan_account": "PL-OLD", "outstanding": "150000",
                                          "tenure_options": [12, 24, 36], "consent": True,
                                          "address": {"city": "Bengaluru", "pin": "560034"},
                                          "alt_phone": None})
            ui.click(ui.wait_for("push button", "End call"))
            ui.click(ui.wait_for("push button", "Done"))
            ui.wait_gone("push button", "Done")

            # Neither call says its data waits or was superseded.
            ui.click(ui.wait_for("push button", "View all calls"))
            drive.poll(lambda: (lambda rows: len(rows) >= 2 and not any(
                n.endswith((NOT_SAVED, SUPERSEDED)) for n in rows))(
                [n.label() for n in ui.find("push button", lambda n: drive.digits_first(n) == CUSTOMER_E164)]),
                what="the customer's calls in the history, none waiting or superseded")
            self.assertEqual(len(calls.record_writes(run)), 3)

            # Typed over, the field still holding the keyboard, when the client is killed.
            ui.click(ui.wait_for("push button", "Dialer"))
            calls.dial_stored_customer(run, ui, CUSTOMER, LOAN)
            ui.click(ui.wait_for("text", LOAN + ": PL-OLD"))
            drive.poll(lambda: ui.holds("text", LOAN + ": PL-OLD", lambda f: f.focused),
                       what="the loan account to take the keyboard")
            ui.key("ctrl+a")
            ui.type("PL-NEW")
            kept = os.path.join(run.env["XDG_CONFIG_HOME"], "com.orvix", "OrvixDialerQt-private",
                                "call-writes.json")
            drive.poll(lambda: os.path.exists(kept) and "PL-NEW" in open(kept).read(),
                       what="the typed edit to be kept on disk")
            self.assertEqual(len(calls.record_writes(run)), 3)
            run.app.send_signal(signal.SIGKILL)
            self.assertEqual(run.app.wait(drive.DEFAULT_TIMEOUT), -signal.SIGKILL)
            ui = run.start_app(APP_ENV)
            drive.poll(lambda: any(r["answered"] and json.loads(r["body"])["variables"]["data"].get("loan_account")
                                   == "PL-NEW" for r in calls.record_writes(run)),
                       what="the kept edit to be stored by the next start")
            run.app.send_signal(signal.SIGTERM)
            self.assertEqual(run.app.wait(drive.DEFAULT_TIMEOUT), 0)


if __name__ == "__main__":
    unittest.main()

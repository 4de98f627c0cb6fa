"""Two calls to one stored customer, in a wide window. In the first the agent saves the board,
empties one of its values and files the call; the backend's latest row of that field is empty,
as the wrap-up showed. The agent also changes the customer's loan account, which the backend
fails to store, also when filing the call sends it once more; in the second call the agent
changes it again, and that edit is stored. The first call's edit, older, is never stored over
it: the history says it was superseded.

The first edit's next try would come only after minutes (ORVIX_WRITE_RETRY_MS): the newer edit
is stored long before it.
"""
import json
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import calls  # noqa: E402
import drive  # noqa: E402
from test_signin import sign_in  # noqa: E402

CUSTOMER = "9876543210"
CUSTOMER_E164 = "+91" + CUSTOMER
LOAN = "Loan Account"
CLEARED = "Outstanding"
APP_ENV = {"ORVIX_WEBRTC": "0", "ORVIX_WRITE_RETRY_MS": "240000"}
SUPERSEDED = "Edit superseded"


class RecordLastWordTest(unittest.TestCase):
    def test_latest_edit_stands(self):
        with drive.Run("record-last-word", screen="1600x1000") as run:
            run.sandbox.admin("calls/script", calls.ANSWER_AT_ONCE)
            ui = self.ui = run.start_app(APP_ENV)
            sign_in(run, ui)
            ui.resize_window(1500, 950)

            first = self.call_customer(run)
            # The edit fails, and again when filing the call sends it once more.
            run.sandbox.admin("fault", {"match": "UpdateProspectData", "status": 503,
                                        "error": "database unavailable", "times": 2})
            self.edit_loan_account("PL-OLD")
            drive.poll(lambda: [r for r in self.tries(run) if r["answered"]],
                       what="the first edit to be tried and fail")
            ui.wait_for("push button", "Failed")

            ui.click(ui.wait_for("push button", "End call"))
            ui.wait_for("push button", "Done")
            # The board's values are saved, then one of them emptied: Done files it so.
            ui.click(calls.nearest_save(ui, "push button", lambda n: n.startswith(LOAN + ": ")))
            drive.poll(lambda: self.stored(run, first).get(CLEARED.lower()),
                       what="the board to be stored")
            ui.click(ui.wait_for("push button", lambda n: n.startswith(CLEARED + ": ")))
            ui.wait_gone("push button", lambda n: n.startswith(CLEARED + ": "))
            ui.click(ui.wait_for("push button", "Done"))
            ui.wait_gone("push button", "Done")
            drive.poll(lambda: self.stored(run, first).get(CLEARED.lower()) == "",
                       what=lambda: "the emptied field to be stored empty, not %r"
                       % self.stored(run, first).get(CLEARED.lower()))
            drive.poll(lambda: len([r for r in self.tries(run) if r["answered"]]) == 2,
                       what="the edit to fail once more at filing")

            second = self.call_customer(run)
            self.edit_loan_account("PL-NEW")
            ui.wait_for("push button", "Saved")
            ui.click(ui.wait_for("push button", "End call"))
            ui.click(ui.wait_for("push button", "Done"))
            ui.wait_gone("push button", "Done")

            # The first call's older edit is not sent over the newer one, and its call says so.
            ui.click(ui.wait_for("push button", "View all calls"))
            row = ui.wait_for("push button", lambda n: drive.digits_first(n) == CUSTOMER_E164
                              and n.endswith(SUPERSEDED))
            ui.click(row)
            ui.wait_for(None, lambda n: n.startswith("This call's edit of the customer's record"))
            # The older edit failed twice and went no more; the newer one, stored, is what the
            # record holds.
            sent = [json.loads(r["body"])["variables"]["data"]["loan_account"]
                    for r in self.tries(run)]
            self.assertEqual(sent, ["PL-OLD", "PL-OLD", "PL-NEW"])
            self.assertNotEqual(first, second)

    def call_customer(self, run):
        """Dials the customer from the dialer page and waits for their record beside the call."""
        return calls.dial_stored_customer(run, self.ui, CUSTOMER, LOAN)

    def edit_loan_account(self, value):
        """Types over the customer's loan account beside the call and saves the record."""
        calls.edit_record_field(self.ui, LOAN, value)

    @staticmethod
    def stored(run, call_id):
        """The backend's latest row of each key of the call's data."""
        rows = run.sandbox.admin("calls/data?call_id=" + call_id)["data"]
        return {d["key"]: d["value"] for d in rows}

    @staticmethod
    def tries(run):
        """The writes of the customer's record that reached the backend, oldest first."""
        return calls.record_writes(run)


if __name__ == "__main__":
    unittest.main()

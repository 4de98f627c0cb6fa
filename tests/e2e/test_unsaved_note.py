"""A note typed in the wrap-up, filed with Done while the backend stalls its save three times:
the history says the call is not saved yet, the client is stopped and started again, and the
note reaches the backend once, after which the history no longer says so.

Each stalled save ends at the client's own 10 s limit for a write; the first retry comes after
0.5 s here (ORVIX_WRITE_RETRY_MS) instead of 2 s.
"""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import calls  # noqa: E402
import drive  # noqa: E402
from test_signin import sign_in  # noqa: E402

CUSTOMER = "9812345673"
CUSTOMER_E164 = "+91" + CUSTOMER
NOTE = "Wants the EMI moved to the 5th"
NOT_SAVED = "Not saved yet"
APP_ENV = {"ORVIX_WEBRTC": "0", "ORVIX_WRITE_RETRY_MS": "500"}
STALLS_S = 3 * 10 + 15  # three stalled tries at the client's limit, and margin


def history_row(ui):
    """The customer's row in the history list, once it shows."""
    return ui.wait_for("push button", lambda n: drive.digits_first(n) == CUSTOMER_E164)


class UnsavedNoteTest(unittest.TestCase):
    def test_note_saved_through_stalls_and_a_restart(self):
        with drive.Run("unsaved-note") as run:
            run.sandbox.admin("calls/script", calls.ANSWER_AT_ONCE)
            ui = run.start_app(APP_ENV)
            sign_in(run, ui)
            calls.dial(run, ui, CUSTOMER)
            call_id = drive.poll(lambda: next((v["call_id"] for v in
                                               run.sandbox.operations("CallStatus")), None),
                                 what="the call's id")
            ui.click(ui.wait_for("push button", "End call"))
            ui.wait_for("push button", "Done")

            run.sandbox.admin("fault", {"match": "SaveCallData", "stall": True, "times": 3})
            ui.click(ui.wait_for("text", "Disposition note"))
            drive.poll(lambda: ui.holds("text", "Disposition note", lambda f: f.focused),
                       what="the note field to take the keyboard")
            ui.type(NOTE)
            ui.click(ui.wait_for("push button", "Done"))
            ui.wait_gone("push button", "Done")
            drive.poll(lambda: run.sandbox.operations("SaveCallData"), what="the note to be sent")

            # Filed, the call is in the history at once; the history says its data is not saved.
            ui.click(ui.wait_for("push button", "View all calls"))
            row = ui.wait_for("push button", lambda n: drive.digits_first(n) == CUSTOMER_E164
                              and n.endswith(NOT_SAVED))
            ui.click(row)
            ui.wait_for(None, NOT_SAVED)
            self.assertEqual(self.stored(run, call_id), [])

            # The client goes away with the note unsaved, and comes back.
            run.stop_app()
            ui = run.start_app(APP_ENV)
            ui.click(ui.wait_for("push button", "View all calls", timeout=30))
            history_row(ui)

            stored = drive.poll(lambda: (lambda rows: rows if ("disposition_note", NOTE) in rows
                                         else None)(self.stored(run, call_id)),
                                timeout=STALLS_S, what="the note to be stored")
            self.assertEqual([r for r in stored if r[0] == "disposition_note"], [("disposition_note", NOTE)])
            self.assertEqual(len(run.sandbox.operations("SaveCallData")), 4)
            ui.wait_for("push button", lambda n: drive.digits_first(n) == CUSTOMER_E164
                        and not n.endswith(NOT_SAVED))
            ui.wait_gone("push button", lambda n: drive.digits_first(n) == CUSTOMER_E164
                         and n.endswith(NOT_SAVED))

    @staticmethod
    def stored(run, call_id):
        return [(d["key"], d["value"]) for d in
                run.sandbox.admin("calls/data?call_id=" + call_id)["data"]]


if __name__ == "__main__":
    unittest.main()

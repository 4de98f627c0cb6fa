"""The agent places a call from the dialer, the customer answers, the agent hangs up, files the
call from the wrap-up and is back on the dialer; then a link handed over by a later start fills
the dialer, and its call goes to the link's number."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import calls  # noqa: E402
import drive  # noqa: E402
from test_signin import sign_in  # noqa: E402

CUSTOMER = "9812345678"
CUSTOMER_E164 = "+91" + CUSTOMER
# A link whose number is written in Arabic-Indic digits, and the number it is.
LINK = "tel:+\u0669\u0661\u0669\u0668\u0661\u0662\u0663\u0664\u0665\u0666\u0667\u0662"
LINK_E164 = "+919812345672"
WEBHOOK = "/callctl/orvix/sip-direct-webhook"
# The in-call End control before the far end answers: the full bar's name, or the compact bar's.
CANCEL_NAMES = ("Cancel call", "Cancel")


def reports(run):
    """Call control's status reports so far: (call id, status, who hung up)."""
    return [(r["call_id"], r["CallStatus"], r["HangupSource"])
            for r in (b["input"]["request"] for b in run.sandbox.requests(WEBHOOK))]


def recent_rows(ui):
    """The recent-call rows of the customer on screen."""
    return ui.find("push button", lambda n: drive.digits_first(n) == CUSTOMER_E164)


class DialTest(unittest.TestCase):
    def test_call_answer_hang_up_and_file(self):
        with drive.Run("dial") as run:
            # The customer's phone rings until the test has it answer.
            run.sandbox.admin("calls/script", {"call_id": "*",
                                               "statuses": [{"status": "ringing", "after_ms": 0}]})
            ui = run.start_app()
            sign_in(run, ui)

            self.assertFalse(recent_rows(ui), "the customer is in the recent calls already")
            # Closing the first-run tour leaves nothing with the keyboard: the agent clicks in.
            ui.click(ui.wait_for("text", "Number to call"))
            drive.poll(lambda: ui.holds("text", "Number to call", lambda f: f.focused),
                       what="the number field to take the keyboard")
            ui.type(CUSTOMER)
            drive.poll(lambda: ui.holds("text", "Number to call", lambda f: f.text == CUSTOMER),
                       what="the typed number in the field")
            call_btn = drive.poll(lambda: next((b for b in ui.find("push button", "Call")
                                                if b.enabled), None),
                                  what="the Call button to be enabled")
            ui.click(call_btn)

            ui.wait_for("push button", lambda n: n in CANCEL_NAMES)
            made = drive.poll(lambda: run.sandbox.operations("MakeDirectCall"),
                              what="the call to be created")
            self.assertEqual([v["number"] for v in made], [CUSTOMER_E164])
            # Ringing, not yet answered: the agent may only cancel.
            self.assertFalse(ui.find("push button", "End call"))

            call_id = calls.answer_when_asked(run)
            end = ui.wait_for("push button", "End call")
            drive.poll(lambda: reports(run), what="the answer to be reported")
            ui.click(end)

            ui.wait_for("push button", "Done")
            self.assertEqual([v["call_id"] for v in run.sandbox.operations("HangUpCall")], [call_id])
            drive.poll(lambda: len(reports(run)) >= 2, what="the end of the call to be reported")
            self.assertEqual(reports(run), [(call_id, "in-progress", "user"),
                                            (call_id, "completed", "user")])

            # Holding the wrap-up stops its countdown, so only Done can file the call.
            ui.click(ui.wait_for("push button", lambda n: n.startswith("Add call data")))
            ui.wait_for("push button", "Add call data, Take your time")
            ui.click(ui.wait_for("push button", "Done"))
            ui.wait_gone("push button", "Done")
            ui.wait_for("push button", "Call")
            self.assertTrue(ui.nav_row_active("Dialer"), "the dialer page is not on screen")
            # Filed: the call is among the recent calls now, once the resting pointer moves.
            ui.move_pointer()
            drive.poll(lambda: recent_rows(ui), what="the call among the recent calls")
            self.assertEqual(len(run.sandbox.operations("MakeDirectCall")), 1)
            self.assertEqual(len(run.sandbox.operations("HangUpCall")), 1)

            # A link handed over by a later start fills the field with ASCII digits, whatever
            # script it is written in, and the call goes to those digits.
            self.assertEqual(run.start_again([LINK]), 0)
            drive.poll(lambda: [n.text for n in ui.find("text", "Number to call")] == [LINK_E164],
                       what=lambda: "the link's number in the field, not %r"
                       % [n.text for n in ui.find("text", "Number to call")])
            ui.click(drive.poll(lambda: next((b for b in ui.find("push button", "Call")
                                              if b.enabled), None),
                                what="the Call button to be enabled"))
            made = drive.poll(lambda: run.sandbox.operations("MakeDirectCall")[1:],
                              what="the link's call to be created")
            self.assertEqual([v["number"] for v in made], [LINK_E164])


if __name__ == "__main__":
    unittest.main()

"""The wrap-up in an 800x600 window, with the mouse: an outcome with a sub-outcome is picked, the
note is clicked and typed with blanks in it, the outcome is changed and the call filed. The
backend's latest row of each disposition key is what the wrap-up showed, the note included."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import calls  # noqa: E402
import drive  # noqa: E402
from test_signin import sign_in  # noqa: E402

CUSTOMER = "9812345674"
NOTE = "Call after 6 pm on Friday, not before"
# The sandbox's catalogue, as the chips name its entries.
OUTCOMES = {"Interested": "interested", "Callback requested": "callback", "Not interested": "not_interested",
            "No answer": "no_answer", "Wrong number": "wrong_number", "Do not call": "do_not_call",
            "Festive offer accepted": "festive_offer"}
SUB_OUTCOMES = {"Later today": "callback_today", "Later this week": "callback_this_week",
                "Branch visit booked": "demo_booked", "Send details on WhatsApp": "send_details"}
KEYS = ("disposition", "disposition_sub", "disposition_note")


class WrapupNoteTest(unittest.TestCase):
    def test_note_and_outcome_stored_as_shown(self):
        with drive.Run("wrapup-note", screen="1024x768") as run:
            run.sandbox.admin("calls/script", calls.ANSWER_AT_ONCE)
            ui = run.start_app({"ORVIX_WEBRTC": "0"})
            sign_in(run, ui)
            ui.resize_window(800, 600)
            calls.dial(run, ui, CUSTOMER)
            call_id = drive.poll(lambda: next((v["call_id"] for v in
                                               run.sandbox.operations("CallStatus")), None),
                                 what="the call's id")
            # At this size the call bar lies under the page's fold, where the tree still places it.
            ui.wait_for("push button", "End call")
            ui.press_by_keyboard("push button", "End call")
            ui.wait_for("push button", "Done")

            self.press("Callback requested", ui)
            self.press("Later today", ui)
            self.assertEqual(self.shown(ui), ("callback", "callback_today", ""))

            # The note is clicked where the window says it is, and takes the keyboard.
            ui.click(ui.wait_for("text", "Disposition note"))
            drive.poll(lambda: ui.find("text", "Disposition note")[0].focused,
                       what="the note field to take the keyboard")
            ui.type(NOTE)
            drive.poll(lambda: ui.find("text", "Disposition note")[0].text == NOTE,
                       what="the note typed in full")
            # Its blanks pressed nothing.
            self.assertEqual(self.shown(ui)[:2], ("callback", "callback_today"))

            # The sub-outcomes scrolled the chips; the agent wheels back up to the first row.
            note = ui.place(ui.find("text", "Disposition note")[0])
            ui.wheel(note.x + note.width // 2, note.y - 40, notches=5, up=True)
            self.press("Interested", ui)
            drive.poll(lambda: not calls.find(ui, ("push button", "Later today"))[0],
                       what="the sub-outcomes of the first choice to go")
            shown = self.shown(ui)
            self.assertEqual(shown, ("interested", "", NOTE))

            ui.click(ui.wait_for("push button", "Done"))
            ui.wait_gone("push button", "Done")
            # The writes are stored one after another: wait for the last of them.
            stored = []

            def stored_as_shown():
                stored[:] = [tuple(self.latest(run, call_id).get(k, "") for k in KEYS)]
                return stored[0] == shown

            try:
                drive.poll(stored_as_shown, what="the wrap-up to be stored")
            except drive.DriveError:
                self.assertEqual(stored[0], shown, "the backend's latest rows differ from the wrap-up")

    def press(self, name, ui):
        """Clicks a chip and waits until the window shows it chosen."""
        ui.click(calls.first(ui, name, ("push button", name))[0])
        drive.poll(lambda: any(n.checked for n in calls.find(ui, ("push button", name))[0]),
                   what="%s to show chosen" % name)

    @staticmethod
    def shown(ui):
        """(disposition, sub-disposition, note) as the wrap-up shows them."""
        chips, note = calls.find(ui, ("push button", None), ("text", "Disposition note"))
        chosen = [n.name for n in chips if n.checked]
        disp = next((OUTCOMES[n] for n in chosen if n in OUTCOMES), "")
        sub = next((SUB_OUTCOMES[n] for n in chosen if n in SUB_OUTCOMES), "")
        return disp, sub, note[0].text if note else None

    @staticmethod
    def latest(run, call_id):
        rows = {}
        for d in run.sandbox.admin("calls/data?call_id=" + call_id)["data"]:
            rows[d["key"]] = d["value"]
        return rows


if __name__ == "__main__":
    unittest.main()

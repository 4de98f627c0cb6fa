"""The wrap-up in an 800x600 window, with the mouse: an outcome with a sub-outcome is picked, the
note is clicked and typed with blanks in it, the outcome is changed and the call filed. The
backend's latest row of each disposition key is what the wrap-up showed, the note included."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import calls  # noqa: E402
import drive  # noqa: E402

CUSTOMER = "9812345674"
NOTE = "Call after 6 pm on Friday, not before"


class WrapupNoteTest(unittest.TestCase):
    def test_note_and_outcome_stored_as_shown(self):
        with drive.Run("wrapup-note", screen="1024x768") as run:
            ui, call_id = calls.to_wrapup(run, CUSTOMER)

            self.press("Callback requested", ui)
            self.press("Later today", ui)
            self.assertEqual(calls.wrapup_shown(ui), ("callback", "callback_today", ""))

            # The note is clicked where the window says it is, and takes the keyboard.
            ui.click(ui.wait_for("text", "Disposition note"))
            drive.poll(lambda: ui.holds("text", "Disposition note", lambda f: f.focused),
                       what="the note field to take the keyboard")
            ui.type(NOTE)
            drive.poll(lambda: ui.holds("text", "Disposition note", lambda f: f.text == NOTE),
                       what="the note typed in full")
            # Its blanks pressed nothing.
            self.assertEqual(calls.wrapup_shown(ui)[:2], ("callback", "callback_today"))

            # The first row of outcomes is where it was: choosing one scrolled nothing.
            self.press("Interested", ui)
            drive.poll(lambda: not calls.find(ui, ("push button", "Later today"))[0],
                       what="the sub-outcomes of the first choice to go")
            shown = calls.wrapup_shown(ui)
            self.assertEqual(shown, ("interested", "", NOTE))

            ui.click(ui.wait_for("push button", "Done"))
            ui.wait_gone("push button", "Done")
            calls.wait_stored_as_shown(run, call_id, shown)

    def press(self, name, ui):
        """Clicks a chip and waits until the window shows it chosen."""
        ui.click(calls.first(ui, name, ("push button", name))[0])
        drive.poll(lambda: any(n.checked for n in calls.find(ui, ("push button", name))[0]),
                   what="%s to show chosen" % name)


if __name__ == "__main__":
    unittest.main()

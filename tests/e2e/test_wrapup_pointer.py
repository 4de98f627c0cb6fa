"""The wrap-up in an 800x600 window, with the mouse as an agent making sure: an outcome with
sub-outcomes is clicked at its drawn centre and again at the same point. Both clicks land on
that outcome (the second takes it back) and nothing else is chosen; Clear is clicked where the
window places it and clears; the outcome chosen once more, with a sub-outcome, is what the
backend stores. Back on the dialer, the digits typed replace the number just called."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import calls  # noqa: E402
import drive  # noqa: E402

CUSTOMER = "9812345677"
OUTCOME = "Interested"
SUB_OUTCOME = "Branch visit booked"


class WrapupPointerTest(unittest.TestCase):
    def test_clicks_land_where_drawn(self):
        with drive.Run("wrapup-pointer", screen="1024x768") as run:
            ui, call_id = calls.to_wrapup(run, CUSTOMER)

            r = ui.place(calls.first(ui, OUTCOME, ("push button", OUTCOME))[0])
            x, y = r.x + r.width // 2, r.y + r.height // 2
            drawn = self.outcome_places(ui)

            self.click_at(ui, x, y)
            self.wait_shown(ui, ("interested", ""), "the first click to choose %s" % OUTCOME)
            calls.first(ui, "its sub-outcomes", ("push button", SUB_OUTCOME))
            self.assertEqual(self.outcome_places(ui), drawn, "the outcomes moved under the pointer")

            # The second click at the same point meets the same outcome and takes it back.
            self.click_at(ui, x, y)
            self.wait_shown(ui, ("", ""), "the second click to take %s back" % OUTCOME)
            self.assertEqual(self.outcome_places(ui), drawn, "the outcomes moved under the pointer")

            # Clear is where the window places it: a click there clears the choice.
            self.click_at(ui, x, y)
            self.wait_shown(ui, ("interested", ""), "a third click to choose %s again" % OUTCOME)
            ui.click(calls.first(ui, "Clear", ("push button", "Clear disposition"))[0])
            self.wait_shown(ui, ("", ""), "Clear to clear the choice")

            self.click_at(ui, x, y)
            self.wait_shown(ui, ("interested", ""), "%s chosen once more" % OUTCOME)
            ui.click(calls.first(ui, SUB_OUTCOME, ("push button", SUB_OUTCOME))[0])
            self.wait_shown(ui, ("interested", "demo_booked"), "%s chosen" % SUB_OUTCOME)
            shown = calls.wrapup_shown(ui)

            ui.click(ui.wait_for("push button", "Done"))
            ui.wait_gone("push button", "Done")
            calls.wait_stored_as_shown(run, call_id, shown)

            # The dialer has the keyboard in its number field, the number just called selected.
            drive.poll(lambda: any(n.focused and n.text for n in ui.find("text", "Number to call")),
                       what="the keyboard in the number field, the last number in it")
            ui.type("98")
            drive.poll(lambda: [n.text for n in ui.find("text", "Number to call")] == ["98"],
                       what="the typed digits in place of the last number")

    @staticmethod
    def click_at(ui, x, y):
        ui.xdotool("mousemove", "--sync", x, y, "click", "1")

    @staticmethod
    def wait_shown(ui, chosen, what):
        """Waits until the wrap-up shows (disposition, sub-disposition) chosen, nothing else."""
        seen = []

        def shows():
            seen[:] = [calls.wrapup_shown(ui)[:2]]
            return seen[0] == chosen
        try:
            drive.poll(shows, what=what)
        except drive.DriveError:
            raise drive.DriveError("%s: the wrap-up shows %r" % (what, seen[0])) from None

    @staticmethod
    def outcome_places(ui):
        """Where the window places each outcome chip."""
        chips = calls.find(ui, ("push button", lambda n, node: n in calls.OUTCOMES))[0]
        return {n.name: tuple(getattr(ui.place(n), k) for k in ("x", "y", "width", "height")) for n in chips}


if __name__ == "__main__":
    unittest.main()

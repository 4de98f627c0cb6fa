"""The wrap-up in an 800x600 window, with the mouse as an agent making sure: a turn of the wheel
over the page holds the countdown. An outcome with sub-outcomes is clicked at its drawn centre
and again at the same point: both clicks land on that outcome (the second takes it back) and
nothing else is chosen; Clear is clicked where the window places it and clears; each of the last
outcomes is clicked where it is drawn and is the one chosen; the outcome chosen once more, with a
sub-outcome, is what the backend stores. Back on the dialer, the digits typed replace the number
just called."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import calls  # noqa: E402
import drive  # noqa: E402

CUSTOMER = "9812345677"
OUTCOME = "Interested"
SUB_OUTCOME = "Branch visit booked"
# The last row of outcomes the sandbox offers this call.
LAST_OUTCOMES = ("Wrong number", "Do not call")


class WrapupPointerTest(unittest.TestCase):
    def test_clicks_land_where_drawn(self):
        with drive.Run("wrapup-pointer", screen="1024x768") as run:
            # A wrap-up long enough that no step of the journey races its countdown.
            ui, call_id = calls.to_wrapup(run, CUSTOMER, wrapup_seconds=600)

            # A turn of the wheel over the page, before any touch of the form, holds the countdown.
            frame = calls.first(ui, "the window", ("frame", None))[0].rect
            counting = calls.first(ui, "the countdown", ("push button", lambda n, node: n.startswith("Add call data")))[0]
            self.assertNotIn("Take your time", counting.name)
            ui.xdotool("mousemove", "--sync", frame.x + frame.width // 2, frame.y + frame.height // 3,
                       "click", "4")
            calls.first(ui, "the countdown held by the wheel",
                        ("push button", lambda n, node: n == "Add call data, Take your time"))

            # Where the outcomes are drawn once the wheel's glide has ended.
            drawn = self.settled_places(ui)
            r = ui.place(calls.first(ui, OUTCOME, ("push button", OUTCOME))[0])
            x, y = r.x + r.width // 2, r.y + r.height // 2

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

            # The last outcomes, at the card's foot, are drawn whole where the window places
            # them: a click there picks each, not the strip under them.
            for name in LAST_OUTCOMES:
                at = ui.place(calls.first(ui, name, ("push button", name))[0])
                self.click_at(ui, at.x + at.width // 2, at.y + at.height // 2)
                self.wait_shown(ui, (calls.OUTCOMES[name], ""), "a click where %s is drawn" % name)
            self.assertEqual(self.outcome_places(ui), drawn, "the outcomes moved under the pointer")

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

    def settled_places(self, ui):
        """Where the window places each outcome chip, once two looks a moment apart agree."""
        last = []

        def settled():
            now = self.outcome_places(ui)
            same = last[-1:] == [now]
            last[:] = [now]
            return now if same else None
        return drive.poll(settled, what="the outcomes to come to rest", interval=0.3)

    @staticmethod
    def outcome_places(ui):
        """Where the window places each outcome chip."""
        chips = calls.find(ui, ("push button", lambda n, node: n in calls.OUTCOMES))[0]
        return {n.name: tuple(getattr(ui.place(n), k) for k in ("x", "y", "width", "height")) for n in chips}


if __name__ == "__main__":
    unittest.main()

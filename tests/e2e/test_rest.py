"""The signed-in dialer page with the window focused draws no frame at rest: whatever moves when
the page shows or the pointer passes has stopped a few seconds later. Frames are read from the
app's own count of frames drawn (logged every 5 s in debug mode)."""
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import drive  # noqa: E402
from test_signin import sign_in  # noqa: E402

FRAMES = re.compile(r"\[diag\] frames drawn in the last 5 s: (\d+)")


def frame_counts(run):
    """Every 5 s frame count the app has logged so far."""
    with open(run.debug_log(), errors="replace") as f:
        return [int(n) for n in FRAMES.findall(f.read())]


class RestTest(unittest.TestCase):
    def test_dialer_at_rest_draws_nothing(self):
        with drive.Run("rest") as run:
            ui = run.start_app({"ORVIX_DEBUG": "1"})
            sign_in(run, ui)
            def lines_after(seen, more):
                return drive.poll(lambda: (lambda c: c[seen:] if len(c) >= seen + more else None)(
                    frame_counts(run)), 20, "%d more frame counts in the log" % more)

            # The agent's window in front, as it is while they work in it.
            ui.focus_window()

            # The count sees frames: passing the pointer over the Call button redraws it.
            seen = len(frame_counts(run))
            call = ui.place(ui.wait_for("push button", "Call"))
            frame = ui.wait_for("frame").rect
            ui.xdotool("mousemove", "--sync", call.x + call.width // 2, call.y + call.height // 2)
            ui.xdotool("mousemove", "--sync", frame.x + 2, frame.y + frame.height - 2)
            # The pointer's pass falls in the first or second count after it (one may have been
            # logged just before it); the third is a whole window of rest. On a loaded machine a
            # link-quality change may still draw then, so a quiet window may come a little later;
            # a page that keeps drawing never has one.
            drawn = lines_after(seen, 3)
            self.assertGreater(max(drawn[:2]), 0, "no frame counted while the pointer passed")
            if drawn[2] != 0:
                drawn = lines_after(seen, 6)
            self.assertIn(0, drawn[2:], "frames drawn at rest, 5 s windows: %s" % drawn)


if __name__ == "__main__":
    unittest.main()

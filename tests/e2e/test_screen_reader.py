"""What a screen reader finds of figures and texts drawn only for the eye: the weekly card's count
of each day (shown on screen only while the pointer rests on the chart), and, once a call with
call assist has ended, the capture board's heading and the call summary card (heading, summary,
playbook count and the mandatory items missed). Each is looked for in one pass over the
accessibility tree, once it is scrolled into the window."""
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import calls  # noqa: E402
import drive  # noqa: E402
from test_signin import sign_in  # noqa: E402

CUSTOMER = "9812345672"
SUMMARY = "Customer wants a 45 lakh loan for a flat in Pune; send the documents list."
# Calls are answered at once, and the backend has their summary written.
CALLS_SCRIPT = dict(calls.ANSWER_AT_ONCE, summary=SUMMARY)
# The bridge plays the "sales" assist scenario: a 12-item playbook, a few mandatory items ticked.
BRIDGE_SCRIPT = {"call_id": "*", "audio": "tone", "tone_hz": 440, "assist": {"scenario": "sales"}}
COVERED_ITEM = "Greet and give your name"
# One day of the weekly card, as read out: "Mon: 5 calls · 3 connected · 1 in / 4 out".
DAY = re.compile(r"^(Mon|Tue|Wed|Thu|Fri|Sat|Sun): \d+ calls? · \d+ connected · \d+ in / \d+ out$")


def label(test):
    return ("label", lambda n, node: bool(test(n)))


class ScreenReaderTest(unittest.TestCase):
    def test_drawn_texts_are_read(self):
        with drive.Run("screen-reader") as run:
            run.sandbox.admin("calls/script", CALLS_SCRIPT)
            run.sandbox.admin("bridge/ws/script", BRIDGE_SCRIPT)
            # The wrap-up stays up while the tree is read.
            calls.set_wrapup_length(run, 600)
            ui = run.start_app({"ORVIX_WEBRTC": "0"})
            sign_in(run, ui)

            # The weekly card shows in a window as wide as the screen: every day is read with
            # its figures.
            ui.resize_window(1280, 800)
            self.all_read(ui, "the weekly card's seven days with their counts",
                          {"days": ("label", lambda n, node: bool(DAY.match(n)))}, count=7)

            calls.dial(run, ui, CUSTOMER)
            drive.poll(lambda: any(n.checked for n in ui.find("check box", COVERED_ITEM)),
                       what="the playbook's greeting to be covered")
            ui.click(calls.first(ui, "End call", ("push button", "End call"))[0])
            # The wrap-up brings its outcomes into view, under the capture board.
            self.all_read(ui, "the capture board", {"heading": ("label", "CAPTURE")})
            # The summary card lies above them, where the agent scrolls back to read it.
            ui.scroll_into_view(lambda: calls.find(ui, ("label", "CALL SUMMARY"))[0], up=True)
            self.all_read(ui, "the call summary card", {
                "heading": ("label", "CALL SUMMARY"),
                "summary": ("label", SUMMARY),
                "checklist": label(lambda n: re.match(r"^Checklist \d+/12$", n)),
                "missed": label(lambda n: n.startswith("Missed mandatory: ") and "Agree the next step" in n)})

    def all_read(self, ui, what, specs, count=1):
        """Waits until one pass over the tree finds `count` nodes for each of specs; fails
        naming those it never found."""
        missing = []

        def found():
            nodes = calls.find(ui, *specs.values())
            missing[:] = [k for k, n in zip(specs, nodes) if len(n) != count]
            return not missing
        try:
            drive.poll(found, what=what)
        except drive.DriveError:
            self.fail("%s: not read out: %s; the window reads: %s" % (what, ", ".join(missing), ui.describe()))


if __name__ == "__main__":
    unittest.main()

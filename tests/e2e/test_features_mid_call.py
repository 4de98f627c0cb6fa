"""A read of the account's features that fails during a call leaves the call's screen as it is,
through the window. The agent works under an account with the Live Copilot, whose tokens live
six minutes, so the client renews the token a minute after it got it, in the call, and reads the
account's features again. That read and its two retries fail: after each, the copilot board is
still on screen. The account meanwhile dropped the copilot, and the next read, answered, takes
the board away."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import calls  # noqa: E402
import drive  # noqa: E402
from test_signin import sign_in  # noqa: E402

CUSTOMER = "9812345673"
NORTHWIND, NORTHWIND_ID = "Northwind Collections", "9b2e7c40-5a1d-4f3e-8c6b-2d7a1e0f4c93"
COPILOT = "LIVE COPILOT"
# The soonest the client renews an account token (it renews five minutes before the expiry),
# then its waits before reading failed features again.
RENEWAL_S, RETRIES_S = 60, (5, 10, 20)


def pill(name):
    return lambda n: n.startswith("Account: " + name)


def features_read(run):
    """How many times the account's features were asked for so far."""
    return len(run.sandbox.operations("ClientFeatures"))


def overrides_applied(run):
    """How many feature reads the app has settled so far: each is followed by the member's
    overrides, which the app logs once it has put them on the account's switches."""
    with open(run.debug_log(), errors="replace") as f:
        return f.read().count("overrides applied")


class FeaturesMidCallTest(unittest.TestCase):
    def test_failed_feature_reads_keep_the_copilot_board(self):
        with drive.Run("features-mid-call", screen="1280x800") as run:
            run.sandbox.admin("calls/script", calls.ANSWER_AT_ONCE)
            run.sandbox.admin("availability/token_ttl", {"seconds": 360})
            ui = run.start_app({"ORVIX_WEBRTC": "0"})
            sign_in(run, ui)
            ui.resize_window(1280, 800)
            ui.click(ui.wait_for("push button", pill("My account")))
            ui.click(ui.wait_for("menu item", lambda n: n.startswith(NORTHWIND)))
            ui.wait_for("push button", pill(NORTHWIND))

            calls.dial(run, ui, CUSTOMER)
            ui.wait_for("label", COPILOT)

            asked, settled = features_read(run), overrides_applied(run)
            run.sandbox.admin("availability/features", {"client_id": NORTHWIND_ID,
                                                        "features": ["orvix-dialer", "dialer-live-transcription"]})
            run.sandbox.admin("fault", {"match": "ClientFeatures", "times": 3, "error": "upstream timeout"})
            for n, wait in enumerate((RENEWAL_S,) + RETRIES_S[:2], 1):
                drive.poll(lambda: features_read(run) >= asked + n and overrides_applied(run) >= settled + n,
                           wait + drive.DEFAULT_TIMEOUT, "features read %d to be settled" % n)
                self.assertIsNotNone(ui.first("label", COPILOT),
                                     "the copilot board went with failed read %d: %s" % (n, ui.describe()))

            # The read after them is answered: the account's word takes the board away (past the
            # pointer the dial left resting on the call's page, as an agent's hand would move).
            ui.wait_gone_past_rest("label", COPILOT, RETRIES_S[2] + drive.DEFAULT_TIMEOUT)
            calls.hang_up_and_file(ui)


if __name__ == "__main__":
    unittest.main()

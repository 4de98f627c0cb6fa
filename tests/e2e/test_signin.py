"""A new agent signs in through the window, reaches the dialer, signs out and signs in again."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import drive  # noqa: E402


def sign_in(run, ui):
    """From the sign-in screen to the shell, typed as an agent would."""
    number = ui.wait_for("text", "Mobile number")
    if not number.focused:
        raise drive.DriveError("the mobile-number field does not have the keyboard: %s"
                               % ui.describe())
    ui.key("ctrl+a")  # a number kept from the last sign-in is replaced, not appended to
    ui.type(drive.AGENT_NUMBER)
    ui.key("Return")
    first = ui.wait_for("text", "Verification code, digit 1 of 6")
    drive.poll(lambda: ui.focused() and ui.focused().name == first.name, what="the first code box to take the keyboard")
    ui.type(drive.AGENT_CODE)
    ui.key("Return")
    ui.wait_for("push button", "Account")
    skip_tour(run, ui)


def skip_tour(run, ui):
    """The first-run tour covers the window after the run's first sign-in (its settings are
    fresh), once the agent has paused typing: seconds, on a busy machine. It is skipped, and not
    offered again."""
    if run.tour_skipped:
        return
    ui.wait_for(None, "Skip for now")
    ui.key("Escape")
    ui.wait_gone(None, "Skip for now")
    run.tour_skipped = True


class SignInTest(unittest.TestCase):
    def test_sign_in_out_and_in_again(self):
        with drive.Run("signin") as run:
            ui = run.start_app()
            sign_in(run, ui)
            self.assertEqual([v["phone"] for v in run.sandbox.operations("RegisterV2")],
                             ["+91" + drive.AGENT_NUMBER])
            first = run.sandbox.operations("VerifyOTPV5")
            self.assertEqual([(v["phone"], v["otp"]) for v in first],
                             [("+91" + drive.AGENT_NUMBER, drive.AGENT_CODE)])
            self.assertTrue(ui.nav_row_active("Dialer"), "the dialer page is not on screen")

            ui.click(ui.wait_for("push button", "Account"))
            # The profile page scrolls: its sign-out card may sit below the fold.
            ui.scroll_into_view(lambda: ui.find("push button", "Sign out"))
            ui.click(ui.wait_for("push button", "Sign out"))
            ui.click(ui.confirm_button())
            ui.wait_for("text", "Mobile number")
            self.assertEqual(len(run.sandbox.operations("Logout")), 1)

            sign_in(run, ui)
            self.assertEqual(len(run.sandbox.operations("VerifyOTPV5")), 2)
            # Signing out keeps the page: the agent is back on the profile page.
            ui.wait_for("push button", "Sign out")
            self.assertFalse(ui.nav_row_active("Dialer"))


if __name__ == "__main__":
    unittest.main()

"""The production sign-in through the window, its captcha solved and redeemed, against a captcha
service that answers the redeem with the token alone, as it documents."""
import os
import sys
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import drive  # noqa: E402
from test_signin import sign_in  # noqa: E402


class ProductionSignInTest(unittest.TestCase):
    def test_production_sign_in_with_the_captcha_answered_by_its_token_alone(self):
        """Nothing but the token comes back from the redeem: the code is sent, the agent signs in."""
        with drive.Run("signin-production") as run:
            redeem = "/cap/e3b95f1d68/redeem"
            run.sandbox.admin("fault", {"match": redeem, "edit": {"keep": ["token"]}, "times": 5})
            ui = run.start_app({"ORVIX_GQL": run.sandbox.urls["gqlProduction"]})
            sign_in(run, ui)
            answered = run.sandbox.admin("requests?path=" + urllib.parse.quote(redeem))["requests"]
            self.assertEqual([r.get("edited") for r in answered], [True],
                             "the redeem was not answered with its token alone")
            self.assertEqual([v["phone"] for v in run.sandbox.operations("RegisterV5")],
                             ["+91" + drive.AGENT_NUMBER])
            self.assertEqual(run.sandbox.operations("RegisterV2"), [])
            self.assertTrue(ui.nav_row_active("Dialer"), "the dialer page is not on screen")


if __name__ == "__main__":
    unittest.main()

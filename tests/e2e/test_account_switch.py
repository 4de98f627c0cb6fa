"""An account switch never lands inside a call, through the window: a switch to another account
fails, the agent calls from their own account, and Retry gets the token during the call; or the
agent picks the other account and calls while its token is on its way, which comes only once the
call is up. The notice says the switch comes after the call, the header keeps the own account (the
number in full, as there), the call's status polls and outcome go with the own account's token,
and the switch lands once the call is filed (the failed one's landing said until OK). Then, working
in that account, the agent takes a call that rings for their own account: its caller's name, record
and the outcomes its wrap-up offers are the own account's, and its outcome and note are stored with
it, every request of it carrying the own account's token. Last, during a call placed in that
account, the backend stops taking the session's token before its expiry: a new one is asked for at
once, the call's polls and its outcome (from that account's own list) go with it, and no customer's
line is said to be open."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import calls  # noqa: E402
import drive  # noqa: E402
from test_signin import sign_in  # noqa: E402

CUSTOMER = "9812345673"
NORTHWIND = "Northwind Collections"
AGENT_ID = "3f6c1a52-8d0e-4b7a-9c21-5e4f0a7d2b10"
# A customer of the agent's own account, as its records name them.
OWN_CALLER, OWN_NAME = "+919876543210", "Rahul Khanna"
NOTE = "Wants EMI moved"


def pill(name):
    return lambda n: n.startswith("Account: " + name)


def authorizations(run, op, call_id=None, after_ms=None):
    """The bearer of each request of one operation (about one call, arrived after a time)."""
    return [r["headers"].get("Authorization") for r in run.sandbox.admin("requests")["requests"]
            if r.get("op") == op and (call_id is None or call_id in r["body"])
            and (after_ms is None or r["at_ms"] > after_ms)]


def logged(run, text):
    """How many of the app's log lines so far hold text."""
    with open(run.debug_log(), errors="replace") as f:
        return f.read().count(text)


def answer_next_call(run, earlier):
    """As calls.answer_when_asked, for a call whose id is not among the earlier ones."""
    call_id = drive.poll(lambda: next((v["call_id"] for v in run.sandbox.operations("CallStatus")
                                       if v["call_id"] not in earlier), None),
                         what="the next call's status to be asked for")
    run.sandbox.admin("calls/script", {"call_id": call_id,
                                       "statuses": [{"status": "in-progress", "after_ms": 0}]})
    return call_id


class AccountSwitchTest(unittest.TestCase):
    def test_switch_waits_for_the_call(self):
        with drive.Run("account-switch", screen="1280x800") as run:
            run.sandbox.admin("calls/script", calls.ANSWER_AT_ONCE)
            # Only Retry brings the switch about.
            ui = run.start_app({"ORVIX_WEBRTC": "0", "ORVIX_SWITCH_RETRY_MS": "600000"})
            sign_in(run, ui)
            ui.resize_window(1280, 800)

            run.sandbox.admin("fault", {"match": "RbacSwitchToAdmin", "times": 1,
                                        "error": "could not connect to server"})
            ui.click(ui.wait_for("push button", pill("My account")))
            ui.click(ui.wait_for("menu item", lambda n: n.startswith(NORTHWIND)))
            ui.wait_for("alert", "Couldn't switch to " + NORTHWIND)

            calls.dial(run, ui, CUSTOMER)
            call_id = calls.answer_when_asked(run)
            ui.click(ui.wait_for("push button", "Retry the switch to " + NORTHWIND))
            ui.wait_for("alert", "Switching to %s after this call" % NORTHWIND)
            ui.wait_for("push button", pill("My account"))

            calls.hang_up_and_file(ui)
            ui.wait_for("push button", pill(NORTHWIND))
            # The failed switch went through by its own retry: said until the agent says OK.
            ui.wait_for("alert", "Switched to " + NORTHWIND)
            ui.click(ui.wait_for("push button", "OK, working in " + NORTHWIND))
            ui.wait_gone("alert", lambda n: NORTHWIND in n)
            # The default outcome of the call, stored with the call in the own account.
            drive.poll(lambda: calls.wrapup_stored(run, call_id)[0] != "",
                       what="the call's outcome to be stored")
            own = set(authorizations(run, "MakeDirectCall"))
            self.assertEqual(len(own), 1, own)
            self.assertEqual(set(authorizations(run, "SaveCallData", call_id)), own)

            # Back in the own account, the agent picks the other again and calls while its token
            # is on its way: it is answered only once the call is up.
            ui.click(ui.wait_for("push button", pill(NORTHWIND)))
            ui.click(ui.wait_for("menu item", lambda n: n.startswith("My account")))
            ui.wait_for("push button", pill("My account"))
            asked = len(run.sandbox.operations("RbacSwitchToAdmin"))
            run.sandbox.admin("fault", {"match": "RbacSwitchToAdmin", "times": 1, "hold": "token"})
            ui.click(ui.wait_for("push button", pill("My account")))
            ui.click(ui.wait_for("menu item", lambda n: n.startswith(NORTHWIND)))
            drive.poll(lambda: len(run.sandbox.operations("RbacSwitchToAdmin")) > asked,
                       what="the token to be asked for")
            calls.dial(run, ui, CUSTOMER)
            call_id = answer_next_call(run, {call_id})
            ui.wait_for("alert", "Switching to %s after this call" % NORTHWIND)

            waiting = "waits for the call to end"
            before = logged(run, waiting)
            run.sandbox.admin("release", {"hold": "token"})
            drive.poll(lambda: logged(run, waiting) > before,
                       what="the token to be held for the end of the call")
            landed = max(r["at_ms"] for r in run.sandbox.admin("requests")["requests"])
            ui.wait_for("push button", pill("My account"))
            ui.wait_for("alert", "Switching to %s after this call" % NORTHWIND)
            # The number in full, as the own account shows it.
            ui.wait_for(None, lambda n: bool(n) and "+91 98123 45673" in n)
            polls = drive.poll(lambda: (lambda p: p if len(p) >= 2 else None)(
                authorizations(run, "CallStatus", call_id, landed)), what="the call's status polls")
            self.assertEqual(set(polls), own)

            calls.hang_up_and_file(ui)
            ui.wait_for("push button", pill(NORTHWIND))
            ui.wait_gone("alert", lambda n: NORTHWIND in n)
            drive.poll(lambda: calls.wrapup_stored(run, call_id)[0] != "",
                       what="the call's outcome to be stored")
            self.assertEqual(set(authorizations(run, "SaveCallData", call_id)), own)
            # The token held for the end of the call is the one the switch lands with.
            self.assertEqual(len(run.sandbox.operations("RbacSwitchToAdmin")), asked + 1)

            self.own_call_in_northwind(run, ui, own)
            self.northwind_token_refused_mid_call(run, ui)

    def own_call_in_northwind(self, run, ui, own):
        # Away, the call rings on the overlay rather than being answered at once.
        if ui.find("push button", "Presence: Available"):
            calls.set_presence(ui, "Available", "Away")
        ui.wait_for("push button", "Presence: Away")
        since = max(r["at_ms"] for r in run.sandbox.admin("requests")["requests"])
        ring = run.sandbox.admin("incoming/ring", {"owner": AGENT_ID, "caller": OWN_CALLER})
        self.assertTrue(ring["delivered"], "no stream got the ring")
        call_id = ring["call_id"]
        ui.wait_for("dialog", "Incoming call")
        # The caller's name is asked for in the own account's records before the call is taken.
        drive.poll(lambda: set(authorizations(run, "GetProspectName", after_ms=since)) == own,
                   what="the caller's name to be asked for in the own account")
        ui.click(ui.wait_for("push button", "Accept"))
        ui.wait_gone("dialog", "Incoming call")
        # The pointer rests where Accept was, over the data board: the caller's record that
        # comes then waits for the hand to move.
        ui.wait_for_past_rest(None, lambda n: bool(n) and OWN_NAME in n, what="the caller's name")

        ui.click(ui.wait_for("push button", "End call"))
        ui.wait_for("push button", "Done")
        # The own account's outcomes, not Northwind's, the account worked in.
        ui.wait_for("push button", "Not interested")
        self.assertFalse(ui.find("push button", "Promise to pay"))
        ui.click(calls.first(ui, "an outcome", ("push button", "Callback requested"))[0])
        ui.click(ui.wait_for("text", "Disposition note"))
        drive.poll(lambda: ui.holds("text", "Disposition note", lambda f: f.focused),
                   what="the note field to take the keyboard")
        ui.type(NOTE)
        drive.poll(lambda: ui.holds("text", "Disposition note", lambda f: f.text == NOTE),
                   what="the note typed in full")
        ui.click(ui.wait_for("push button", "Done"))
        ui.wait_gone("push button", "Done")
        calls.wait_stored_as_shown(run, call_id, ("callback", "", NOTE))
        for op in ("GetCallMetadata", "RingStatus", "CallStatus", "HangUpCall", "SaveCallData"):
            self.assertEqual(set(authorizations(run, op, call_id)), own, op)
        for op in ("GetProspectName", "GetProspect"):
            self.assertEqual(set(authorizations(run, op, after_ms=since)), own, op)

    def northwind_token_refused_mid_call(self, run, ui):
        earlier = {v["call_id"] for v in run.sandbox.operations("CallStatus")}
        calls.dial(run, ui, CUSTOMER)
        call_id = answer_next_call(run, earlier)
        dead = drive.poll(lambda: (authorizations(run, "CallStatus", call_id) or [None])[-1],
                          what="the call's status polls")
        mints = len(run.sandbox.operations("RbacSwitchToAdmin"))
        revoked_at = max(r["at_ms"] for r in run.sandbox.admin("requests")["requests"])
        # The backend stops taking the session's Northwind token, long before its expiry.
        run.sandbox.admin("availability/revoke", {"token": dead.split(" ", 1)[1]})
        drive.poll(lambda: len(run.sandbox.operations("RbacSwitchToAdmin")) > mints,
                   what="a new token to be asked for")
        fresh = drive.poll(lambda: next((a for a in authorizations(run, "CallStatus", call_id, revoked_at)
                                         if a != dead), None), what="the polls to go on with a new token")
        ui.click(ui.wait_for("push button", "End call"))
        ui.wait_for("push button", "Done")
        # Northwind's own outcomes, for a call of Northwind.
        ui.click(calls.first(ui, "an outcome", ("push button", "Promise to pay"))[0])
        ui.click(ui.wait_for("push button", "Done"))
        ui.wait_gone("push button", "Done")
        calls.wait_stored_as_shown(run, call_id, ("promise_to_pay", "", ""))
        after = [r for r in run.sandbox.admin("requests")["requests"] if r["at_ms"] > revoked_at]
        refused = [r for r in after if r["headers"].get("Authorization") == dead]
        asked = next(r for r in after if r.get("op") == "RbacSwitchToAdmin")
        stored = max(r["at_ms"] for r in after if r.get("op") == "SaveCallData" and call_id in r["body"])
        print("token refused: %d request(s) with it, a new one asked %d ms and the outcome stored %d ms "
              "after its first refusal" % (len(refused), asked["at_ms"] - refused[0]["at_ms"],
                                           stored - refused[0]["at_ms"]), file=sys.stderr)
        # Only what was on its way or one poll carried the dead token; the writes never did.
        self.assertLessEqual(len(refused), 3, [r.get("op") for r in refused])
        for op in ("CallStatus", "SaveCallData", "HangUpCall"):
            self.assertNotIn(dead, authorizations(run, op, call_id, asked["at_ms"]), op)
        self.assertIn(fresh, authorizations(run, "SaveCallData", call_id))
        # Its line is not left said to be open.
        self.assertFalse(ui.find("alert", lambda n: n.startswith("A customer's line")))


if __name__ == "__main__":
    unittest.main()

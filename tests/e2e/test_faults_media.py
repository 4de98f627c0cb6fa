"""Calls whose media fails, through the window: the media dropped mid-call, the bridge gone silent
mid-call, the bridge refusing or never answering when the call's media opens, and the backend
failing a save while the agent files a dropped call. At each the agent is told what happened,
the call goes to wrap-up, the next call can be placed, and the call's hang-up, status report,
disposition and collected data reach the backend once each.

ORVIX_E2E_MEDIA picks the call's media path: "ws" (the WebSocket, the default), "webrtc" (a
session per call) or "line" (WebRTC, the agent available with a persistent line that takes the
inbound call).
"""
import json
import os
import sys
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import calls  # noqa: E402
import drive  # noqa: E402
from test_signin import sign_in  # noqa: E402

MEDIA = os.environ.get("ORVIX_E2E_MEDIA", "ws")
MEDIA_ENV = {"ws": {"ORVIX_WEBRTC": "0"}, "webrtc": {"ORVIX_WEBRTC": "1"},
             "line": {"ORVIX_WEBRTC": "1", "ORVIX_AGENT_LINE": "1"}}
WEBHOOK = "/callctl/orvix/sip-direct-webhook"
AGENT_SEARCH = "Loan renewals"
# The far end talks until the media goes: a tone, and the assist fills the customer's income.
BRIDGE_SCRIPT = {"call_id": "*", "audio": "tone", "tone_hz": 440, "assist": {"scenario": "sales"}}
# How the agent reads the end of a call whose media was lost, and one whose media never connected.
LOST, FAILED = "Call ended — connection lost", "Audio could not connect"
INCOME = ("monthly_income", "1,20,000")


def disposition(key, sub="", note=""):
    """The rows one disposition write stores: every key, a cleared one empty."""
    return (("disposition", key), ("disposition_sub", sub), ("disposition_note", note))


DEFAULT = disposition("no_answer")


def customer(n):
    """A number of its own for each call, so that each call is one row of the history."""
    return "98123456%02d" % n


class MediaFaultsTest(unittest.TestCase):
    def test_media_faults(self):
        with drive.Run("faults-media-" + MEDIA, screen="1280x1024") as run:
            self.run_ = run
            self.calls = {}  # the n-th call's id
            self.filed = {}  # what each filed call's record holds
            self.gql_path = urllib.parse.urlsplit(run.sandbox.urls["gql"]).path
            run.sandbox.admin("calls/script", {"call_id": "*",
                                               "statuses": [{"status": "ringing", "after_ms": 0}]})
            run.sandbox.admin("bridge/ws/script", BRIDGE_SCRIPT)
            ui = self.ui = run.start_app(MEDIA_ENV[MEDIA])
            sign_in(run, ui)
            ui.resize_window(1100, 1000)
            calls.pick_agent(self.ui, AGENT_SEARCH)
            if MEDIA == "line":
                self.go_available()

            self.dropped_mid_call()
            self.vanished_mid_call()
            self.inbound_dropped()
            self.refused_at_open()
            self.stalled_at_open()
            self.history()

    # -- the faults --------------------------------------------------------------------------

    def dropped_mid_call(self):
        """The media connection is cut under a live call; filing it, the backend fails the
        first save of the collected data."""
        call_id = self.dial(1)
        self.answer(call_id)
        self.cut_bridge(call_id, "drop", {"close": True})
        self.ended(LOST)
        self.file(call_id, fail_board_save=True)
        self.filed_once(call_id, answered=True, stored=(
            *disposition("interested"), *disposition("interested", "demo_booked"), INCOME))

    def vanished_mid_call(self):
        """The bridge goes silent and never closes: the client's silence watchdog ends it."""
        call_id = self.dial(2)
        self.answer(call_id)
        self.cut_bridge(call_id, "vanish", {"vanish": True})
        self.ended(LOST)
        self.file(call_id)
        self.filed_once(call_id, answered=True, stored=(INCOME, *DEFAULT))

    def inbound_dropped(self):
        """An inbound call of another account, answered, loses its media mid-call; it is hung up
        and reported in the owner's name, and its wrap-up offers the owner's outcomes, which name
        no default: filed untouched, it is stored with no outcome, never another account's."""
        run, ui = self.run_, self.ui
        ring = run.sandbox.admin("incoming/ring", {"caller": "+91" + customer(5)})
        self.assertTrue(ring["delivered"], "no stream got the ring")
        call_id = self.calls[5] = ring["call_id"]
        if MEDIA != "line":  # available on the line, the agent takes the call at once
            ui.wait_for("dialog", "Incoming call")
            ui.click(ui.wait_for("push button", "Accept"))
        ui.wait_for("push button", "End call")
        self.cut_bridge(call_id, "drop", {"close": True}, kinds=("call", "line"))
        self.ended(LOST)
        self.file(call_id)
        self.filed_once(call_id, answered=True, stored=())
        if MEDIA == "line":
            # The agent is given a new line for the next call.
            self.line_up()

    def refused_at_open(self):
        """The bridge turns the call's media away: on WebRTC the offer, then the WebSocket."""
        run = self.run_
        if MEDIA != "ws":
            run.sandbox.admin("fault", {"match": "/webrtc/offer", "status": 503, "times": 1})
        run.sandbox.admin("bridge/ws/script", {"call_id": "*", "handshake": "refuse",
                                               "refuse_status": 503})
        call_id = self.dial(3)
        self.ended(FAILED)
        run.sandbox.admin("bridge/ws/script", {"call_id": "*", "handshake": None,
                                               "refuse_status": None})
        self.file(call_id)
        self.filed_once(call_id, answered=False)

    def stalled_at_open(self):
        """The bridge takes the connection and never answers it. On WebRTC the client falls
        back to the WebSocket and the call goes on; on the WebSocket the customer answers while
        the handshake hangs, and the handshake's time limit ends the call, on the backend too."""
        run, ui = self.run_, self.ui
        if MEDIA != "ws":
            run.sandbox.admin("fault", {"match": "/webrtc/offer", "stall": True, "times": 1})
            call_id = self.dial(4)
            # After the WebRTC watchdog (and its extension, should the answer have been coming).
            self.answer(call_id, timeout=drive.DEFAULT_TIMEOUT + drive.MEDIA_CONNECT_S + 4)
            drive.poll(lambda: any(s["open"] for s in self.ws_sessions(call_id)),
                       what="the call to go on over the WebSocket")
            ui.click(ui.wait_for("push button", "End call"))
            self.ended("Completed")
        else:
            run.sandbox.admin("bridge/ws/script", {"call_id": "*", "handshake": "stall"})
            call_id = self.dial(4)
            drive.poll(lambda: self.ws_sessions(call_id), what="the bridge to take the connection")
            run.sandbox.admin("calls/script", {
                "call_id": call_id, "statuses": [{"status": "in-progress", "after_ms": 0}]})
            self.ended(FAILED, timeout=drive.DEFAULT_TIMEOUT + drive.MEDIA_CONNECT_S)
            run.sandbox.admin("bridge/ws/script", {"call_id": "*", "handshake": None})
        self.file(call_id)
        self.filed_once(call_id, answered=True,
                        stored=(INCOME, *DEFAULT) if MEDIA != "ws" else DEFAULT)

    def history(self):
        """Every call is in the history once, and its record still holds what it held when it
        was filed: nothing came again later."""
        ui = self.ui
        for call_id, stored in self.filed.items():
            self.assertEqual(self.stored(call_id), list(stored), call_id)
        ui.click(ui.wait_for("push button", "View all calls"))
        # The dialer's own recent calls show the same numbers until their page has gone.
        ui.wait_gone("text", "Number to call")
        for n in sorted(self.calls):
            rows = drive.poll(lambda: ui.find("push button", lambda s: drive.digits_first(s) == "+91" + customer(n)), what="the call to %s in the history" % customer(n))
            self.assertEqual(len(rows), 1, [r.name for r in rows])
        ui.click(ui.wait_for("push button", "Dialer"))

    # -- the call's steps ---------------------------------------------------------------------

    def go_available(self):
        calls.set_presence(self.ui, "Away", "Available")
        self.line_up()

    def line_up(self):
        drive.poll(lambda: [s for s in self.run_.sandbox.admin("bridge/sessions")["sessions"]
                            if s["kind"] == "line" and s["state"] == "connected"],
                   what="the agent's line to be up", interval=0.2)

    def dial(self, n):
        """Places the n-th call; its id once the backend created it."""
        ui = self.ui
        known = self.known_ids()
        field = ui.wait_for("text", "Number to call")
        ui.click(field)
        drive.poll(lambda: ui.holds("text", "Number to call", lambda f: f.focused),
                   what="the number field to take the keyboard")
        ui.key("ctrl+a")
        ui.type(customer(n))
        drive.poll(lambda: ui.holds("text", "Number to call", lambda f: f.text == customer(n)),
                   what="the typed number in the field")
        made = len(self.ops("MakeDirectCall"))
        ui.click(drive.poll(lambda: next((b for b in ui.find("push button", "Call") if b.enabled),
                                         None), what="the Call button to be enabled"))
        drive.poll(lambda: len(self.ops("MakeDirectCall")) > made,
                   what="the call to be created", interval=0.2)
        call_id = drive.poll(lambda: next(iter(self.known_ids() - known), None),
                             what="the call's media to be opened", interval=0.2)
        self.calls[n] = call_id
        return call_id

    def known_ids(self):
        """Every call id the client has opened media or asked the status for."""
        run = self.run_
        ids = {v.get("call_id") for v in self.ops("CallStatus")}
        ids |= {s["call_id"] for s in run.sandbox.admin("bridge/ws/sessions")["sessions"]}
        ids |= {(b or {}).get("call_id") for b in run.sandbox.requests("/webrtc/offer")
                if isinstance(b, dict)}
        ids |= {s["call_id"] for s in run.sandbox.admin("bridge/sessions")["sessions"]}
        return {i for i in ids if i}

    def answer(self, call_id, timeout=drive.DEFAULT_TIMEOUT):
        """The customer answers and the assist fills in the income heard on the call."""
        self.run_.sandbox.admin("calls/script", {
            "call_id": call_id, "statuses": [{"status": "in-progress", "after_ms": 0}]})
        self.ui.wait_for("push button", "End call", timeout=timeout)
        self.ui.wait_for("label", INCOME[1])

    def ended(self, reason, timeout=drive.DEFAULT_TIMEOUT):
        """The call-ended banner tells the agent why, and the wrap-up is open."""
        ui = self.ui
        ui.wait_for("label", lambda n: n == reason or n.startswith(reason + ", "), timeout=timeout)
        ui.wait_for("push button", "Done")

    def file(self, call_id, fail_board_save=False):
        """Files the call from the wrap-up; the window answers and the next call can be placed."""
        ui, run = self.ui, self.run_
        if fail_board_save:
            ui.click(ui.wait_for("push button", "Interested"))
            drive.poll(lambda: any(n.checked for n in ui.find("push button", "Interested")),
                       what="Interested to be picked")
            ui.click(ui.wait_for("push button", "Branch visit booked"))
            drive.poll(lambda: ("disposition_sub", "demo_booked") in self.stored(call_id),
                       what="the reason to be stored", interval=0.2)
            # The next save, the collected data's at filing, meets a failing server.
            run.sandbox.admin("fault", {"match": "SaveCallData", "error": "database unavailable",
                                        "status": 503, "times": 1})
        ui.click(ui.wait_for("push button", "Done"))
        ui.wait_gone("push button", "Done")
        ui.wait_for("push button", "Call")

    def stored(self, call_id):
        """What the backend's record of the call holds: (key, value) rows in the order stored."""
        return [(d["key"], d["value"]) for d in
                self.run_.sandbox.admin("calls/data?call_id=" + call_id)["data"]]

    def filed_once(self, call_id, answered, stored=DEFAULT):
        """The call was hung up and reported once, and its record holds its disposition and
        data once: each pick of the agent as it was made, then only what it did not hold yet."""
        run = self.run_
        self.assertEqual([v["call_id"] for v in self.ops("HangUpCall")
                          if v["call_id"] == call_id], [call_id])
        reports = [r["CallStatus"] for r in (b["input"]["request"] for b in
                                             run.sandbox.requests(WEBHOOK))
                   if r["call_id"] == call_id]
        self.assertEqual(reports, ["in-progress", "completed"] if answered else [])
        drive.poll(lambda: len(self.stored(call_id)) >= len(stored),
                   what="the call's record to be written", interval=0.2)
        self.assertEqual(self.stored(call_id), list(stored))
        self.filed[call_id] = stored

    # -- the sandbox ---------------------------------------------------------------------------

    def ops(self, name):
        """The GraphQL requests of one operation so far, their variables."""
        return [json.loads(r["body"]).get("variables") or {} for r in self.run_.sandbox.admin(
            "requests?path=" + urllib.parse.quote(self.gql_path))["requests"]
                if r.get("op") == name]

    def ws_sessions(self, call_id):
        return self.run_.sandbox.admin("bridge/ws/sessions?call_id=" + call_id)["sessions"]

    def cut_bridge(self, call_id, ws_admin, webrtc_change, kinds=("call",)):
        """The bridge's side of the call's one live session, cut on the run's carrier: a media
        WebSocket admin ("drop", "vanish"), or a change to its WebRTC sessions of those kinds."""
        if MEDIA == "ws":
            cut = self.run_.sandbox.admin("bridge/ws/" + ws_admin, {"call_id": call_id})["sessions"]
        else:
            cut = self.webrtc_update(call_id, webrtc_change, kinds)
        self.assertEqual(cut, 1)

    def webrtc_update(self, call_id, change, kinds=("call",)):
        sessions = [s for s in self.run_.sandbox.admin("bridge/sessions?call_id=" + call_id)
                    ["sessions"] if s["kind"] in kinds and s["state"] != "closed"]
        for s in sessions:
            self.run_.sandbox.admin("bridge/update", dict(change, client_id=s["client_id"]))
        return len(sessions)


if __name__ == "__main__":
    unittest.main()

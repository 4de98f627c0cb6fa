"""The wrap-up's note typed in an 800x600 window, its field still holding the keyboard when the
client goes. A log-out's SIGTERM files the call with the note as typed; a kill -9 once the note
is kept on disk (owner-only) loses none of it, the next start sending it. While it is typed
nothing of it reaches the backend, nothing says the call is not saved, and the log never
carries it.
"""
import json
import os
import signal
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import calls  # noqa: E402
import drive  # noqa: E402

NOTE = "Moving EMI to the 5th"
APP_ENV = {"ORVIX_WEBRTC": "0"}
# (how the client goes, the customer called)
CASES = ((signal.SIGTERM, "9812345675"), (signal.SIGKILL, "9812345676"))


class TypedNoteTest(unittest.TestCase):
    def test_note_still_typed_when_the_client_goes(self):
        with drive.Run("typed-note") as run:
            self.run_ = run
            for sig, customer in CASES:
                with self.subTest(signal=sig.name):
                    self.go(sig, customer)

    def go(self, sig, customer):
        run = self.run_
        if run.app is None:
            ui, call_id = calls.to_wrapup(run, customer)
        else:
            ui = run.start_app(APP_ENV)
            ui.wait_for("text", "Number to call")
            ui.resize_window(800, 600)
            before = len(run.sandbox.operations("CallStatus"))
            calls.dial(run, ui, customer)
            call_id = drive.poll(lambda: next((v["call_id"] for v in
                                               run.sandbox.operations("CallStatus")[before:]), None),
                                 what="the call's id")
            ui.press_by_keyboard("push button", "End call")
            ui.wait_for("push button", "Done")
        writes = len(run.sandbox.operations("SaveCallData"))

        ui.click(ui.wait_for("text", "Disposition note"))
        drive.poll(lambda: ui.holds("text", "Disposition note", lambda f: f.focused),
                   what="the note field to take the keyboard")
        ui.type(NOTE)
        drive.poll(lambda: ui.holds("text", "Disposition note", lambda f: f.text == NOTE and f.focused),
                   what="the note typed in full, its field still focused")
        kept = os.path.join(run.env["XDG_CONFIG_HOME"], "com.orvix", "OrvixDialerQt-private",
                            "call-writes.json")
        # Kept on disk a moment after the last key: that moment has passed, and nothing of the
        # note has gone to the backend.
        drive.poll(lambda: os.path.exists(kept) and NOTE in open(kept).read(),
                   what="the note to be kept on disk")
        self.assertEqual(len(run.sandbox.operations("SaveCallData")), writes)
        self.assertEqual(ui.find(None, "Not saved yet"), [])

        run.app.send_signal(sig)
        self.assertEqual(run.app.wait(drive.DEFAULT_TIMEOUT),
                         0 if sig == signal.SIGTERM else -signal.SIGKILL)
        if sig == signal.SIGKILL:
            self.assertEqual(self.note(call_id), "")
            # The next start sends it.
            ui = run.start_app(APP_ENV)
        drive.poll(lambda: self.note(call_id) == NOTE,
                   what=lambda: "the note to be stored, not %r" % self.note(call_id))
        if sig == signal.SIGKILL:
            drive.poll(lambda: NOTE not in open(kept).read(), what="the kept note to go once stored")
            run.app.send_signal(signal.SIGTERM)
            self.assertEqual(run.app.wait(drive.DEFAULT_TIMEOUT), 0)
        # Sent once: the filing's write, or the next start's.
        sent = [r for r in run.sandbox.admin("requests")["requests"] if r.get("op") == "SaveCallData"
                and json.loads(r["body"])["variables"]["call_id"] == call_id]
        self.assertEqual(len(sent), 1)
        # The kept copy is the agent's alone, and the log never carries the note.
        self.assertEqual(os.stat(kept).st_mode & 0o077, 0)
        with open(run.debug_log(), errors="replace") as f:
            self.assertNotIn("EMI", f.read())

    def note(self, call_id):
        """The backend's latest note of the call."""
        rows = {d["key"]: d["value"] for d in
                self.run_.sandbox.admin("calls/data?call_id=" + call_id)["data"]}
        return rows.get("disposition_note", "")


if __name__ == "__main__":
    unittest.main()

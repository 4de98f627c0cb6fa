"""Quitting as a desktop log-out, `kill` or a closed terminal would, by SIGTERM, SIGINT and
SIGHUP: each time the routing service hears that the signed-in agent's device is no longer ready
and the process ends with exit code 0; with an earlier readiness report held on its way, the
busy report does not wait behind it, and the held one, handled later, does not undo it."""
import os
import signal
import sys
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import drive  # noqa: E402
from test_signin import sign_in  # noqa: E402

READINESS = "/kestrin/set_availability"
# The earlier report is held on its way until the process has exited, far beyond the shutdown's
# wait of 1.5 s, and only then let go.
HOLD = "earlier-report"
# (signal, an earlier report held in flight at the signal)
CASES = ((signal.SIGTERM, False), (signal.SIGINT, True), (signal.SIGHUP, False))


class QuitTest(unittest.TestCase):
    def test_quit_signals_report_the_device_busy(self):
        with drive.Run("quit") as run:
            self.run_ = run
            sign_in(run, run.start_app())
            for sig, held in CASES:
                with self.subTest(signal=sig.name, held=held):
                    self.quit_by(sig, held)

    def reports(self):
        """The readiness values the routing service received, in order."""
        return [urllib.parse.parse_qs(r["query"]).get("ready", [""])[0]
                for r in self.run_.sandbox.admin("requests?path=" + READINESS)["requests"]]

    def routing(self):
        return self.run_.sandbox.admin("kestrin")

    def device_ready(self):
        devices = list(self.routing()["devices"].values())
        return devices[0]["ready"] if len(devices) == 1 else None

    def quit_by(self, sig, held):
        run = self.run_
        if run.app.poll() is not None:
            # The stored session signs the agent in again at start-up, which reports readiness.
            if held:
                run.sandbox.admin("fault", {"match": READINESS, "hold": HOLD, "times": 1})
            sent = len(self.reports())
            run.start_app()
            drive.poll(lambda: len(self.reports()) > sent, 30, "the restored session's readiness report")
        if not held:
            drive.poll(lambda: self.device_ready() is True, 30, "the device to be reported ready")
        before = self.routing()
        sent = len(self.reports())

        run.app.send_signal(sig)
        self.assertEqual(run.app.wait(drive.DEFAULT_TIMEOUT), 0)
        self.assertIn("false", self.reports()[sent:])
        applied = [e["ready"] for e in self.routing()["applied"][len(before["applied"]):]]
        self.assertEqual(applied[-1:], [False])
        self.assertIs(self.device_ready(), False)
        if held:
            run.sandbox.admin("release", {"hold": HOLD})
            drive.poll(lambda: len(self.routing()["abandoned"]) > len(before["abandoned"]),
                       drive.DEFAULT_TIMEOUT, "the held report to reach the routing service")
            self.assertIs(self.device_ready(), False)
        with open(os.path.join(run.scratch, "logs", "orvixdialer-debug.log"), errors="replace") as f:
            log = f.read()
        self.assertIn("[App] %s received — quitting" % sig.name, log)


if __name__ == "__main__":
    unittest.main()

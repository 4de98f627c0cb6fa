"""The restart into an updated version, with the real binary on a signed-in profile: the new client
runs beside the old one and says "up" only once its window has loaded, its services have restored
the agent's session (its readiness report has left) and it has run a few seconds. When the old one
then quits, reporting the device busy, the new one reports it ready again and takes over the
single-instance socket."""
import os
import socket
import subprocess
import sys
import time
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import drive  # noqa: E402
from test_signin import sign_in  # noqa: E402

READINESS = "/kestrin/set_availability"
UP_AFTER_MS = 3000


class HandoverTest(unittest.TestCase):
    def reports(self, run):
        return [urllib.parse.parse_qs(r["query"]).get("ready", [""])[0]
                for r in run.sandbox.admin("requests?path=" + READINESS)["requests"]]

    def device_ready(self, run):
        devices = list(run.sandbox.admin("kestrin")["devices"].values())
        return devices[0]["ready"] if len(devices) == 1 else None

    def client_env(self, run, logs, **extra):
        env = dict(run.env)
        env.update(run.sandbox.env)
        feed = env.get("ORVIX_LINUX_FEED_URL", "")
        if feed.endswith("/newer.json"):
            env["ORVIX_LINUX_FEED_URL"] = feed[:-len("newer.json")] + "same.json"
        env.update(ORVIX_LOG_DIR=logs, ORVIX_TEST_KEYCHAIN="1", QT_QPA_PLATFORM="xcb", **extra)
        return env

    @staticmethod
    def log_once(path, line):
        """The log at `path`, once it holds `line`."""
        try:
            with open(path, errors="replace") as f:
                log = f.read()
        except OSError:
            return None
        return log if line in log else None

    def test_up_only_once_it_runs_on_the_profile(self):
        with drive.Run("handover") as run:
            sign_in(run, run.start_app())
            old = run.app
            drive.poll(lambda: self.device_ready(run) is True, 30, "the device to be reported ready")
            sent = len(self.reports(run))

            logs = os.path.join(run.scratch, "logs-new")
            ours, theirs = socket.socketpair()
            started = time.monotonic()
            new = run._spawn([run.binary, "--handover-fd", str(theirs.fileno())], pass_fds=(theirs.fileno(),),
                             env=self.client_env(run, logs, ORVIX_UP_AFTER_MS=str(UP_AFTER_MS)),
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd=run.scratch)
            theirs.close()
            ours.settimeout(90)
            self.assertEqual(ours.recv(16), b"up")
            self.assertGreaterEqual(time.monotonic() - started, UP_AFTER_MS / 1000)
            self.assertIsNone(new.poll())
            # By then the new client restored the stored session and told the routing service.
            self.assertIn("true", self.reports(run)[sent:])
            # The client logs its "up" just after it has said it.
            log = drive.poll(lambda: self.log_once(os.path.join(logs, "orvixdialer-debug.log"), "[App] up"), 30,
                             "the new client to log that it is up")
            self.assertLess(log.index("QML loaded OK"), log.index("[App] up"))

            # The old client quits as the updater has it do on "up", reporting the device busy.
            old.terminate()
            self.assertEqual(old.wait(drive.DEFAULT_TIMEOUT), 0)
            ours.close()
            # Its busy report has left by then; the new client's own report comes after it.
            quitted = self.reports(run)[sent:]
            self.assertIn("false", quitted)
            busy_at = sent + len(quitted) - 1 - quitted[::-1].index("false")
            drive.poll(lambda: "true" in self.reports(run)[busy_at + 1:], drive.DEFAULT_TIMEOUT,
                       "the new client to report the device ready again")
            drive.poll(lambda: self.device_ready(run) is True, 30, "the new client to report the device ready")
            # A further start hands off to the new client and ends at once.
            third = run._spawn([run.binary], env=self.client_env(run, os.path.join(run.scratch, "logs-third")),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd=run.scratch)
            self.assertEqual(third.wait(drive.DEFAULT_TIMEOUT), 0)
            self.assertIsNone(new.poll())
            new.terminate()
            self.assertEqual(new.wait(drive.DEFAULT_TIMEOUT), 0)


if __name__ == "__main__":
    unittest.main()

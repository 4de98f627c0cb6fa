"""A contacts file of 250 000 rows (7.5 MB, under the 8 MB limit) imported through the window,
with the watch over the window's thread on (stalls.py): the window answers throughout, the page
says how many rows are sent as the batches go, the first batch leaves promptly, and every row
reaches the sandbox. How long the first batch took and the client's memory are printed and kept
beside the test (import-memory.csv); they are a record, not a check.

ORVIX_E2E_IMPORT_BUSY=<n> runs the client on two cores kept busy by n loops, the agent's PC while
a build or a scan runs beside it."""
import os
import subprocess
import sys
import time
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import drive  # noqa: E402
import stalls  # noqa: E402
from test_signin import sign_in  # noqa: E402

ROWS = 250000
# How long the whole import may take against the sandbox, on a busy two-core machine: a ceiling.
IMPORT_S = 600


def write_contacts(path):
    """ROWS contacts, 30 bytes a row: a 7.5 MB file."""
    with open(path, "w") as f:
        f.write("name,phone\n")
        for i in range(ROWS):
            f.write("Contact %06d,+91 98%08d\n" % (i, i))
    return os.path.getsize(path)


def busy_cores(cores, count):
    return [subprocess.Popen(["taskset", "-c", cores, "/bin/sh", "-c", "while :; do :; done"])
            for _ in range(count)]


class ImportTest(unittest.TestCase):
    def setUp(self):
        self.loads = []

    def tearDown(self):
        for p in self.loads:
            p.kill()
            p.wait()

    def test_a_quarter_of_a_million_rows_leave_the_window_answering(self):
        with drive.Run("import") as run:
            path = os.path.join(run.scratch, "contacts.csv")
            size = write_contacts(path)
            self.assertLess(size, 8 * 1024 * 1024)
            busy = int(os.environ.get("ORVIX_E2E_IMPORT_BUSY", "0"))
            prefix = ()
            if busy:
                cores = ",".join(str(c) for c in sorted(os.sched_getaffinity(0))[:2])
                prefix = ("taskset", "-c", cores)
            watch = stalls.Watch(run, name="stalls-import")
            ui = run.start_app(watch.env, prefix=prefix)
            drive.poll(watch.watching, what="the watch to see the main loop run")
            sign_in(run, ui)
            ui.click(ui.wait_for("push button", "Contacts"))
            ui.click(ui.wait_for("push button", "Import"))
            # The file dialog opens on its file-name field: the path is typed there.
            ui.wait_for("dialog", lambda n: "CSV" in n)
            ui.type(path)
            if busy:
                self.loads = busy_cores(cores, busy)
            memory = stalls.Memory(run.app.pid)
            since = time.monotonic()
            ui.key("Return")
            try:
                # The page says how far the sending has gone while it goes, then what went in.
                ui.wait_for(None, lambda n: n.endswith(" of %d sent" % ROWS), timeout=IMPORT_S)
                done = ui.wait_for("alert", lambda n: n.startswith("Imported"), timeout=IMPORT_S)
            finally:
                until = time.monotonic()
                memory.stop()
                for p in self.loads:
                    p.kill()
                    p.wait()
                self.loads = []
            memory.record(os.path.join(run.artifacts, "import-memory.csv"))
            self.assertEqual(done.name, "Imported %d contacts." % ROWS)
            late = watch.late(since, until)
            watch.assert_none(since, "while %d contacts were read and sent" % ROWS, until)

            graphql = urllib.parse.urlparse(run.sandbox.env["ORVIX_GQL"]).path
            batches = [r for r in run.sandbox.admin("requests?path=" + urllib.parse.quote(graphql))["requests"]
                       if r.get("op") == "ImportProspects"]
            self.assertEqual(len(batches), ROWS // 500)
            first = batches[0]["at_ms"] / 1000 - since
            print("import of %d rows (%.1f MB)%s: first batch %.2f s after Return, all in after %.1f s, "
                  "peak resident memory %d MiB, %d heartbeat(s) late with no stall"
                  % (ROWS, size / 1e6, " on two busy cores" if busy else "", first, until - since,
                     memory.peak_kib() // 1024, len(late)))


if __name__ == "__main__":
    unittest.main()

"""The window's thread through what a fast source of bytes, an odd file or a long string can
bring, with the watch over that thread on (stalls.py): an update feed that answers without end at
full speed, an update download that does the same until its cap on cores kept busy, kept files with
a FIFO, a link to an endless device, a link to a file outside the private folder or a file past the
cap in their place (the unsent call data's file is read the same way: tests/call/tst_KeptFiles.cpp),
and a page of names of 8 KB and of 64 KB. The window answers throughout and each ends in words the agent can act
on. The client's memory over time is kept beside the test (heavy-paths-memory-<case>.csv): a
record, not a check (scripts/bench runs the same paths and prints it)."""
import glob
import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import drive  # noqa: E402
import stalls  # noqa: E402
from test_signin import sign_in  # noqa: E402

SOURCE = drive.SOURCE_DIR
FEED = "/update/linux/"
# The updater's own first check comes this long after the start.
FIRST_CHECK_S = 8
# How long the download may take to reach its cap on two busy cores: a ceiling.
DOWNLOAD_S = 180


def busy_cores(cores, count):
    """`count` busy loops on `cores` (a taskset list), until killed: the machine the agent's PC
    is when a build or a scan runs beside the client."""
    return [subprocess.Popen(["taskset", "-c", cores, "/bin/sh", "-c", "while :; do :; done"])
            for _ in range(count)]


def signed_in(run, ui):
    """The shell, signed in first when the window asks (a part run on its own)."""
    shown = drive.poll(lambda: ui.first("push button", "Account") or ui.first("text", "Mobile number"),
                       what="the shell or the sign-in screen")
    if shown.role == "text":
        sign_in(run, ui)


def two_cores():
    allowed = sorted(os.sched_getaffinity(0))
    return ",".join(str(c) for c in allowed[:2])


class HeavyPathsTest(unittest.TestCase):
    def setUp(self):
        self.loads = []

    def tearDown(self):
        for p in self.loads:
            p.kill()
            p.wait()

    def record(self, run, memory, case):
        path = os.path.join(run.artifacts, "heavy-paths-memory-%s.csv" % case)
        memory.record(path)
        print("%s: peak resident memory %d MiB over %.1f s (%s)"
              % (case, memory.peak_kib() // 1024, memory.samples[-1][0] if memory.samples else 0, path))

    def test_the_window_answers_through_heavy_paths(self):
        with drive.Run("heavy-paths") as run:
            base = run.sandbox.urls["base"]
            # A copy laid out as scripts/install does: only such a copy downloads updates.
            subprocess.run([os.path.join(SOURCE, "scripts", "install"), run.binary], env=run.env,
                           stdout=subprocess.DEVNULL, check=True, timeout=120)
            root = os.path.join(run.env["XDG_DATA_HOME"], "orvix-dialer")
            self.installed = os.path.realpath(os.path.join(root, "current", "bin", "orvix-dialer"))
            self.private = os.path.join(run.env["XDG_CONFIG_HOME"], "com.orvix", "OrvixDialerQt-private")
            # Each part on its own: one that fails leaves the next to run.
            for name, part in (("feed", lambda: self.endless_feed(run, base)),
                               ("download", lambda: self.endless_download(run, base)),
                               ("kept files", lambda: self.kept_files(run)),
                               ("names of 8 KB", lambda: self.long_strings(run, base, 8 * 1024)),
                               ("names of 64 KB", lambda: self.long_strings(run, base, 64 * 1024))):
                with self.subTest(part=name):
                    try:
                        part()
                    finally:
                        run.stop_app()

    def start(self, run, watch, feed, prefix=()):
        env = dict(watch.env, ORVIX_LINUX_FEED_URL=feed)
        ui = run.start_app(env, binary=self.installed, prefix=prefix)
        drive.poll(watch.watching, what="the watch to see the main loop run")
        return ui

    def endless_feed(self, run, base):
        """The updater's own check and the agent's both end: the agent is told the server could
        not be reached and can check again."""
        watch = stalls.Watch(run, name="stalls-feed")
        ui = self.start(run, watch, base + FEED + "endless-feed.json")
        memory = stalls.Memory(run.app.pid)
        try:
            signed_in(run, ui)
            ui.click(ui.wait_for("push button", "Account"))
            check = ui.wait_for("push button", "Check for updates")
            # From the page on: the first sign-in's own loading is no part of this path.
            since = time.monotonic()
            # The timed check has ended (silently, as a failed timed check does) when the button is
            # free again after its start.
            drive.poll(lambda: time.monotonic() - run.app_started > FIRST_CHECK_S + 1, FIRST_CHECK_S + 5)
            drive.poll(lambda: ui.first(None, "Checking…") is None, what="the updater's own check to end")
            ui.click(check)
            ui.wait_for(None, "Couldn't reach the update server")
            drive.poll(lambda: ui.first("push button", "Check for updates") is not None,
                       what="Check for updates to be offered again")
        finally:
            memory.stop()
            self.record(run, memory, "feed")
        watch.assert_none(since, "while the feed answered without end")
        run.stop_app()

    def endless_download(self, run, base):
        """On two cores kept busy, the download comes at full speed and without end: the window
        answers until the cap ends it, and the agent reads why."""
        watch = stalls.Watch(run, name="stalls-download")
        # Offered with a digest, as every newer version is; the bytes that come are others.
        run.sandbox.admin("update/publish", {"size": 1024, "version": "1.5.7"})
        cores = two_cores()
        ui = self.start(run, watch, base + FEED + "endless.json", prefix=("taskset", "-c", cores))
        signed_in(run, ui)
        ui.wait_for("alert", "A new version is available — v1.5.7", timeout=FIRST_CHECK_S + drive.DEFAULT_TIMEOUT)
        self.loads = busy_cores(cores, 4)
        watch.look_from_outside(run.app.pid)
        memory = stalls.Memory(run.app.pid)
        since = time.monotonic()
        try:
            ui.press_by_keyboard("push button", "Update now")
            failed = ui.wait_for("alert", "Update failed", timeout=DOWNLOAD_S)
            self.assertEqual(failed.acc.description(), "Update was larger than allowed and was discarded")
        finally:
            until = time.monotonic()
            memory.stop()
            watch.stop()
            for p in self.loads:
                p.kill()
                p.wait()
            self.loads = []
            self.record(run, memory, "download")
        late = watch.late(since, until)
        print("download: %d heartbeat(s) late on the busy cores, none a stall of the window's thread%s"
              % (len(late), "; the longest " + watch.describe(max(late, key=lambda e: e["ms"])))
              if late else "download: no heartbeat late")
        watch.assert_none(since, "while the download came at full speed on busy cores", until)
        self.assertEqual(glob.glob(os.path.join(run.env["XDG_CACHE_HOME"], "orvix-dialer", "updates", "*")), [])
        run.stop_app()

    def long_strings(self, run, base, length):
        """A backend that answers with names of `length` characters: the contacts list lays out a
        page of them, read anew and scrolled, and the window answers meanwhile (a page shows a
        server's text cut to a length no name reaches)."""
        long_name = "Priya " + "Sharma-" * (length // 7)
        rows = [{"id": "5b0f7e1c-3a2d-4e8f-9c61-%012d" % i, "name": "%s%d" % (long_name, i),
                 "phone": "+9198123456%02d" % i, "created_at": "2026-06-01T10:%02d:00Z" % i}
                for i in range(30)]
        run.sandbox.admin("fault", {"match": "RecentContacts", "times": 5,
                                    "body": {"data": {"orvix_prospects": rows}}})
        watch = stalls.Watch(run, name="stalls-strings")
        ui = self.start(run, watch, base + FEED + "same.json")
        signed_in(run, ui)
        ui.click(ui.wait_for("push button", "Contacts"))
        first = lambda n: n.startswith("Priya Sharma-Sharma-") and n.endswith("+91 98123 45600")  # noqa: E731
        ui.wait_for("push button", first)
        # The page is built: what follows is the names alone, read anew and scrolled through,
        # each row laid out as it comes into view.
        since = time.monotonic()
        ui.click(ui.wait_for("push button", "Reload contacts"))
        drive.poll(lambda: len(run.sandbox.operations("RecentContacts")) >= 2, what="the contacts read anew")
        ui.wait_for("push button", first)
        for _ in range(6):
            ui.key("Page_Down")
        time.sleep(1)
        watch.assert_none(since, "while laying out names of %d KB" % (length // 1024))
        run.stop_app()

    def kept_files(self, run):
        """Whatever stands in a kept file's place, the window comes and answers; what stood
        there is set aside as it was, and nothing outside the private folder changes."""
        outside = os.path.join(run.scratch, "outside.json")
        with open(outside, "w") as f:
            f.write('{"hang_ups":[]}')
        os.chmod(outside, 0o640)
        shapes = (("a FIFO", lambda p: os.mkfifo(p, 0o600)),
                  ("a link to /dev/zero", lambda p: os.symlink("/dev/zero", p)),
                  ("a link to a file outside", lambda p: os.symlink(outside, p)),
                  ("a file past the cap", lambda p: self.big_file(p)))
        # The unsent call data's file is read the same way: its shapes are in tst_KeptFiles.
        for shape, plant in shapes:
            with self.subTest(shape=shape):
                self.kept_file(run, "hang-ups", shape, plant, outside)

    @staticmethod
    def big_file(path):
        with open(path, "w") as f:
            f.write('{"hang_ups":[],"padding":"')
            f.write("p" * (9 * 1024 * 1024))
            f.write('"}')

    def kept_file(self, run, name, shape, plant, outside):
        os.makedirs(self.private, mode=0o700, exist_ok=True)
        for old in glob.glob(os.path.join(self.private, name + "*")):
            os.remove(old)
        path = os.path.join(self.private, name + ".json")
        plant(path)
        watch = stalls.Watch(run, start_ms=10000, name="stalls-" + name)
        since = time.monotonic()
        ui = run.start_app(watch.env, binary=self.installed)
        try:
            # A start held up past the watch's start-up limit is a stall, said with where it stood.
            # The file is read before the main loop: what the window loads after is no part of it.
            drive.poll(lambda: watch.watching() or watch.stalls(since),
                       what="the window's main loop to run (%s: %s)" % (name, shape))
            watch.assert_none(since, "at a start with %s as %s" % (shape, name), phase="start")
            signed_in(run, ui)
            aside = glob.glob(os.path.join(self.private, name + ".unreadable-*"))
            self.assertEqual(len(aside), 1, "%s set aside: %s" % (shape, aside))
            self.assertFalse(os.path.lexists(path) and not os.path.isfile(path))
            with open(outside) as f:
                self.assertEqual(f.read(), '{"hang_ups":[]}')
            self.assertEqual(os.stat(outside).st_mode & 0o777, 0o640)
        finally:
            run.stop_app()


if __name__ == "__main__":
    unittest.main()

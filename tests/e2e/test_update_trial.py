"""The real client on trial under the launcher that scripts/install lays out: it tells the launcher
when it is up, so that it becomes the version that ran well once its trial has passed, and when it
was asked to quit (its window closed, a quit signal, a second start handed over to it), so that
none of these is taken for a failure and undone. A client that has not said it is up when the
launcher's own limit runs out is ended and undone though it says it was asked to quit, and so is
one whose launcher is stopped before it is up. A `current` that names nothing starts the version
that ran well, which says so in its window."""
import ctypes
import ctypes.util
import glob
import os
import signal
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import drive  # noqa: E402
from test_signin import sign_in  # noqa: E402

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# The version the launcher would go back to: a stand-in that only notes that it ran.
WAY_BACK = "0.0.1"


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    _fields_ = [("xclient", _ClientMessage), ("pad", ctypes.c_long * 24)]


def close_window(display, window):
    """Asks a window to close as a window manager's close button does (WM_DELETE_WINDOW)."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = x11.XOpenDisplay(display.encode())
    if not dpy:
        raise OSError("cannot open display %s" % display)
    try:
        event = _Event()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = window
        event.xclient.message_type = x11.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = x11.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0  # CurrentTime
        x11.XSendEvent(dpy, window, 0, 0, ctypes.byref(event))
        x11.XFlush(dpy)
    finally:
        x11.XCloseDisplay(dpy)


class TrialTest(unittest.TestCase):
    def test_asked_quits_stay_and_up_becomes_good(self):
        with drive.Run("trial") as run:
            self.run_ = run
            import ui  # imported late: it binds to the bus the run set up
            self.ui = ui.Ui(None, run.env)
            subprocess.run([os.path.join(SOURCE, "scripts", "install"), run.binary], env=run.env,
                           stdout=subprocess.DEVNULL, check=True, timeout=120)
            self.root = os.path.join(run.env["XDG_DATA_HOME"], "orvix-dialer")
            version = self.current()
            self.binary = os.path.realpath(os.path.join(self.root, "versions", version, "bin", "orvix-dialer"))
            way_back = os.path.join(self.root, "versions", WAY_BACK, "bin", "orvix-dialer")
            os.makedirs(os.path.dirname(way_back))
            with open(way_back, "w") as f:
                f.write('#!/bin/sh\n: >"${0%/*}/ran"\n')
            os.chmod(way_back, 0o700)
            self.write("good", WAY_BACK)

            for how in ("window", "signal"):
                with self.subTest(quit_by=how):
                    launcher, client = self.start(trial=600)
                    drive.poll(lambda: self.marked(client, "up"), 60, "the client's up mark")
                    if how == "window":
                        # A second start hands its arguments to this client and ends, as asked.
                        second = self.launch(trial=600)
                        self.assertEqual(second.wait(60), 0)
                        self.assertEqual(self.current(), version)
                        self.assertIsNone(launcher.poll())
                        windows = drive.poll(lambda: self.windows(client), 30, "the client's window")
                        for window in windows:
                            close_window(run.env["DISPLAY"], int(window))
                    else:
                        os.kill(client, signal.SIGTERM)
                    self.assertEqual(launcher.wait(30), 0)
                    self.assertEqual(self.current(), version)
                    self.assertFalse(os.path.exists(os.path.join(self.root, "undone")))
                    self.assertFalse(os.path.exists(os.path.join(os.path.dirname(way_back), "ran")))
                    self.assertEqual(self.read("good"), WAY_BACK)

            # Never up: ended by the launcher's own limit, or by a signal to the launcher.
            for how in ("limit", "signal"):
                with self.subTest(ended_by=how):
                    try:
                        self.never_up(how, version, way_back)
                    finally:
                        self.restore(version)

            # Up, and its trial has passed: from now on the version that ran well.
            launcher, client = self.start(trial=1)
            drive.poll(lambda: self.read("good") == version, 60, "the version to become good")
            os.kill(client, signal.SIGTERM)
            self.assertEqual(launcher.wait(30), 0)
            self.assertEqual(self.run_directories(), [])

            # `current` names nothing that may run: the version that ran well starts in its place,
            # and the agent reads why in the window.
            os.remove(os.path.join(self.root, "current"))
            launcher = self.launch(trial=600, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
            try:
                shown = ui.Ui(launcher, run.env)  # the launcher has become the client
                sign_in(run, shown)
                banner = shown.wait_for("alert", "Update failed")
                self.assertEqual(banner.acc.description(),
                                 "The version set to run was missing or damaged — you're on v%s" % version)
                self.assertEqual(self.current(), version)
            finally:
                self.end(launcher)

    def never_up(self, how, version, way_back):
        """A client that would say it is up only after an hour, ended by the launcher's own
        limit or by a signal to the launcher: switched back from, though it says it was asked
        to quit; only the limit starts the way back."""
        never_up = dict(ORVIX_UP_AFTER_MS="3600000")
        if how == "limit":
            launcher = self.launch(trial=600, ORVIX_UP_LIMIT_SECONDS="5", **never_up)
            try:
                # The way back started in its place.
                self.assertEqual(launcher.wait(60), 0)
            finally:
                self.end(launcher)
        else:
            launcher, client = self.start(trial=600, ORVIX_UP_LIMIT_SECONDS="600", **never_up)
            try:
                # Running in full, so it takes the signal passed on as a quit it was asked for.
                drive.poll(lambda: self.windows(client), 30, "the client's window")
                os.kill(launcher.pid, signal.SIGTERM)
                launcher.wait(60)
            finally:
                self.end(launcher)
        self.assertEqual(self.current(), WAY_BACK)
        self.assertEqual(self.read("undone"), version)
        self.assertEqual(os.path.exists(os.path.join(os.path.dirname(way_back), "ran")),
                         how == "limit")
        self.assertEqual(self.read("good"), WAY_BACK)
        self.assertEqual(self.run_directories(), [])

    def run_directories(self):
        """The marks directories of runs: in the user's runtime folder, or in the layout."""
        return (glob.glob(os.path.join(self.run_.env["XDG_RUNTIME_DIR"], "orvix-dialer-trial-*"))
                + glob.glob(os.path.join(self.root, ".trial-*")))

    def restore(self, version):
        """The version on trial current again, with nothing undone."""
        for name in ("undone", os.path.join("versions", WAY_BACK, "bin", "ran")):
            if os.path.exists(os.path.join(self.root, name)):
                os.remove(os.path.join(self.root, name))
        link = os.path.join(self.root, ".current.test")
        os.symlink(os.path.join("versions", version), link)
        os.replace(link, os.path.join(self.root, "current"))

    def end(self, launcher):
        """Ends a launcher a failed step left running, and the client it started."""
        if launcher.poll() is not None:
            return
        client = self.client_of(launcher)
        if client is not None:
            os.kill(client, signal.SIGKILL)
        launcher.kill()
        launcher.wait(30)

    def current(self):
        return os.path.basename(os.readlink(os.path.join(self.root, "current")))

    def read(self, name):
        with open(os.path.join(self.root, name)) as f:
            return f.read().strip()

    def write(self, name, text):
        with open(os.path.join(self.root, name), "w") as f:
            f.write(text + "\n")

    def launch(self, trial, **extra):
        run = self.run_
        env = dict(run.env)
        env.update(run.sandbox.env)
        feed = env.get("ORVIX_LINUX_FEED_URL", "")
        if feed.endswith("/newer.json"):
            env["ORVIX_LINUX_FEED_URL"] = feed[:-len("newer.json")] + "same.json"
        env.update(ORVIX_LOG_DIR=os.path.join(run.scratch, "logs"), ORVIX_TEST_KEYCHAIN="1",
                   QT_QPA_PLATFORM="xcb", ORVIX_TRIAL_SECONDS=str(trial), ORVIX_UP_AFTER_MS="500")
        env.update(extra)
        output = open(os.path.join(run.scratch, "app-output.txt"), "ab")
        self.addCleanup(output.close)
        return run._spawn([os.path.join(run.env["HOME"], ".local", "bin", "orvix-dialer")], env=env,
                          stdout=output, stderr=subprocess.STDOUT, cwd=run.scratch)

    def start(self, trial, **extra):
        """The launcher, and the client it started."""
        launcher = self.launch(trial, **extra)
        return launcher, drive.poll(lambda: self.client_of(launcher), 30, "the launcher's client")

    def client_of(self, launcher):
        try:
            with open("/proc/%d/task/%d/children" % (launcher.pid, launcher.pid)) as f:
                children = [int(p) for p in f.read().split()]
        except OSError:
            return None
        for pid in children:
            try:
                if os.readlink("/proc/%d/exe" % pid) == self.binary:
                    return pid
            except OSError:
                continue
        return None

    def marked(self, pid, mark):
        for directory in self.run_directories():
            try:
                with open(os.path.join(directory, mark)) as f:
                    if f.read().strip() == str(pid):
                        return True
            except OSError:
                continue  # not marked yet, or the run has ended
        return False

    def windows(self, pid):
        try:
            return self.ui.window_ids(pid=pid)
        except drive.DriveError:
            return None  # none shown yet


if __name__ == "__main__":
    unittest.main()

"""Drives the real orvix-dialer binary through its window, as an agent would.

Everything runs in a scratch directory of its own: a virtual display, a private session bus
(which also carries the accessibility bus) with an unlocked throw-away keyring, the service
sandbox on loopback, and the application with its own HOME, XDG dirs and log dir. Controls are
found through the accessibility tree (role + accessible name) and used with real X input.

    with drive.Run("signin") as run:
        ui = run.start_app()
        ui.click(ui.wait_for("text", "Mobile number"))
"""
import json
import math
import os
import resource
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.abspath(os.path.join(HERE, "..", ".."))
AGENT_NUMBER = "9800000001"  # +91 is the picker's default country
AGENT_CODE = "123456"
# How long a step waits for the window or the sandbox: a ceiling, never a speed check. The suite
# runs on a busy two-core machine beside other work.
DEFAULT_TIMEOUT = 30.0
# How long a call's media may take to connect (per path) in a journey: the wait ceiling, not the
# client's 8 s, which a starved sandbox can outlast. A journey that makes the media fail waits
# this long for the client to give up.
MEDIA_CONNECT_S = DEFAULT_TIMEOUT


class DriveError(AssertionError):
    pass


def digits_first(name):
    """A list row's number as dialled: its accessible name up to the first ",", with the spaces
    the page groups digits by taken out ("+91 98123 45671, Priya, …" → "+919812345671")."""
    return name.split(",", 1)[0].replace(" ", "")


def poll(condition, timeout=DEFAULT_TIMEOUT, what="condition", interval=0.05):
    """Returns the first truthy value of condition() before the deadline, else raises. what may
    be a callable, asked at the deadline, to say what was seen instead."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise DriveError("timed out after %.1f s waiting for %s"
                             % (timeout, what() if callable(what) else what))
        time.sleep(interval)


class Run:
    """One scratch desktop + sandbox; start_app() launches the binary inside it. One Run per
    process: the accessibility library binds to the first session bus it is given."""

    def __init__(self, name, binary=None, artifacts=None, screen="1280x800", sandbox_args=()):
        self.name = name
        self.screen = screen
        self.sandbox_args = tuple(sandbox_args)
        self.binary = binary or os.environ.get("ORVIX_DIALER_BIN")
        if not self.binary:
            raise DriveError("ORVIX_DIALER_BIN names no binary")
        self.artifacts = artifacts or os.environ.get("ORVIX_E2E_ARTIFACTS") or tempfile.gettempdir()
        self.scratch = tempfile.mkdtemp(prefix="orvix-e2e-")
        self.env = {}
        self.sandbox = None
        self.app = None
        self._procs = []
        # The first-run tour was skipped in this run (test_signin.skip_tour).
        self.tour_skipped = False

    # -- the private desktop ----------------------------------------------------------------

    def __enter__(self):
        try:
            self._start_desktop()
            self.sandbox = Sandbox(self._spawn, self.sandbox_args)
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, kind, value, tb):
        if kind is not None and kind is not KeyboardInterrupt:
            self.save_failure(value)
        self.close()
        return False

    def _spawn(self, args, **kw):
        proc = subprocess.Popen(args, **kw)
        self._procs.append(proc)
        return proc

    def _start_desktop(self):
        home = os.path.join(self.scratch, "home")
        runtime = os.path.join(self.scratch, "runtime")
        for d in (home, runtime):
            os.makedirs(d, mode=0o700)
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("ORVIX_", "DBUS_", "XDG_", "AT_SPI", "PULSE_"))}
        env.update(HOME=home, XDG_RUNTIME_DIR=runtime,
                   XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_DATA_HOME=os.path.join(home, ".local/share"),
                   XDG_CACHE_HOME=os.path.join(home, ".cache"),
                   XDG_STATE_HOME=os.path.join(home, ".local/state"))
        # An inherited audio server (the test harness's private one) is fine to use.
        if "PULSE_SERVER" in os.environ:
            env["PULSE_SERVER"] = os.environ["PULSE_SERVER"]

        _allow_core()
        rfd, wfd = os.pipe()
        # No key repeats: on a starved machine xdotool's press and release of one key can lie past
        # the server's repeat delay, which typed "3" twice into a number.
        self._spawn(["Xvfb", "-displayfd", str(wfd), "-nolisten", "tcp",
                     "-screen", "0", self.screen + "x24", "-dpi", "96", "-br",
                     "-ardelay", "60000", "-arinterval", "60000"], pass_fds=(wfd,),
                    stderr=subprocess.DEVNULL)
        os.close(wfd)
        with os.fdopen(rfd) as f:
            display = f.readline().strip()
        if not display:
            raise DriveError("Xvfb did not start")
        env["DISPLAY"] = ":" + display

        bus = self._spawn(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env, text=True)
        env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()

        keyring = self._spawn(["gnome-keyring-daemon", "--foreground", "--unlock",
                               "--components=secrets"], stdin=subprocess.PIPE,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
        keyring.stdin.write(b"orvix-test")
        keyring.stdin.close()
        self.env = env
        poll(lambda: subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
             "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
             "string:org.freedesktop.secrets"], env=env, capture_output=True,
            text=True).stdout.find("boolean true") >= 0, 10, "the keyring")
        # The accessibility library connects to the session bus once, on import.
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = env["DBUS_SESSION_BUS_ADDRESS"]
        os.environ["DISPLAY"] = env["DISPLAY"]
        # The accessibility bus and its registry must be up before the application starts:
        # it looks for them once, at start-up.
        import ui
        ui.start_registry()

    # -- the application ----------------------------------------------------------------------

    def start_app(self, extra_env=None, binary=None, prefix=()):
        """Starts the binary (or `binary`, after `prefix`: a command that runs it) against the
        sandbox; returns a Ui once its window is in the tree."""
        if self.app and self.app.poll() is None:
            raise DriveError("the application is already running")
        env = self._app_env(extra_env)
        self.app_log = open(os.path.join(self.scratch, "app-output.txt"), "ab")
        self.app_started = time.monotonic()
        self.app = self._spawn(list(prefix) + [binary or self.binary], env=env, stdout=self.app_log,
                               stderr=subprocess.STDOUT, cwd=self.scratch)
        import ui  # imported late: it binds to the bus set up above
        return ui.Ui(self.app, self.env)

    def start_again(self, args, timeout=DEFAULT_TIMEOUT):
        """A later start with args, as the desktop makes one for a link: it hands them to the
        running application and exits. Returns its exit code."""
        with open(os.path.join(self.scratch, "app-output.txt"), "ab") as out:
            return subprocess.run([self.binary] + list(args), env=self._app_env(), stdout=out,
                                  stderr=subprocess.STDOUT, cwd=self.scratch,
                                  timeout=timeout).returncode

    def _app_env(self, extra_env=None):
        env = dict(self.env)
        env.update(self.sandbox.env)
        # A run that is not about updates is offered none: a banner arriving mid-run moves the
        # window's controls from under the pointer.
        feed = env.get("ORVIX_LINUX_FEED_URL", "")
        if feed.endswith("/newer.json"):
            env["ORVIX_LINUX_FEED_URL"] = feed[:-len("newer.json")] + "same.json"
        env.update(ORVIX_LOG_DIR=os.path.join(self.scratch, "logs"),
                   ORVIX_TEST_KEYCHAIN="1",
                   QT_QPA_PLATFORM="xcb",
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   QT_ACCESSIBILITY="1",
                   ORVIX_MEDIA_CONNECT_MS=str(int(MEDIA_CONNECT_S * 1000)))
        env.update(extra_env or {})
        return env

    def debug_log(self):
        """The application's log file (ORVIX_LOG_DIR is the run's own)."""
        return os.path.join(self.scratch, "logs", "orvixdialer-debug.log")

    def stop_app(self):
        if self.app and self.app.poll() is None:
            self.app.terminate()
            try:
                self.app.wait(10)
            except subprocess.TimeoutExpired:
                self.app.kill()
                self.app.wait()

    # -- evidence -------------------------------------------------------------------------------

    def save_failure(self, error):
        """Keeps a screenshot and the app's logs next to the test, and prints where."""
        out = os.path.join(self.artifacts, "e2e-%s-failure" % self.name)
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out, exist_ok=True)
        if self.env.get("DISPLAY"):
            try:
                self.screenshot(os.path.join(out, "screen.png"))
            except (OSError, ValueError, struct.error, subprocess.CalledProcessError) as e:
                print("no screenshot: %s" % e, file=sys.stderr)
        self._save_backtraces(out)
        for name in ("app-output.txt", "logs"):
            src = os.path.join(self.scratch, name)
            if os.path.isdir(src):
                shutil.copytree(src, os.path.join(out, name), dirs_exist_ok=True)
            elif os.path.exists(src):
                shutil.copy(src, out)
        print("e2e failure: %s\n  evidence in %s"
              % (error, out), file=sys.stderr)
        for log in sorted(_files(out)):
            if log.endswith((".txt", ".log")):
                with open(log, errors="replace") as f:
                    tail = f.readlines()[-40:]
                print("---- %s (last %d lines)\n%s" % (log, len(tail), "".join(tail)),
                      file=sys.stderr)

    def _save_backtraces(self, out):
        """Every thread's frames from each core the application left in its directory (where
        the machine writes cores there): the application installs no crash handler."""
        for core in sorted(n for n in os.listdir(self.scratch) if n == "core" or n.startswith("core.")):
            path = os.path.join(self.scratch, core)
            try:
                trace = subprocess.run(["gdb", "-nx", "-batch", "-ex", "thread apply all bt",
                                        self.binary, path], capture_output=True, text=True,
                                       timeout=120).stdout
            except (OSError, subprocess.TimeoutExpired) as e:
                trace = "no backtrace from %s: %s\n" % (core, e)
            with open(os.path.join(out, "backtrace-%s.txt" % core), "w") as f:
                f.write(trace)

    def tone_levels(self, freqs, seconds=0.5, rate=8000):
        """How strongly the audio server's output carries each frequency of freqs over the next
        `seconds`, from 0 (absent) to 0.5 (a full-scale sine): Goertzel filters over the
        output's monitor. None when the run has no audio server of its own."""
        if not self.env.get("PULSE_SERVER"):
            return None
        proc = subprocess.Popen(["parec", "--raw", "--format=s16le", "--channels=1",
                                 "--rate=%d" % rate, "--latency-msec=20",
                                 "--device=@DEFAULT_MONITOR@"],
                                env=self.env, stdout=subprocess.PIPE)
        try:
            raw = proc.stdout.read(int(seconds * rate) * 2)
        finally:
            proc.kill()
            proc.wait()
            proc.stdout.close()
        samples = [x / 32768.0 for x in struct.unpack("<%dh" % (len(raw) // 2),
                                                      raw[:len(raw) // 2 * 2])]
        levels = {}
        for hz in freqs:
            coeff = 2 * math.cos(2 * math.pi * hz / rate)
            s1 = s2 = 0.0
            for x in samples:
                s1, s2 = x + coeff * s1 - s2, s1
            power = s1 * s1 + s2 * s2 - coeff * s1 * s2
            levels[hz] = math.sqrt(max(power, 0.0)) / max(1, len(samples))
        return levels

    def screenshot(self, path):
        """The whole display as a PNG."""
        with open(path, "wb") as f:
            f.write(grab(self.env["DISPLAY"]).png())

    def close(self):
        self.stop_app()
        for proc in reversed(self._procs):
            if proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
            if proc.stdout:
                proc.stdout.close()
        if self.sandbox:
            self.sandbox.output.close()
        if self.app:
            self.app_log.close()
        shutil.rmtree(self.scratch, ignore_errors=True)


def _allow_core():
    # Raised here and inherited by what this process starts (no code between fork and exec, which
    # the accessibility library's threads make unsafe): a crash leaves a core for save_failure.
    hard = resource.getrlimit(resource.RLIMIT_CORE)[1]
    resource.setrlimit(resource.RLIMIT_CORE, (hard, hard))


def _files(root):
    for d, _, names in os.walk(root):
        for n in names:
            yield os.path.join(d, n)


class Sandbox:
    """The local stand-in for the hosted services, on an ephemeral loopback port; `args` go to
    server.py as they are ("--planted")."""

    def __init__(self, spawn, args=()):
        self.output = tempfile.TemporaryFile()
        self.proc = spawn(["/usr/bin/python3", os.path.join(SOURCE_DIR, "sandbox", "server.py"),
                           "--port", "0", *args], stdout=subprocess.PIPE, stderr=self.output)
        first = json.loads(self.proc.stdout.readline() or "{}")
        if "urls" not in first:
            raise DriveError("the sandbox printed no URLs")
        self.urls = first["urls"]
        # The non-production GraphQL path: sign-in without the captcha.
        self.env = dict(first["env"])

    def admin(self, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        req = urllib.request.Request(self.urls["admin"] + path, data=data,
                                     headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(req, timeout=DEFAULT_TIMEOUT) as reply:
            return json.load(reply)

    def requests(self, path):
        """The bodies of the requests to one path so far, decoded."""
        return [json.loads(r["body"] or "null")
                for r in self.admin("requests?path=" + urllib.parse.quote(path))["requests"]]

    def operations(self, name):
        """The GraphQL requests of one operation so far, their variables decoded."""
        return [json.loads(r["body"]).get("variables") or {}
                for r in self.admin("requests")["requests"] if r.get("op") == name]


def grab(display):
    return Image(subprocess.run(["xwd", "-root", "-silent", "-display", display],
                                capture_output=True, check=True).stdout)


class Image:
    """A TrueColor xwd dump of the display (what Xvfb gives), as RGB rows."""

    def __init__(self, raw):
        h = struct.unpack(">25I", raw[:100])
        size, self.width, self.height, order, bpp, stride, ncolors = \
            h[0], h[4], h[5], h[7], h[11], h[12], h[19]
        if bpp not in (24, 32):
            raise ValueError("xwd of %d bits per pixel" % bpp)
        step = bpp // 8
        pixels = raw[size + 12 * ncolors:]
        self.rows = []
        for y in range(self.height):
            line = pixels[y * stride:y * stride + self.width * step]
            rgb = bytearray(self.width * 3)
            first = (2, 1, 0) if order == 0 else (step - 3, step - 2, step - 1)
            for c in range(3):
                rgb[c::3] = line[first[c]::step]
            self.rows.append(bytes(rgb))

    def mean(self, x, y, w, h):
        """The mean colour of a rectangle, (r, g, b)."""
        total = [0, 0, 0]
        for row in self.rows[y:y + h]:
            part = row[x * 3:(x + w) * 3]
            for c in range(3):
                total[c] += sum(part[c::3])
        n = max(1, w * h)
        return tuple(t / n for t in total)

    def changed(self, other, x, y, w, h, tolerance=40):
        """How many pixels of a rectangle differ from the same pixels of another shot by more
        than `tolerance` in some colour."""
        count = 0
        for row_a, row_b in zip(self.rows[max(0, y):y + h], other.rows[max(0, y):y + h]):
            a = row_a[max(0, x) * 3:(x + w) * 3]
            b = row_b[max(0, x) * 3:(x + w) * 3]
            for i in range(0, len(a), 3):
                if abs(a[i] - b[i]) > tolerance or abs(a[i + 1] - b[i + 1]) > tolerance \
                        or abs(a[i + 2] - b[i + 2]) > tolerance:
                    count += 1
        return count

    def png(self):
        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        data = zlib.compress(b"".join(b"\0" + r for r in self.rows), 6)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", data)
                + chunk(b"IEND", b""))


def memory(pid):
    """VmRSS and VmHWM of a process, in KiB."""
    fields = {}
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            key, _, value = line.partition(":")
            if key in ("VmRSS", "VmHWM"):
                fields[key] = int(value.split()[0])
    return fields

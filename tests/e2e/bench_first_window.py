"""Time from process start to the first painted frame of the real window, and the process's
memory at the sign-in screen, on the dialer page and after signing out and in again; then the
time from process start to the dialer page painted when a stored session signs the agent in.
Each figure is printed beside its goal, with the machine's load average."""
import json
import os
import statistics
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import drive  # noqa: E402
from test_signin import sign_in  # noqa: E402

RUNS = int(os.environ.get("ORVIX_BENCH_RUNS", "5"))
SETTLE_S = 3.0  # memory is read this long after a sign-in, once the first loads are in
# Goals: median first frame at the sign-in screen, median dialer painted with a stored
# session, and resident memory at the sign-in screen.
FIRST_FRAME_GOAL_MS = 450
STORED_DIALER_GOAL_MS = 600
SIGNIN_RSS_GOAL_MIB = 170
# The dialer-page control whose pixels tell that the page is painted: a keypad key, which
# neither blinks nor follows the data.
DIALER_MARK = ("push button", "5")


def region(image_raw, rect):
    """The raw bytes of a rectangle of an xwd dump of the display, row by row."""
    head = struct.unpack(">25I", image_raw[:100])
    size, bpp, stride, ncolors = head[0], head[11], head[12], head[19]
    step = bpp // 8
    pixels = image_raw[size + 12 * ncolors:]
    x, y, w, h = rect
    return b"".join(pixels[(y + r) * stride + x * step:(y + r) * stride + (x + w) * step]
                    for r in range(h))


def xwd(display):
    return subprocess.run(["xwd", "-root", "-silent", "-display", display],
                          capture_output=True, check=True).stdout


def one_run():
    with drive.Run("bench") as run:
        display = run.env["DISPLAY"]
        if drive.painted(display):
            raise drive.DriveError("the display is painted before the application starts")
        ui = run.start_app()
        drive.poll(lambda: drive.painted(display), 30, "the first frame", interval=0.005)
        first_frame = time.monotonic() - run.app_started
        ui.wait_for("text", "Mobile number", timeout=30)
        in_tree = time.monotonic() - run.app_started
        row = {"first frame ms": first_frame * 1000, "in a11y tree ms": in_tree * 1000}
        row["sign-in"] = drive.memory(run.app.pid)
        sign_in(run, ui)
        time.sleep(SETTLE_S)
        row["dialer +3 s"] = drive.memory(run.app.pid)
        ui.click(ui.wait_for("push button", "Account"))
        ui.click(ui.wait_for("push button", "Sign out"))
        ui.click(ui.confirm_button())
        ui.wait_for("text", "Mobile number")
        sign_in(run, ui)
        time.sleep(SETTLE_S)
        row["again +3 s"] = drive.memory(run.app.pid)
        # The dialer as it rests, for the restart below to recognise (the sign-out left the
        # profile page on).
        ui.click(ui.wait_for("push button", "Dialer"))
        r = ui.place(ui.wait_for(*DIALER_MARK))
        rect = (r.x, r.y, r.width, r.height)
        mark = region(xwd(display), rect)

        run.stop_app()
        drive.poll(lambda: not drive.painted(display), 10, "the display to clear")
        ui = run.start_app()
        drive.poll(lambda: drive.painted(display), 30, "the first frame", interval=0.005)
        row["stored: first frame ms"] = (time.monotonic() - run.app_started) * 1000
        drive.poll(lambda: region(xwd(display), rect) == mark, 30, "the dialer page",
                   interval=0.005)
        row["stored: dialer painted ms"] = (time.monotonic() - run.app_started) * 1000
        return row


def main():
    if sys.argv[1:] == ["--one"]:
        print(json.dumps(one_run()))
        return 0
    load = [os.getloadavg()]
    # One process a run: the accessibility library binds to one session bus per process.
    rows = [json.loads(subprocess.run([sys.executable, os.path.abspath(__file__), "--one"],
                                      stdout=subprocess.PIPE, check=True).stdout)
            for _ in range(RUNS)]
    load.append(os.getloadavg())
    goals = {"first frame ms": "<=%d" % FIRST_FRAME_GOAL_MS,
             "stored: dialer painted ms": "<=%d" % STORED_DIALER_GOAL_MS,
             "VmRSS sign-in MiB": "<=%d" % SIGNIN_RSS_GOAL_MIB}
    print("bench_first_window: real orvix-dialer on Xvfb (%s) against the sandbox, %d runs"
          % (os.environ.get("QT_QUICK_BACKEND", "default scene graph"), RUNS))
    print("first frame = process start to the first non-black pixel on the display; dialer "
          "painted = process start to the dialer's keypad drawn as it rests, with the session "
          "stored by an earlier sign-in (both polled with xwd, ~5-15 ms resolution)")
    print("%-28s %10s %10s %10s %8s" % ("", "median", "min", "max", "goal"))

    def line(key, v):
        print("%-28s %10.1f %10.1f %10.1f %8s" % (key, statistics.median(v), min(v), max(v),
                                                  goals.get(key, "")))
    for key in ("first frame ms", "in a11y tree ms", "stored: first frame ms",
                "stored: dialer painted ms"):
        line(key, [r[key] for r in rows])
    for key in ("sign-in", "dialer +3 s", "again +3 s"):
        for field in ("VmRSS", "VmHWM"):
            line("%s %s MiB" % (field, key), [r[key][field] / 1024 for r in rows])
    print("load average (1, 5, 15 min) before: %.2f %.2f %.2f, after: %.2f %.2f %.2f, %d cores"
          % (load[0] + load[1] + (os.cpu_count(),)))
    return 0


if __name__ == "__main__":
    sys.exit(main())

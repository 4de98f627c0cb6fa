"""Time from process start to the first painted frame of the real window, and the process's
memory at the sign-in screen, on the dialer page and after signing out and in again; then the
time from process start to the dialer page painted when a stored session signs the agent in.
Each figure is printed beside its goal, with the machine's load average."""
import json
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import drive  # noqa: E402
import xgrab  # noqa: E402
from test_signin import sign_in  # noqa: E402

RUNS = int(os.environ.get("ORVIX_BENCH_RUNS", "5"))
SETTLE_S = 3.0  # memory is read this long after a sign-in, once the first loads are in
# Goals: median first frame at the sign-in screen, median dialer painted with a stored
# session, and resident memory at the sign-in screen.
FIRST_FRAME_GOAL_MS = 450
STORED_DIALER_GOAL_MS = 600
SIGNIN_RSS_GOAL_MIB = 170
# The dialer-page controls whose pixels tell how far the page is: the action row's Keypad
# button, which shows as soon as the page is first drawn and rests once the page's 160 ms fade-in
# is done, and a keypad key, which fades up in the pad's staggered entrance (key "5" is in place
# 332 ms after the pad is made). Neither blinks nor follows the data.
PAGE_MARK = ("push button", "Keypad")
KEY_MARK = ("push button", "5")


def alike(a, b, tolerance=16):
    """Whether two grabs of a rectangle show the same: a restart can land a colour a step or two
    away (a border 1 level, anti-aliased text up to ~12), while a page still fading in differs
    by far more."""
    return len(a) == len(b) and (a == b or max(abs(x - y) for x, y in zip(a, b)) <= tolerance)


def stable_region(screen, rect, quiet_s=1.0):
    """The rectangle's pixels once they have stayed the same for quiet_s: the page switch
    fades in, so the first grab after the click can catch it part way."""
    last, since = None, time.monotonic()
    deadline = since + 15
    while time.monotonic() < deadline:
        now = screen.region(*rect)
        if now != last:
            last, since = now, time.monotonic()
        elif time.monotonic() - since >= quiet_s:
            return now
        time.sleep(0.05)
    raise drive.DriveError("the dialer's keypad did not settle")


def one_run():
    with drive.Run("bench") as run, xgrab.Screen(run.env["DISPLAY"]) as screen:
        width, height = (int(v) for v in run.screen.split("x"))
        if screen.painted(width, height):
            raise drive.DriveError("the display is painted before the application starts")
        ui = run.start_app()
        drive.poll(lambda: screen.painted(width, height), 30, "the first frame",
                   interval=0.002)
        first_frame = time.monotonic() - run.app_started
        ui.wait_for("text", "Mobile number", timeout=30)
        in_tree = time.monotonic() - run.app_started
        row = {"first frame ms": first_frame * 1000, "in a11y tree ms": in_tree * 1000}
        row["sign-in"] = drive.memory(run.app.pid)
        sign_in(run, ui)
        time.sleep(SETTLE_S)
        row["dialer +3 s"] = drive.memory(run.app.pid)
        ui.click(ui.wait_for("push button", "Account"))
        # The profile page scrolls: its sign-out card may sit below the fold.
        ui.scroll_into_view(lambda: ui.find("push button", "Sign out"))
        ui.click(ui.wait_for("push button", "Sign out"))
        ui.click(ui.confirm_button())
        ui.wait_for("text", "Mobile number")
        sign_in(run, ui)
        time.sleep(SETTLE_S)
        row["again +3 s"] = drive.memory(run.app.pid)
        # The dialer as it rests, for the restart below to recognise (the sign-out left the
        # profile page on).
        ui.click(ui.wait_for("push button", "Dialer"))
        page_rect, key_rect = ((r.x, r.y, r.width, r.height)
                               for r in (ui.place(ui.wait_for(*m)) for m in (PAGE_MARK, KEY_MARK)))
        page_mark, key_mark = (stable_region(screen, r) for r in (page_rect, key_rect))

        run.stop_app()
        drive.poll(lambda: not screen.painted(width, height), 10, "the display to clear")
        ui = run.start_app()
        drive.poll(lambda: screen.painted(width, height), 30, "the first frame",
                   interval=0.002)
        row["stored: first frame ms"] = (time.monotonic() - run.app_started) * 1000
        # What the page's place shows before the page: the frame's empty body.
        before = screen.region(*page_rect)
        steps = [("stored: dialer painted ms",
                  lambda: (lambda now: not alike(now, before) or alike(now, page_mark))(
                      screen.region(*page_rect))),
                 ("stored: dialer at rest ms", lambda: alike(screen.region(*page_rect), page_mark)),
                 ("stored: keypad at rest ms", lambda: alike(screen.region(*key_rect), key_mark))]
        for key, reached in steps:
            drive.poll(reached, 30, key[len("stored: "):-len(" ms")], interval=0.002)
            row[key] = (time.monotonic() - run.app_started) * 1000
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
          % (os.environ.get("QT_QUICK_BACKEND", "the scene graph it picks"), RUNS))
    print("first frame = process start to the first non-black pixel on the display; dialer "
          "painted = process start to the dialer page's first frame, at rest = to its fade-in done, "
          "keypad at rest = to the pad's entrance done, all with the session stored by an "
          "earlier sign-in (all polled through libX11, ~2-5 ms resolution)")
    print("%-28s %10s %10s %10s %8s" % ("", "median", "min", "max", "goal"))

    def line(key, v):
        print("%-28s %10.1f %10.1f %10.1f %8s" % (key, statistics.median(v), min(v), max(v),
                                                  goals.get(key, "")))
    for key in ("first frame ms", "in a11y tree ms", "stored: first frame ms",
                "stored: dialer painted ms", "stored: dialer at rest ms",
                "stored: keypad at rest ms"):
        line(key, [r[key] for r in rows])
    for key in ("sign-in", "dialer +3 s", "again +3 s"):
        for field in ("VmRSS", "VmHWM"):
            line("%s %s MiB" % (field, key), [r[key][field] / 1024 for r in rows])
    print("load average (1, 5, 15 min) before: %.2f %.2f %.2f, after: %.2f %.2f %.2f, %d cores"
          % (load[0] + load[1] + (os.cpu_count(),)))
    return 0


if __name__ == "__main__":
    sys.exit(main())

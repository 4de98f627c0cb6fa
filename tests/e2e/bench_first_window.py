"""Time from process start to the first painted frame of the real window, and the process's
memory at the sign-in screen, on the dialer page and after signing out and in again."""
import json
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import drive  # noqa: E402
from test_signin import sign_in  # noqa: E402

RUNS = int(os.environ.get("ORVIX_BENCH_RUNS", "5"))
SETTLE_S = 3.0  # memory is read this long after a sign-in, once the first loads are in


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
        return row


def main():
    if sys.argv[1:] == ["--one"]:
        print(json.dumps(one_run()))
        return 0
    # One process a run: the accessibility library binds to one session bus per process.
    rows = [json.loads(subprocess.run([sys.executable, os.path.abspath(__file__), "--one"],
                                      stdout=subprocess.PIPE, check=True).stdout)
            for _ in range(RUNS)]
    print("bench_first_window: real orvix-dialer on Xvfb against the sandbox, %d runs" % RUNS)
    print("first frame = process start to the first non-black pixel on the display "
          "(polled with xwd, ~5-15 ms resolution)")
    print("%-28s %10s %10s %10s" % ("", "median", "min", "max"))
    for key in ("first frame ms", "in a11y tree ms"):
        v = [r[key] for r in rows]
        print("%-28s %10.0f %10.0f %10.0f" % (key, statistics.median(v), min(v), max(v)))
    for key in ("sign-in", "dialer +3 s", "again +3 s"):
        for field in ("VmRSS", "VmHWM"):
            v = [r[key][field] / 1024 for r in rows]
            print("%-28s %10.1f %10.1f %10.1f" % ("%s %s MiB" % (field, key),
                                                  statistics.median(v), min(v), max(v)))
    return 0


if __name__ == "__main__":
    sys.exit(main())

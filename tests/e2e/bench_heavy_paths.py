"""What a fast source of bytes costs the real client: an update feed that answers without end at
full speed, and an update download that does the same until its cap, on a quiet machine and on two
cores kept busy. For each: the client's resident memory over time (a line a second) and at its
peak, how long the path took, and the watch's figures over the window's thread (stalls.py): the
worst answer to a heartbeat, the worst time the thread itself held one up, heartbeats late on a
starved machine, stalls. A record, not a check: nothing here passes or fails."""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import drive  # noqa: E402
import stalls  # noqa: E402
from test_heavy_paths import FEED, FIRST_CHECK_S, busy_cores, signed_in, two_cores  # noqa: E402

SETTLE_S = float(os.environ.get("ORVIX_BENCH_SETTLE_S", "10"))


def timeline(memory):
    """One sample a second: "t s: n MiB"."""
    shown, last = [], -1
    for t, rss in memory.samples:
        if int(t) != last:
            last = int(t)
            shown.append("%3d s %5d MiB" % (t, rss // 1024))
    return shown


def summary(watch):
    found = watch.events("summary")
    return found[-1] if found else {}


def report(case, memory, took_s, watch, since):
    s = summary(watch)
    print("== %s" % case)
    print("  took %.1f s; peak resident memory %d MiB" % (took_s, memory.peak_kib() // 1024))
    print("  window's thread over the whole run: worst answer %s ms, worst held by the thread itself "
          "%s ms, %d late on a starved machine, %d stall(s), %d of them on the path"
          % (s.get("worst_ms", "?"), s.get("worst_own_ms", "?"), len(watch.late()), len(watch.stalls()),
             len(watch.stalls(since))))
    for stall in watch.stalls():
        frames = watch.describe(stall).split("\n")
        ours = [f for f in frames[1:] if "(" in f and ".cpp" in f]
        print("    %s %s" % ("on the path:" if stall["at"] >= since else "before it:", frames[0]))
        for f in (ours or frames[1:])[:4]:
            print("       ", f.strip())
    for line in timeline(memory):
        print("   ", line)
    sys.stdout.flush()


def main():
    print("load average before: %.2f %.2f %.2f" % os.getloadavg())
    with drive.Run("bench-heavy-paths") as run:
        base = run.sandbox.urls["base"]
        subprocess.run([os.path.join(drive.SOURCE_DIR, "scripts", "install"), run.binary], env=run.env,
                       stdout=subprocess.DEVNULL, check=True, timeout=120)
        installed = os.path.realpath(os.path.join(run.env["XDG_DATA_HOME"], "orvix-dialer", "current",
                                                  "bin", "orvix-dialer"))
        run.sandbox.admin("update/publish", {"size": 1024, "version": "1.5.7"})

        # The feed: the agent's own check, and the client left to run on after it.
        watch = stalls.Watch(run, name="bench-feed")
        ui = run.start_app(dict(watch.env, ORVIX_LINUX_FEED_URL=base + FEED + "endless-feed.json"),
                           binary=installed)
        memory = stalls.Memory(run.app.pid)
        signed_in(run, ui)
        ui.click(ui.wait_for("push button", "Account"))
        drive.poll(lambda: time.monotonic() - run.app_started > FIRST_CHECK_S + 1, FIRST_CHECK_S + 5)
        started = time.monotonic()
        since = started
        ui.click(ui.wait_for("push button", "Check for updates"))
        ui.wait_for(None, "Couldn't reach the update server", timeout=600)
        took = time.monotonic() - started
        time.sleep(SETTLE_S)
        memory.stop()
        run.stop_app()
        report("endless feed, the agent's check", memory, took, watch, since)

        for busy in (False, True):
            cores = two_cores()
            watch = stalls.Watch(run, name="bench-download-%s" % ("busy" if busy else "quiet"))
            prefix = ("taskset", "-c", cores) if busy else ()
            ui = run.start_app(dict(watch.env, ORVIX_LINUX_FEED_URL=base + FEED + "endless.json"),
                               binary=installed, prefix=prefix)
            signed_in(run, ui)
            ui.wait_for("alert", "A new version is available — v1.5.7", timeout=FIRST_CHECK_S + 30)
            loads = busy_cores(cores, 4) if busy else []
            memory = stalls.Memory(run.app.pid)
            started = time.monotonic()
            since = started
            try:
                ui.press_by_keyboard("push button", "Update now")
                ui.wait_for("alert", "Update failed", timeout=600)
                took = time.monotonic() - started
            finally:
                for p in loads:
                    p.kill()
                    p.wait()
            time.sleep(SETTLE_S)
            memory.stop()
            run.stop_app()
            report("endless download to the 512 MiB cap, %s" % (
                "two cores kept busy by four loops" if busy else "quiet machine"), memory, took, watch, since)


if __name__ == "__main__":
    main()

"""An agent's day in figures, from the real window against the sandbox: the process's memory,
threads, descriptors and window items after sign-in and after 15 and 50 calls, and the CPU and
frame times while a call is held on each media path (WebSocket, a WebRTC session per call, and
the agent's persistent line taking an inbound call), with the window focused as the agent has it.
Frame times come from the scene graph's own render-loop timing lines in the app's log. Each figure
is printed beside its goal, with the machine's load average while it was taken."""
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import drive  # noqa: E402
from calls import (ANSWER_AT_ONCE, dial, hang_up_and_file, live_items,  # noqa: E402
                   place_call, process_counts)
from test_fifty_calls import BRIDGE_SCRIPT, HISTORY, SUGGESTION  # noqa: E402
from test_rest import FRAMES  # noqa: E402
from test_signin import sign_in  # noqa: E402

MEDIA = {"ws": {"ORVIX_WEBRTC": "0"},
         "webrtc": {"ORVIX_WEBRTC": "1", "ORVIX_AGENT_LINE": "0"},
         "line": {"ORVIX_WEBRTC": "1", "ORVIX_AGENT_LINE": "1"}}
CALLS = int(os.environ.get("ORVIX_BENCH_CALLS", "50"))
HOLD_S = float(os.environ.get("ORVIX_BENCH_HOLD_S", "20"))
IDLE_S = 10.0
SETTLE_S = 3.0  # memory is read this long after sign-in, once the first loads are in
INBOUND_CALLER = "+919811122233"
# The kind of bridge session each path carries the call's audio on.
KIND = {"ws": "ws", "webrtc": "call", "line": "line"}
# The render loop's lines per frame: the frame's cost, and the time since the one before (the
# threaded loop of OpenGL, or the software loop on the GUI thread).
RENDERED = re.compile(rb"(?:syncAndRender: frame rendered in|"
                      rb"Frame rendered with 'software' renderloop in) (\d+)ms")
SINCE_LAST = re.compile(rb"(?:syncAndRender: start, elapsed since last call: (\d+) ms|"
                        rb"'software' renderloop in .*?frameDelta=(\d+))")
TICKS = os.sysconf("SC_CLK_TCK")
# Memory is compared from this call on: the first calls still fill caches that are then reused.
STEADY_FROM = 15
# Goals on a machine without a GPU.
CALL_CPU_GOAL = 25.0  # % of one core, a call held with the window focused
FRAME_P95_GOAL = 16  # ms
RSS_GOAL_MIB = 220  # after the last call
GROWTH_GOAL_KIB = 20  # a call, from STEADY_FROM to the last


def cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime, stime


def window(run, seconds):
    """CPU and frames of the app over the next `seconds`, nothing else driving it meanwhile, and
    the machine's load average at the end."""
    log = run.debug_log()
    start_at, start_cpu, t0 = os.path.getsize(log), cpu_ticks(run.app.pid), time.monotonic()
    time.sleep(seconds)
    cpu, wall = cpu_ticks(run.app.pid) - start_cpu, time.monotonic() - t0
    load = os.getloadavg()
    with open(log, "rb") as f:
        if os.path.getsize(log) < start_at:
            raise drive.DriveError("the log rotated while it was read")
        f.seek(start_at)
        text = f.read()
    return {"cpu %": 100.0 * cpu / TICKS / wall,
            "frame ms": [int(v) for v in RENDERED.findall(text)],
            "interval ms": [int(a or b) for a, b in SINCE_LAST.findall(text)],
            "5 s counts": [int(v) for v in FRAMES.findall(text.decode(errors="replace"))],
            "load": load}


def point(run, calls=None):
    row = dict(drive.memory(run.app.pid), **process_counts(run.app.pid))
    if calls:
        row["items"], row["objects"] = live_items(run, calls)
    return row


def hold_inbound_on_line(run, ui):
    """Available, the agent's line comes up; an inbound call rings and is answered on it."""
    ui.click(ui.wait_for("push button", "Presence: Away"))
    ui.click(ui.wait_for("radio button", "Available"))
    drive.poll(lambda: [(s["state"], s["pongs"] > 0) for s in run.sandbox.admin("bridge/sessions")
                        ["sessions"] if s["kind"] == "line"] == [("connected", True)],
               timeout=20, what="the agent's line to be up")
    ring = run.sandbox.admin("incoming/ring", {"caller": INBOUND_CALLER})
    if not ring["delivered"]:
        raise drive.DriveError("no stream got the ring")
    ui.wait_for("push button", "End call", timeout=20)
    return ring["call_id"]


def uplink_frames(run, call_id, kind):
    try:
        return run.sandbox.admin("bridge/audio?call_id=%s&kind=%s" % (call_id, kind))["frames"]
    except OSError:  # 404 until a session of that kind has carried the call's audio
        return 0


def one_run(path):
    rows = {}
    with drive.Run("bench-" + path) as run:
        run.sandbox.admin("calls/script", ANSWER_AT_ONCE)
        run.sandbox.admin("bridge/ws/script", BRIDGE_SCRIPT)
        run.sandbox.admin("records/generate", HISTORY)
        env = dict(MEDIA[path], ORVIX_DEBUG="1",
                   QT_LOGGING_RULES="qt.scenegraph.time.renderloop.debug=true")
        ui = run.start_app(env)
        sign_in(run, ui)
        ui.focus_window()
        time.sleep(SETTLE_S)
        rows["after sign-in"] = point(run)
        if path == "ws":
            for n in range(1, CALLS + 1):
                place_call(run, ui, "98123%05d" % n, hear=SUGGESTION)
                if n in (STEADY_FROM, CALLS):
                    rows["after %d calls" % n] = point(run, n)
            ui.focus_window()
            rows["dialer, no call"] = window(run, IDLE_S)
        if path == "line":
            call_id = hold_inbound_on_line(run, ui)
        else:
            known = {v["call_id"] for v in run.sandbox.operations("CallStatus")}
            dial(run, ui, "9812300000", hear=SUGGESTION)
            call_id = drive.poll(lambda: next((v["call_id"] for v in run.sandbox.operations(
                "CallStatus") if v["call_id"] not in known), None), what="the call's status asked")
        # Measured only once the agent's audio reaches the bridge on the path's own carrier.
        drive.poll(lambda: uplink_frames(run, call_id, KIND[path]) > 0,
                   what="the agent's audio on the %s session" % KIND[path])
        ui.focus_window()
        rows["call"] = window(run, HOLD_S)
        hang_up_and_file(ui)
    return rows


def private_pulse():
    """An audio server of the bench's own (one output, a microphone that hears it), unless the
    caller gave one; returns how to stop it."""
    if os.environ.get("PULSE_SERVER"):
        return lambda: None
    runtime = tempfile.mkdtemp(prefix="orvix-bench-pulse-")
    env = dict(os.environ, XDG_RUNTIME_DIR=runtime)
    subprocess.run(["pulseaudio", "-D", "--exit-idle-time=-1", "-n", "--use-pid-file=yes",
                    "--load=module-null-sink sink_name=spk", "--load=module-native-protocol-unix",
                    "--load=module-virtual-source source_name=mic master=spk.monitor"],
                   env=env, stderr=subprocess.DEVNULL, check=True)
    drive.poll(lambda: subprocess.run(["pactl", "info"], env=env,
                                      capture_output=True).returncode == 0, 10, "the audio server")
    for args in (["set-default-sink", "spk"], ["set-default-source", "mic"]):
        subprocess.run(["pactl"] + args, env=env, check=True)
    os.environ["PULSE_SERVER"] = "unix:%s/pulse/native" % runtime

    def stop():
        subprocess.run(["pulseaudio", "--kill"], env=env, stderr=subprocess.DEVNULL)
        shutil.rmtree(runtime, ignore_errors=True)
    return stop


def verdict(met):
    return "met" if met else "MISSED"


def pct(values, q):
    values = sorted(values)
    return values[min(len(values) - 1, int(q * len(values)))] if values else float("nan")


def main():
    if sys.argv[1:2] == ["--one"]:
        print(json.dumps(one_run(sys.argv[2])))
        return 0
    stop = private_pulse()
    try:
        # One process a run: the accessibility library binds to one session bus per process.
        runs = {path: json.loads(subprocess.run(
            [sys.executable, os.path.abspath(__file__), "--one", path],
            stdout=subprocess.PIPE, check=True).stdout) for path in MEDIA}
    finally:
        stop()
    ws = runs["ws"]
    print("bench_agent_day: real orvix-dialer on Xvfb (%s) against the sandbox, in a private "
          "network namespace; %d calls in one process on the WebSocket path, then a call held "
          "%.0f s on each media path, the window focused"
          % (os.environ.get("QT_QUICK_BACKEND", "the scene graph it picks"), CALLS, HOLD_S))
    print("%-18s %10s %10s %8s %6s %7s %8s" % ("ws process", "VmRSS MiB", "VmHWM MiB", "threads",
                                               "fds", "items", "objects"))
    points = ["after sign-in", "after %d calls" % STEADY_FROM, "after %d calls" % CALLS]
    for key in points:
        r = ws[key]
        print("%-18s %10.1f %10.1f %8d %6d %7s %8s" % (
            key, r["VmRSS"] / 1024, r["VmHWM"] / 1024, r["threads"], r["fds"],
            r.get("items", "-"), r.get("objects", "-")))
    rss = ws[points[2]]["VmRSS"] / 1024
    per_call = (ws[points[2]]["VmRSS"] - ws[points[1]]["VmRSS"]) / (CALLS - STEADY_FROM)
    print("%-44s %10s %10s" % ("", "figure", "goal"))
    print("%-44s %10s %10s  %s" % ("VmRSS after %d calls, MiB" % CALLS, "%.1f" % rss,
                                   "<= %d" % RSS_GOAL_MIB, verdict(rss <= RSS_GOAL_MIB)))
    growth = "VmRSS growth a call, calls %d to %d, KiB" % (STEADY_FROM, CALLS)
    print("%-44s %10s %10s  %s" % (growth, "%.1f" % per_call, "<= %d" % GROWTH_GOAL_KIB,
                                   verdict(per_call <= GROWTH_GOAL_KIB)))
    print()
    print("CPU = the process's utime+stime over the window / wall time (100 = one core); frame = "
          "the render loop's time for one frame; interval = time between frames "
          "(qt.scenegraph.time.renderloop, 1 ms resolution); 5 s counts = the app's own count of "
          "frames drawn; load = the machine's load average (1, 5, 15 min) at the window's end, "
          "%d cores" % os.cpu_count())
    print("%-22s %7s %6s %7s %9s %9s %6s %8s %8s  %-18s %s" % (
        "window", "CPU %", "goal", "frames", "frame p50", "frame p95", "goal", "int p50",
        "int p95", "load", "5 s counts"))
    windows = [("dialer, no call (ws)", ws["dialer, no call"], None)] + \
        [("call held, %s" % path, runs[path]["call"], CALL_CPU_GOAL) for path in MEDIA]
    for name, w, cpu_goal in windows:
        f, i = w["frame ms"], w["interval ms"]
        p95 = pct(f, 0.95)
        marks = "" if cpu_goal is None else \
            " " + verdict(w["cpu %"] <= cpu_goal and p95 <= FRAME_P95_GOAL)
        print("%-22s %7.1f %6s %7d %9.0f %9.0f %6s %8.0f %8.0f  %-18s %s%s" % (
            name, w["cpu %"], "-" if cpu_goal is None else "<= %.0f" % cpu_goal, len(f),
            statistics.median(f) if f else float("nan"), p95,
            "-" if cpu_goal is None else "<= %d" % FRAME_P95_GOAL,
            statistics.median(i) if i else float("nan"), pct(i, 0.95),
            " ".join("%.2f" % v for v in w["load"]), w["5 s counts"], marks))
    print("\nthe sign-in figures of the other paths: " + ", ".join(
        "%s VmRSS %.1f MiB threads %d" % (p, runs[p]["after sign-in"]["VmRSS"] / 1024,
                                          runs[p]["after sign-in"]["threads"])
        for p in ("webrtc", "line")))
    return 0


if __name__ == "__main__":
    sys.exit(main())

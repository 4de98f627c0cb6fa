"""The watch over the window's thread, as a journey reads it, and the client's memory over time.

The client watches its own window's thread when ORVIX_STALL_WATCH names a report file
(app/StallWatch.h): a heartbeat that thread has not answered within the limit, of which it ran or
was blocked for the limit (time it waited for a CPU, or that a control thread overslept, does not
count: a starved machine is no stall), is a stall, reported with the thread's kernel state and its
frames as it stood. Times in the report are CLOCK_MONOTONIC seconds, as time.monotonic() here.

    watch = stalls.Watch(run)
    ui = run.start_app(extra_env=watch.env)
    since = time.monotonic()
    ... the heavy part ...
    watch.assert_none(since, "while the feed streamed")
"""
import collections
import json
import os
import subprocess
import threading
import time

LIMIT_MS = 250


class Watch:
    def __init__(self, run, limit_ms=LIMIT_MS, start_ms=20000, name="stalls"):
        self.path = os.path.join(run.scratch, name + ".jsonl")
        self.artifacts = run.artifacts
        self.run_name = run.name
        self.outside = None
        self.env = {"ORVIX_STALL_WATCH": self.path, "ORVIX_STALL_LIMIT_MS": str(limit_ms),
                    "ORVIX_STALL_START_MS": str(start_ms)}

    def look_from_outside(self, pid):
        """Looks at the window's thread and the watch's own from outside the client too: what
        holds the whole client (a lock, the disk) may hold its watch, which then takes no frames."""
        self.outside = Outside(pid)

    def stop(self):
        if self.outside:
            self.outside.stop()

    def events(self, kind=None):
        try:
            with open(self.path, errors="replace") as f:
                lines = [json.loads(line) for line in f if line.strip().startswith("{")]
        except (OSError, ValueError):
            return []
        return [e for e in lines if kind is None or e.get("event") == kind]

    def watching(self):
        """The watch has answered heartbeats of the main loop: it runs."""
        return bool(self.events("running"))

    def stalls(self, since=None, until=None, phase=None):
        """The stalls judged between `since` and `until`; `phase` "start" (before the main loop
        ran) or "running" keeps only those."""
        return [e for e in self.events("stall")
                if (since is None or e["at"] >= since) and (until is None or e["at"] <= until)
                and (phase is None or e.get("phase") == phase)]

    def late(self, since=None, until=None):
        """Heartbeats over the limit that were no stall: the machine was starved then."""
        return [e for e in self.events("late")
                if (since is None or e["at"] >= since) and (until is None or e["at"] <= until)]

    def describe(self, stall):
        head = ("%(ms)d ms (ran %(run_ms)d, waited for a CPU %(queued_ms)d, blocked %(blocked_ms)d, "
                "control late %(control_late_ms)d, another thread waited for a CPU %(others_queued_ms)s, the watch late %(watch_late_ms)s; "
                "state %(state)s, in %(syscall)s, wchan %(wchan)s)" % collections.defaultdict(str, stall))
        text = head + "".join("\n    " + f for f in named(stall.get("frames", [])))
        if self.outside:
            text += self.outside.describe(stall["at"] - stall.get("ms", 0) / 1000.0, stall["at"])
        return text

    def assert_none(self, since=None, what="", until=None, phase=None):
        found = self.stalls(since, until, phase)
        if found:
            self.keep()
            raise AssertionError("the window's thread stalled %s:\n%s" % (
                what, "\n".join(self.describe(s) for s in found)))

    def keep(self):
        """A copy of the report beside the test's other evidence."""
        try:
            with open(self.path, "rb") as src, open(os.path.join(
                    self.artifacts, "e2e-%s-stalls.jsonl" % self.run_name), "wb") as dst:
                dst.write(src.read())
        except OSError:
            pass


def named(frames):
    """Each "<module>+0x<offset>" as "function (file:line)" where addr2line knows it."""
    by_module = collections.defaultdict(list)
    for i, frame in enumerate(frames):
        module, sep, offset = frame.rpartition("+0x")
        if sep:
            # A return address names the call once moved back into it.
            by_module[module].append((i, int(offset, 16) - (1 if i > 0 else 0)))
    out = list(frames)
    for module, items in by_module.items():
        try:
            text = subprocess.run(["addr2line", "-C", "-f", "-i", "-p", "-e", module]
                                  + ["0x%x" % o for _, o in items],
                                  capture_output=True, text=True, timeout=60).stdout
        except (OSError, subprocess.TimeoutExpired):
            continue
        # One record an address: its innermost function, then each it is inlined in.
        records = []
        for line in text.splitlines():
            if not line:
                continue
            inlined = line.startswith(" (inlined by) ")
            entry = line[len(" (inlined by) "):] if inlined else line
            name, sep, place = entry.rpartition(" at ")
            entry = "%s (%s)" % (name, os.path.basename(place)) if sep else entry
            if inlined and records:
                records[-1].append(entry)
            else:
                records.append([entry])
        for k, (i, _) in enumerate(items):
            if k < len(records) and not records[k][0].startswith("??"):
                out[i] = " in ".join(records[k])
    return out


class Outside:
    """Every `every` seconds until stop(): the kernel's state, wait channel and, where this user
    may read it, the kernel's stack of the client's window's thread (its first) and of the
    watch's threads, kept for the last `keep` seconds."""

    THREADS = ("StallWatch", "StallControl")

    def __init__(self, pid, every=0.02, keep=600):
        self.pid = pid
        self.every = every
        self.looks = collections.deque(maxlen=int(keep / every))
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._look, daemon=True)
        self._thread.start()

    @staticmethod
    def _read(path):
        try:
            with open(path, errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def _threads(self):
        found = {self.pid: "window"}
        try:
            for tid in os.listdir("/proc/%d/task" % self.pid):
                name = self._read("/proc/%d/task/%s/comm" % (self.pid, tid)).strip()
                if name in self.THREADS:
                    found[int(tid)] = name
        except OSError:
            pass
        return found

    def _look(self):
        threads = {}
        while not self._stop.wait(self.every):
            if len(threads) < 1 + len(self.THREADS):
                threads = self._threads()
            at = time.monotonic()
            for tid, name in threads.items():
                base = "/proc/%d/task/%d/" % (self.pid, tid)
                stat = self._read(base + "stat")
                if not stat:
                    return
                state = stat[stat.rfind(")") + 2:][:1]
                where = ""
                if state != "R":
                    wchan = self._read(base + "wchan").strip()
                    stack = [line.split()[-1].split("+")[0] for line in self._read(base + "stack").splitlines()
                             if line.strip()]
                    where = " ".join(filter(None, [wchan if wchan != "0" else "", " <- ".join(stack[:5])]))
                self.looks.append((at, name, state, where))

    def stop(self):
        self._stop.set()
        self._thread.join()

    def describe(self, since, until):
        """What was seen of each thread between `since` and `until`, most seen first."""
        seen = collections.defaultdict(collections.Counter)
        for at, name, state, where in list(self.looks):
            if since <= at <= until:
                seen[name][(state + " " + where).strip()] += 1
        text = ""
        for name in sorted(seen):
            text += "\n  the %s thread seen from outside: %s" % (name, "; ".join(
                "%s x%d" % (what, n) for what, n in seen[name].most_common(4)))
        return text or "\n  (not seen from outside meanwhile)"


class Memory:
    """The client's resident memory, sampled on a thread of the test until stop(): (seconds since
    start, VmRSS KiB)."""

    def __init__(self, pid, every=0.5):
        self.pid = pid
        self.every = every
        self.samples = []
        self._stop = threading.Event()
        self._start = time.monotonic()
        self._thread = threading.Thread(target=self._sample, daemon=True)
        self._thread.start()

    def _sample(self):
        while not self._stop.is_set():
            try:
                with open("/proc/%d/status" % self.pid) as f:
                    rss = next(int(line.split()[1]) for line in f if line.startswith("VmRSS:"))
            except (OSError, StopIteration):
                return
            self.samples.append((round(time.monotonic() - self._start, 2), rss))
            self._stop.wait(self.every)

    def stop(self):
        self._stop.set()
        self._thread.join()
        return self.samples

    def peak_kib(self):
        return max((rss for _, rss in self.samples), default=0)

    def record(self, path):
        with open(path, "w") as f:
            f.write("seconds,rss_kib\n")
            for t, rss in self.samples:
                f.write("%s,%d\n" % (t, rss))

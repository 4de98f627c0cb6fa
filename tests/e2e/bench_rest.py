"""What the real window costs at rest: on each page, signed in, window focused, light and dark,
the frames drawn in 5 s (the app's own count, logged in debug mode) and the process's CPU over
the same 5 s, beside their goals, with the machine's load average."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import drive  # noqa: E402
from bench_agent_day import TICKS, cpu_ticks  # noqa: E402
from test_fifty_calls import HISTORY  # noqa: E402
from test_rest import frame_counts  # noqa: E402
from test_signin import sign_in  # noqa: E402

CPU_GOAL = 3.0  # % of one core
FRAMES_GOAL = 0


def press(ui, role, name):
    ui.click(ui.wait_for(role, name))


# How each page is reached from the shell; the settings sheet opens over the profile page.
PAGES = [
    ("dialer", lambda ui: press(ui, "push button", "Dialer")),
    ("history", lambda ui: (press(ui, "push button", "Dialer"), press(ui, None, "View all calls"))),
    ("contacts", lambda ui: press(ui, "push button", "Contacts")),
    ("follow-ups", lambda ui: press(ui, "push button", lambda n: n.startswith("Follow-ups"))),
    ("analytics", lambda ui: press(ui, "push button", "Calls")),
    ("profile", lambda ui: press(ui, "push button", "Account")),
    ("settings sheet", lambda ui: press(ui, "push button", "Settings")),
]


class Counts:
    """The frame counts the app logs every 5 s, read from its log."""

    def __init__(self, run):
        self.run = run

    def all(self):
        return frame_counts(self.run)

    def next(self, seen):
        """Waits for the count after the first `seen`; returns it with the moment it came."""
        counts = drive.poll(lambda: (lambda c: c if len(c) > seen else None)(self.all()), 20,
                            "the next frame count", interval=0.02)
        return counts[seen], time.monotonic()


def measure(run, counts):
    """Frames and CPU over one whole 5 s count, two counts after the page was reached (whatever
    it started has played out). Only the log is read meanwhile: the accessibility tree costs
    the app CPU."""
    seen = len(counts.all())
    counts.next(seen)
    counts.next(seen + 1)
    _, t0 = counts.next(seen + 2)
    c0 = cpu_ticks(run.app.pid)
    frames, t1 = counts.next(seen + 3)
    return frames, 100.0 * (cpu_ticks(run.app.pid) - c0) / TICKS / (t1 - t0)


def main():
    rows = []
    load = [os.getloadavg()]
    with drive.Run("bench-rest") as run:
        run.sandbox.admin("records/generate", HISTORY)
        ui = run.start_app({"ORVIX_DEBUG": "1"})
        sign_in(run, ui)
        ui.focus_window()
        counts = Counts(run)
        for dark in (False, True):
            if dark:
                press(ui, "push button", "Switch to dark mode")
            for page, reach in PAGES:
                reach(ui)
                # The pointer rests outside the window, over nothing it would light up.
                ui.xdotool("mousemove", "--sync", 1279, 799)
                frames, cpu = measure(run, counts)
                rows.append((page, "dark" if dark else "light", frames, cpu))
                if page == "settings sheet":
                    ui.key("Escape")
        load.append(os.getloadavg())
    print("bench_rest: real orvix-dialer on Xvfb (%s) against the sandbox, signed in, window "
          "focused, pointer outside it; each page measured over one 5 s count after 10 s there"
          % os.environ.get("QT_QUICK_BACKEND", "the scene graph it picks"))
    print("%-16s %-6s %7s %6s %8s %6s" % ("page", "theme", "frames", "goal", "CPU %", "goal"))
    for page, theme, frames, cpu in rows:
        print("%-16s %-6s %7d %6s %8.1f %6s" % (page, theme, frames, "%d" % FRAMES_GOAL, cpu,
                                                 "<=%.0f" % CPU_GOAL))
    met = sum(1 for _, _, f, c in rows if f <= FRAMES_GOAL and c <= CPU_GOAL)
    print("pages meeting both goals: %d of %d" % (met, len(rows)))
    print("load average (1, 5, 15 min) before: %.2f %.2f %.2f, after: %.2f %.2f %.2f"
          % (load[0] + load[1]))
    return 0


if __name__ == "__main__":
    sys.exit(main())

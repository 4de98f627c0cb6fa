"""Fifty calls in a row in one process, each answered at once, heard, hung up and filed: after
the first few the process holds no more threads, descriptors or window items than it did.

WebSocket media (ORVIX_WEBRTC=0): the path every agent falls back to, and the quickest to set up,
so the run is paced by the client's own flow.
"""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import drive  # noqa: E402
from calls import ANSWER_AT_ONCE, live_items, place_call, process_counts, thread_names  # noqa: E402
from test_signin import sign_in  # noqa: E402

CALLS = int(os.environ.get("ORVIX_E2E_CALLS", "50"))
# The agent comes in mid-day: the history is full, so its lists show as many rows as they can
# from the first call on.
HISTORY = {"calls": 40, "days": 3, "contacts": 20, "seed": 1}
# The hidden history page lists the newest 15 calls and its list keeps the current row built
# wherever it is; each new call pushes that row one down until it is the last. From then on
# every list is as it stays.
WARM = 15
# The agent's account shows no live transcript: the lines go into the call's record, and the
# suggestion after them on screen says they were taken.
SUGGESTION = "Offer the renewal rate"
BRIDGE_SCRIPT = {
    "call_id": "*",
    "timeline": [
        {"at_ms": 50, "event": {"event": "transcript", "speaker": 1, "is_final": True,
                                "transcript": "Hello, is this about my renewal?"}},
        {"at_ms": 100, "event": {"event": "transcript", "transcript": "Yes, it is",
                                 "speaker": 0, "is_final": True}},
        {"at_ms": 150, "event": {"event": "suggestion", "suggestion_id": "s1",
                                 "delta": SUGGESTION, "is_final": True}},
    ],
}
# What the process may hold more at one reading than at another for reasons of its own. Qt's
# pool workers ("Thread (pooled)") come and go with the load (an idle one is let go after 30 s)
# and each pool has a ceiling, so they are left out of the thread count; on a busy machine they
# numbered two more at one reading than at another. Left in are one other thread and two
# descriptors: a worker's event descriptor, and a connection the network manager opened for a
# request and keeps alive a while.
POOLED = "Thread (pooled)"
THREAD_SLACK, FD_SLACK = 1, 2


class FiftyCallsTest(unittest.TestCase):
    def test_fifty_calls_leave_the_process_flat(self):
        with drive.Run("fifty-calls") as run:
            run.sandbox.admin("calls/script", ANSWER_AT_ONCE)
            run.sandbox.admin("bridge/ws/script", BRIDGE_SCRIPT)
            run.sandbox.admin("records/generate", HISTORY)
            ui = run.start_app({"ORVIX_WEBRTC": "0", "ORVIX_DEBUG": "1"})
            sign_in(run, ui)
            seen = {}
            for n in range(1, CALLS + 1):
                # A number of its own each time: the call made shows the typed number was taken.
                place_call(run, ui, "98123%05d" % n, hear=SUGGESTION)
                if n in (5, WARM, CALLS):
                    items, objects = live_items(run, n)
                    names = thread_names(run.app.pid)
                    seen[n] = dict(process_counts(run.app.pid), items=items, objects=objects,
                                   unpooled=sum(names.values()) - names.get(POOLED, 0))
                    print("after call %d: %s %s" % (n, seen[n], names), file=sys.stderr)
            self.assertEqual(len(run.sandbox.operations("MakeDirectCall")), CALLS)
            warm, last = seen[WARM], seen[CALLS]
            # Growth is the fault; a worker or a connection let go is not.
            self.assertLessEqual(last["unpooled"], warm["unpooled"] + THREAD_SLACK, seen)
            self.assertLessEqual(last["fds"], warm["fds"] + FD_SLACK, seen)
            # The window's objects stay as they were. Its items may be fewer: the statistics'
            # outcome rows follow the calls' outcomes, which the new calls change.
            self.assertEqual(last["objects"], warm["objects"], seen)
            self.assertLessEqual(last["items"], warm["items"], seen)


if __name__ == "__main__":
    unittest.main()

#!/usr/bin/env python3
"""The window's thread never waits once its event loop runs.

Every call in the client's own code that can hold up the thread it runs on (a Qt waitFor*, a local
event loop, a sleep, a join or wait on another thread, a wait for a child process) stands in the
table below with the reason it may block where it stands: on a thread of its own, before the event
loop starts or after it has ended, or the one documented wait at start-up (the Store's first
keychain read). A new one fails this check until it moves off the window's thread or is listed
with its reason; a listed one that is gone fails it too, so the table stays true.

Run as `blocking_waits.py <source root>`; `--list` prints every call found.
"""
import os
import re
import sys

SOURCE_DIRS = ("app", "media", "dialer", "call", "availability", "incoming", "records", "update")

KINDS = (
    ("waitFor", re.compile(r"\bwaitFor[A-Z]\w*\s*\(")),
    ("local event loop", re.compile(r"\bexec\s*\(|\bprocessEvents\s*\(")),
    ("sleep", re.compile(r"\b(?:msleep|usleep|sleep_for|sleep_until|nanosleep)\s*\(|\bQThread::sleep\s*\(|(?<![\w.:>])sleep\s*\(")),
    ("join or wait", re.compile(r"(?:\.|->)join\s*\(\s*\)|(?:\.|->)(?:wait|wait_for|wait_until|acquire)\s*\(")),
    ("child process", re.compile(r"\bwaitpid\s*\(|\bQProcess::execute\b|\bsystem\s*\(|\bpopen\s*\(")),
)

# (file, a piece of the line's code, why it may block there). The piece is matched against the
# line with its comments and string contents removed.
ALLOWED = (
    ("app/SecretStore.cpp", "loop.exec(QEventLoop::ExcludeUserInputEvents)",
     "the Store's first keychain read at start-up, at most 5 s, so the session is known before "
     "anything runs (a later answer is still taken)"),
    ("app/Services.cpp", "loop.exec()",
     "at quit, after the event loop ended: the last replies and readiness push, at most 1.5 s"),
    ("app/main.cpp", "SingleInstance::waitForPredecessor(",
     "before the event loop: a restarted client waits for the one it replaces"),
    ("app/SingleInstance.h", "static bool waitForPredecessor(", "that wait, declared"),
    ("app/SingleInstance.cpp", "bool SingleInstance::waitForPredecessor(", "that wait"),
    ("app/SingleInstance.cpp", "QThread::msleep(50)", "that wait's pause"),
    ("app/SingleInstance.cpp", "socket.waitForConnected(kWaitMs)",
     "before the event loop: a later start hands its number over, 300 ms at most"),
    ("app/SingleInstance.cpp", "socket.waitForBytesWritten(",
     "before the event loop: the hand-over's write"),
    ("app/SingleInstance.cpp", "socket.waitForDisconnected(",
     "before the event loop: the hand-over's close"),
    ("app/RestartHandover.cpp", "std::this_thread::sleep_for(",
     "killing a new version that failed to come up: a few rounds of 20 ms, only then"),
    ("app/RestartHandover.cpp", "::waitpid(pid_t(pid), nullptr, 0)",
     "reaping that killed version, which has already ended"),
    ("app/CapSolver.cpp", "m_worker.join()", "a solve told to stop, which ends at its next step"),
    ("app/main.cpp", "QApplication::exec()", "the event loop itself"),
    ("media/AudioPipeline.cpp", "thread->wait()", "the audio thread, stopped as the application goes"),
    ("media/NetworkQuality.cpp", "m_worker.join()",
     "the link probe's worker, which has already queued its figure (or is woken at destruction)"),
    ("media/rtc/Runtime.cpp", "m_worker.join()", "the WebRTC worker at exit"),
    ("media/rtc/Runtime.cpp", "barrier->done.wait_for(",
     "rtc::Cleanup() after the event loop ended, bounded"),
    ("media/rtc/CallbackGate.cpp", "m_idle.wait_for(",
     "closing a connection waits for a library callback already running to leave, bounded"),
    ("media/rtc/PeerConnectionImpl.cpp", "g_offerReleased.wait_for(",
     "on GStreamer's thread: a test's hold on an offer"),
    ("media/rtc/PeerConnectionImplClose.cpp", "std::this_thread::sleep_for(",
     "the teardown on the WebRTC worker"),
    ("update/InstallJob.cpp", "m_thread->wait()",
     "the install's thread, stopped at quit: its child processes are killed at once"),
    ("update/LinuxInstaller.cpp", "process.waitForFinished(",
     "the install's own thread (InstallJob)"),
)


def code_of(text):
    """The source with comments and the contents of string and character literals blanked, line
    numbers kept."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def calls(root):
    """(file, line number, kind, code line) of every blocking call found."""
    found = []
    for top in SOURCE_DIRS:
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(folder, name)
                rel = os.path.relpath(path, root)
                with open(path, encoding="utf-8", errors="replace") as f:
                    lines = code_of(f.read()).split("\n")
                for number, line in enumerate(lines, 1):
                    if line.lstrip().startswith("#"):
                        continue
                    for kind, pattern in KINDS:
                        if pattern.search(line):
                            found.append((rel, number, kind, line.strip()))
                            break
    return found


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    root = args[0] if args else os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    found = calls(root)
    if "--list" in sys.argv:
        for rel, number, kind, line in found:
            print("%s:%d: %s: %s" % (rel, number, kind, line))
        return 0
    failures = []
    used = set()
    for rel, number, kind, line in found:
        matches = [i for i, (f, piece, _) in enumerate(ALLOWED) if f == rel and piece in line]
        if matches:
            used.update(matches)
        else:
            failures.append("%s:%d: %s: %s\n    blocks the thread it runs on: move it off the window's "
                            "thread, or list it in tests/checks/blocking_waits.py with why it may block "
                            "there" % (rel, number, kind, line))
    for i, (f, piece, _) in enumerate(ALLOWED):
        if i not in used:
            failures.append("%s: the listed wait \"%s\" is no longer there: take it off the list" % (f, piece))
    for failure in failures:
        print(failure)
    print("%d blocking calls, %d listed" % (len(found), len(found) - len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

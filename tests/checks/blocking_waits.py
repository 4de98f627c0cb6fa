#!/usr/bin/env python3
"""The window's thread never waits once its event loop runs.

Every call in the client's own code that can hold up the thread it runs on stands in the table
below, by file, enclosing function and how many such lines that function holds, with the reason it
may block where it stands: on a thread of its own, before the event loop starts or after it has
ended, or bounded to a moment. What counts as such a call: a Qt waitFor*, a local event loop (a
modal dialog's own included), a sleep, a join or wait on another thread, a wait for a child
process, a blocking cross-thread call, a future, a name lookup, a read or poll of a descriptor, a file lock, a synchronous D-Bus call, a
GLib or GStreamer wait, a synchronous network request, a busy wait (a loop that spins until another
thread or the clock lets it go), whether called directly, through a pointer or with a namespace.
A mutex held for a copy is not one. The client's own code is every folder the top-level
CMakeLists.txt adds for the client, the kit's C++ under qml/ included.

A function listed because it runs only off the window's thread (`blocks_callers`) blocks whoever
calls it, so each call of it counts in turn, until the chain reaches the thread made for it: the
installer's waits are allowed in its own functions, and a call of `install()` from anywhere but
the install's own thread fails here.

A new call fails this check until it moves off the window's thread or is listed; another one in a
listed function changes its count and fails too; a listed one that is gone fails, so the table stays
true. Run as `blocking_waits.py <source root>`; `--list` prints every call found with its function.
"""
import collections
import os
import re
import sys

def source_dirs(root):
    """The folders of the client's own code: those the top-level CMakeLists.txt adds for the
    client itself (the kit's C++ under qml/ included), not for tests, benchmarks or fuzzing."""
    with open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8") as f:
        text = f.read()
    dirs = []
    depth = 0
    for line in text.split("\n"):
        line = line.split("#", 1)[0].strip()
        if re.match(r"if\s*\(", line, re.I):
            depth += 1
        elif re.match(r"endif\s*\(", line, re.I):
            depth -= 1
        m = re.match(r"add_subdirectory\s*\(\s*([\w/.-]+)", line, re.I)
        if m and depth == 0:
            dirs.append(m.group(1))
    return tuple(dirs)


KINDS = (
    ("waitFor", r"\bwaitFor[A-Z]\w*\s*\("),
    ("local event loop", r"\bexec\s*\(|\bprocessEvents\s*\("
                         r"|\bQ(?:File|Message|Input|Color|Font)(?:Dialog|Box)::(?:get\w*|information|warning"
                         r"|critical|question|about\w*)\s*\("),
    ("sleep", r"\b(?:msleep|usleep|sleep_for|sleep_until|nanosleep|clock_nanosleep)\s*\(|\bQThread::sleep\s*\("
              r"|(?<![\w.:>])sleep\s*\("),
    ("join or wait", r"(?:\.|->)join\s*\(\s*\)|(?:\.|->)(?:wait|wait_for|wait_until|acquire|tryAcquire)\s*\("),
    ("child process", r"\bwaitpid\s*\(|\bwaitid\s*\(|(?<![\w.:>])(?:::)?wait\s*\(|\bQProcess::execute\b"
                      r"|(?<![\w.:>])(?:(?:std)?::)?system\s*\(|\bpopen\s*\("),
    ("blocking cross-thread call", r"\bBlockingQueuedConnection\b"),
    ("future", r"\bQFuture\b|\bQtConcurrent::|\bstd::(?:future|shared_future|async|packaged_task)\b"),
    ("name lookup", r"\bQHostInfo::fromName\s*\(|\bgetaddrinfo\s*\(|\bgethost\w*\s*\(|\bres_n?query\s*\("),
    ("descriptor read or poll",
     r"(?<![\w.:>])(?:::)?(?:poll|ppoll|pselect|epoll_wait|epoll_pwait)\s*\("
     r"|(?<![\w:])::(?:read|readv|pread|recv|recvfrom|recvmsg|accept|accept4|poll|select|connect)\s*\("),
    ("file lock", r"\bQLockFile\b|(?<![\w.:>])(?:::)?(?:flock|lockf)\s*\(|\bF_SETLKW\b"),
    ("synchronous D-Bus call", r"\bQDBusInterface\b|\bQDBusReply\b|\bQDBus::Block\w*|(?:\.|->)call(?:WithArgumentList)?\s*\("),
    ("GLib or GStreamer wait", r"\bg_main_loop_run\s*\(|\bg_cond_wait\w*\s*\(|\bg_thread_join\s*\("
                               r"|\bgst_element_get_state\s*\(|\bgst_bus_(?:timed_pop\w*|poll)\s*\("),
    ("synchronous request", r"\bSynchronousRequestAttribute\b"),
)

# A loop that spins until another thread or the clock lets it go: its body does nothing (empty,
# `continue`, a yield, or a look at a flag that leaves the loop), or only the clock ends it (each
# part of its condition reads a clock, and its body never leaves early). A loop that sleeps or
# waits is counted as that wait.
BUSY_WAIT = "busy wait"
LOOP = re.compile(r"\b(?:while|for)\s*\(|\bdo\b")
IDLE_BODY = re.compile(r"(?:\s|;|\bcontinue\s*;|(?:std::this_thread::yield|QThread::yieldCurrentThread|sched_yield"
                       r"|_mm_pause|__builtin_ia32_pause)\s*\(\s*\)\s*;"
                       r"|\bif\s*\([^;{}()]*(?:\.load\w*\(\s*[\w:]*\s*\)[^;{}()]*)*\)\s*(?:break|return)\s*;)*")
LEAVES = re.compile(r"\b(?:break|return|goto|throw|co_return)\b")
CLOCK = re.compile(r"\b(?:elapsed|nsecsElapsed|hasExpired|remainingTime\w*|currentMSecsSinceEpoch"
                   r"|currentSecsSinceEpoch|currentDateTime\w*|currentTime|msecsTo|secsTo|clock_gettime"
                   r"|gettimeofday)\s*\(|_clock::now\s*\(")


class Wait(collections.namedtuple("Wait", "file function piece count why blocks_callers callers_in")):
    """`count` lines of `function` in `file` hold `piece` (matched against the code with comments
    and string contents removed), and may block for `why`. With `blocks_callers`, every call of
    `function` is checked as a blocking call too: anywhere, or in the files whose path starts with
    `callers_in` (for a private member, whose name others may use for something else)."""


def wait(file, function, piece, count, why, blocks_callers=False, callers_in=""):
    return Wait(file, function, piece, count, why, blocks_callers, callers_in)


INSTALL_THREAD = "the install's own thread (InstallJob)"
RTC_WORKER = "the teardown on the WebRTC worker: a few pauses of milliseconds"

ALLOWED = (
    # Before the event loop, or after it.
    wait("app/main.cpp", "run", "SingleInstance::waitForPredecessor(", 1,
         "before the event loop: a restarted client waits for the one it replaces"),
    wait("app/main.cpp", "run", "QApplication::exec()", 1, "the event loop itself"),
    wait("app/SingleInstance.cpp", "SingleInstance::waitForPredecessor", "QThread::msleep(50)", 1,
         "that wait's pause, before the event loop"),
    wait("app/SingleInstance.cpp", "SingleInstance::handOff", "socket.waitFor", 3,
         "before the event loop: a later start hands its number over (connect, write, close), "
         "300 ms at most each"),
    wait("app/SecretStore.cpp", "SecretStore::read", "loop.exec(", 1,
         "the Store's first keychain read, as the services are built before the event loop (at "
         "most 5 s, so the session is known before anything runs; a later answer is still taken); "
         "every later read passes no wait"),
    wait("app/Services.cpp", "Services::shutDown", "loop.exec()", 1,
         "at quit, after the event loop ended: the last replies and readiness push, at most 1.5 s"),
    wait("media/AudioPipeline.cpp", "stopAudioThread", "thread->wait()", 1,
         "the audio thread, stopped as the application object goes"),
    wait("media/AudioPipeline.cpp", "AudioPipeline::~AudioPipeline", "Qt::BlockingQueuedConnection", 2,
         "at quit, as the services are destroyed after the event loop: the devices are closed and "
         "the worker deleted on the audio thread, which runs nothing longer than a device call"),
    wait("media/rtc/Runtime.cpp", "rtc::impl::Runtime::~Runtime", "m_worker.join()", 1,
         "the WebRTC worker at exit"),
    wait("media/rtc/Runtime.cpp", "rtc::impl::Runtime::drainFor", "barrier->done.wait_for(", 1,
         "the worker's queue drained at exit, bounded", blocks_callers=True, callers_in="media/rtc/"),
    wait("media/rtc/Runtime.cpp", "rtc::impl::Runtime::~Runtime", "drainFor(", 1, "at exit"),
    wait("media/rtc/Global.cpp", "rtc::Cleanup", "drainFor(", 1,
         "rtc::Cleanup() after the event loop ended, bounded"),
    # A moment on the window's thread.
    wait("app/FileIo.cpp", "FileIo::FileIo", "QFileDialog::getOpenFileName(", 1,
         "the agent's file dialog, modal: its own loop goes on drawing and answering the window, and "
         "the file chosen for an import is read on the pool"),
    wait("app/FileIo.cpp", "m_save", "QFileDialog::getSaveFileName(", 1,
         "the agent's save dialog, modal: its own loop goes on drawing and answering the window"),
    wait("app/RestartHandover.cpp", "killSession", "std::this_thread::sleep_for(", 1,
         "killing a new version that failed to come up: nine pauses of 20 ms at most, only then"),
    wait("app/RestartHandover.cpp", "killAndReap", "::waitpid(", 1,
         "reaping that killed version, which has already ended"),
    wait("app/RestartHandover.cpp", "RestartHandover::onReadable", "::read(", 1,
         "the handover's pipe, made non-blocking, read when its notifier says it is readable"),
    wait("app/RestartHandover.cpp", "RestartHandover::reportUpAfter", "::read(", 1,
         "the handover's pipe, made non-blocking first"),
    wait("app/QuitSignals.cpp", "QuitSignals::onReadable", "::read(", 1, "the signal pipe, non-blocking"),
    wait("app/SingleInstance.cpp", "SingleInstance::holdsTheLock", "::flock(", 1,
         "LOCK_NB: taken at once or refused, never waited for"),
    wait("app/CapSolver.cpp", "CapSolver::joinWorker", "m_worker.join()", 1,
         "a solve told to stop, or already finished, which ends at its next step"),
    wait("media/NetworkQuality.cpp", "NetworkQuality::~NetworkQuality", "m_worker.join()", 1,
         "the link probe's worker, woken through its descriptor first"),
    wait("media/NetworkQuality.cpp", "NetworkQuality::connectAndTime", "m_worker.join()", 1,
         "the previous probe's worker, which has already queued its figure"),
    wait("media/rtc/CallbackGate.cpp", "rtc::impl::CallbackGate::closeAndWait", "m_idle.wait_for(", 1,
         "closing a connection waits for a library callback already running to leave, bounded"),
    wait("media/rtc/PeerConnectionImplClose.cpp", "rtc::impl::stopStragglers", "gst_element_get_state(", 1,
         "a zero timeout: it only reads the state"),
    # On a thread of its own.
    wait("media/NetworkQuality.cpp", "timeConnect", "::connect(", 1,
         "the link probe's worker: a non-blocking connect", blocks_callers=True,
         callers_in="media/NetworkQuality.cpp"),
    wait("media/NetworkQuality.cpp", "timeConnect", "::poll(", 1,
         "the link probe's worker, woken at destruction"),
    wait("media/NetworkQuality.cpp", "NetworkQuality::connectAndTime", "timeConnect(", 1,
         "the link probe's worker thread, made there"),
    wait("media/rtc/Runtime.cpp", "rtc::impl::Runtime::Runtime", "g_main_loop_run(", 1,
         "the WebRTC worker's own loop, on the thread made there"),
    wait("media/rtc/PeerConnectionImpl.cpp", "rtc::impl::waitWhileOffersHeld", "g_offerReleased.wait_for(", 1,
         "on GStreamer's thread: a test's hold on an offer", blocks_callers=True,
         callers_in="media/rtc/PeerConnectionImpl.cpp"),
    wait("media/rtc/PeerConnectionImpl.cpp", "rtc::impl::PeerConnectionImpl::onOfferCreated",
         "waitWhileOffersHeld(", 1, "GStreamer's callback, on its own thread"),
    wait("media/rtc/PeerConnectionImplClose.cpp", "rtc::impl::PeerConnectionImpl::sendCloseNotify",
         "std::this_thread::sleep_for(", 2, RTC_WORKER, blocks_callers=True, callers_in="media/rtc/PeerConnectionImpl"),
    wait("media/rtc/PeerConnectionImplClose.cpp", "rtc::impl::PeerConnectionImpl::handOverAndClose",
         "std::this_thread::sleep_for(", 1, RTC_WORKER, blocks_callers=True, callers_in="media/rtc/PeerConnectionImpl"),
    wait("media/rtc/PeerConnectionImplClose.cpp", "rtc::impl::PeerConnectionImpl::teardown",
         "std::this_thread::sleep_for(", 1, RTC_WORKER, blocks_callers=True, callers_in="media/rtc/PeerConnectionImpl"),
    wait("media/rtc/PeerConnectionImplClose.cpp", "rtc::impl::PeerConnectionImpl::teardown",
         "handOverAndClose(", 1, RTC_WORKER),
    wait("media/rtc/PeerConnectionImplClose.cpp", "rtc::impl::PeerConnectionImpl::teardown",
         "sendCloseNotify(", 1, RTC_WORKER),
    wait("media/rtc/PeerConnectionImplClose.cpp", "rtc::impl::PeerConnectionImpl::close",
         "Runtime::instance().post(", 1, "posted to the WebRTC worker, never run here"),
    wait("media/rtc/PeerConnectionImpl.cpp", "rtc::impl::PeerConnectionImpl::~PeerConnectionImpl",
         "teardown(", 1, "only after start() threw half-way: a few pauses of milliseconds"),
    wait("update/LinuxInstaller.cpp", "LinuxInstaller::finishes", "process.waitForFinished(", 2,
         INSTALL_THREAD, blocks_callers=True, callers_in="update/LinuxInstaller.cpp"),
    wait("update/LinuxInstaller.cpp", "LinuxInstaller::unpack", "finishes(", 1, INSTALL_THREAD,
         blocks_callers=True, callers_in="update/LinuxInstaller.cpp"),
    wait("update/LinuxInstaller.cpp", "LinuxInstaller::probeVersion", "finishes(", 1, INSTALL_THREAD,
         blocks_callers=True, callers_in="update/LinuxInstaller.cpp"),
    wait("update/LinuxInstaller.cpp", "LinuxInstaller::probeStart", "finishes(", 1, INSTALL_THREAD,
         blocks_callers=True, callers_in="update/LinuxInstaller.cpp"),
    wait("update/LinuxInstaller.cpp", "LinuxInstaller::install", "unpack(", 1, INSTALL_THREAD),
    wait("update/LinuxInstaller.cpp", "LinuxInstaller::install", "probeVersion(", 1, INSTALL_THREAD),
    # install() blocks whoever calls it, wherever; it also refuses to run inside the window's event
    # loop.
    wait("update/LinuxInstaller.cpp", "LinuxInstaller::install", "probeStart(", 1, INSTALL_THREAD,
         blocks_callers=True),
    wait("update/InstallJob.cpp", "InstallJob::start", "m_installer->install(", 1,
         "the thread made for the install right there"),
    wait("update/InstallJob.cpp", "InstallJob::~InstallJob", "m_thread->wait()", 1,
         "the install's thread, stopped at quit: its child processes are killed at once"),
    wait("update/VerifiedDownload.cpp", "VerifiedDownload::~VerifiedDownload", "m_thread->wait()", 1,
         "the download's thread, as the updater goes at quit: its transfer is aborted as it ends"),
    # The watch over the window's thread, a debugging switch.
    wait("app/ThreadKernelState.cpp", "ThreadKernelState::readProc", "::read(", 1,
         "a file of /proc, which the kernel answers at once, read on the watch's own threads and "
         "at each heartbeat's answer"),
    wait("app/StackCapture.cpp", "StackCapture::take", "clock_nanosleep(", 1,
         "the watch's own thread, a millisecond at a time while a thread's frames are taken"),
    wait("app/StallWatch.cpp", "sleepUntil", "clock_nanosleep(", 1,
         "the watch's own threads, each sleeping out its period"),
    wait("app/StallWatch.cpp", "StallWatch::~StallWatch", ".join()", 2,
         "the watch's two threads, each awake within its period (tens of ms), when the watch ends "
         "after the event loop or at a test's end"),
    wait("call/KeptFile.cpp", "KeptFile::read", "::read(", 1,
         "a regular file only, opened without waiting for a writer, of at most a few megabytes: at "
         "the start before the event loop, later on a thread of its own (KeptFile::readLater)"),
)


# A run of code without a comment, a literal, a directive or a line's first character.
ORDINARY = re.compile(r"[^/\"'\n]*\n?|[^/\"'\n]+")


def code_of(text):
    """The source with comments, preprocessor lines and the contents of string and character
    literals blanked, line numbers kept."""
    out = []
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c in " \t":
            out.append(c)
            i += 1
            continue
        if line_start and c == "#":
            # A directive, with its continuation lines.
            j = i
            while True:
                k = text.find("\n", j)
                if k < 0:
                    k = n
                    break
                if text[k - 1] != "\\":
                    break
                out.append("\n")
                j = k + 1
            i = k
            line_start = False
            continue
        line_start = False
        plain = ORDINARY.match(text, i)
        if plain.end() > i:
            out.append(plain.group(0))
            line_start = plain.group(0).endswith("\n")
            i = plain.end()
            continue
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c == '"' and i > 0 and text[i - 1] == "R" and (i < 2 or not (text[i - 2].isalnum() or text[i - 2] == "_")
                                                              or text[i - 2] in "uUL8"):
            open_paren = text.find("(", i)
            delimiter = text[i + 1:open_paren]
            j = text.find(")" + delimiter + '"', open_paren)
            j = n if j < 0 else j + len(delimiter) + 2
            out.append('""' + "\n" * text.count("\n", i, j))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            if c == "\n":
                line_start = True
            out.append(c)
            i += 1
    return "".join(out)


NOT_NAMES = {"if", "for", "while", "switch", "return", "decltype", "alignas", "noexcept", "sizeof",
             "static_assert", "__attribute__", "throw", "requires", "operator"}
ACCESS = re.compile(r"\b(?:public|protected|private|signals|slots|Q_SIGNALS|Q_SLOTS)\s*(?:slots\s*)?:(?!:)")


def function_name(header):
    """The name a function definition's header gives it: the qualified identifier before its
    parameter list (a lambda kept in a variable goes by the variable's name)."""
    header = ACCESS.split(header)[-1]
    lam = re.search(r"([A-Za-z_]\w*)\s*=\s*\[[^\]]*\]", header)
    if lam:
        return lam.group(1)
    for m in re.finditer(r"((?:~?[A-Za-z_]\w*\s*(?:<[^()]*?>)?\s*::\s*)*~?[A-Za-z_]\w*|operator\s*\S+?)\s*\(", header):
        name = re.sub(r"\s+", "", m.group(1))
        bare = name.split("::")[-1].lstrip("~")
        if bare in NOT_NAMES or re.fullmatch(r"[A-Z][A-Z0-9_]+", bare):
            continue
        return re.sub(r"<[^()]*?>", "", name)
    return None


def functions_by_line(code):
    """For each line (1-based), the function whose body holds it: None outside any body."""
    owner = [None] * (code.count("\n") + 2)
    # Each scope: (kind, name); kinds "ns", "class", "func", "block" (inside a function), "data".
    stack = []
    current = None  # the function whose body the scan is in
    header_start = 0
    last_closed = None  # (depth, kind, name) of the scope closed last, while a constructor's
    # initialiser list may still go on after it
    line = 1
    for token in re.finditer(r"[{};\n]", code):
        c, i = token.group(0), token.start()
        if c == "\n":
            line += 1
            if current is not None:
                owner[line] = current
        elif c == "{":
            if current is not None:
                stack.append(("block", current))
            else:
                stack.append(open_scope(code[header_start:i], stack, last_closed))
                if stack[-1][0] == "func":
                    current = stack[-1][1]
                    owner[line] = current
            header_start = i + 1
            last_closed = None
        elif c == "}":
            closed = stack.pop() if stack else ("data", "")
            current = next((s[1] for s in reversed(stack) if s[0] == "func"), None)
            header_start = i + 1
            last_closed = (len(stack), closed[0], closed[1])
        elif current is None:
            header_start = i + 1
            last_closed = None
    return owner


def open_scope(header, stack, last_closed):
    """The scope a brace opens outside any function, from the text since the last brace or
    semicolon."""
    flat = " ".join(header.split())
    if re.search(r"\bnamespace\b", flat) or re.match(r"extern\s*\"\"", flat):
        m = re.search(r"\bnamespace\s+([\w:]+)", flat)
        return ("ns", m.group(1) if m else "")
    if (flat == "" or flat.startswith(",")) and last_closed and last_closed[0] == len(stack) \
            and last_closed[1] == "func":
        return ("func", last_closed[2])
    if re.search(r"\b(?:class|struct|union)\b", flat) and "(" not in flat:
        m = re.search(r"\b(?:class|struct|union)\s+(?:\w+\s+)*?([A-Za-z_]\w*)\s*(?:final\b|:|$)", flat)
        return ("class", m.group(1) if m else "")
    if re.search(r"\benum\b", flat):
        return ("data", "")
    if "(" in flat or re.search(r"\]\s*$", flat):
        name = function_name(flat) or "?"
        scope = [s[1] for s in stack if s[0] in ("ns", "class") and s[1]]
        if scope and not name.startswith(scope[0] + "::"):
            name = "::".join(scope + [name])
        return ("func", name)
    return ("data", "")


CALL_KEYWORDS = {"return", "else", "do", "throw", "case", "co_await", "co_return", "new", "delete", "not", "and", "or"}


def declares(text, match):
    """Whether `match` names a function being declared or defined (a type before its name), not
    a call of it."""
    if not match.group(0).endswith("(") or not (match.group(0)[0].isalnum() or match.group(0)[0] in "_~"):
        return False
    before = text[:match.start()].rstrip()
    # Called through a pointer: a member access, not a return type.
    if before.endswith("->"):
        return False
    # A qualified name: what stands before its qualifiers.
    before = re.sub(r"(?:~?\w+\s*(?:<[^<>]*>)?\s*::\s*)+$", "", before).rstrip()
    if not before or not re.search(r"[\w>*&]$", before):
        return False
    word = re.search(r"(\w+)$", before)
    return not (word and word.group(1) in CALL_KEYWORDS)


def sources(root):
    """The relative path of every C++ file of the client's own code."""
    for top in source_dirs(root):
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(files):
                if name.endswith((".cpp", ".h")):
                    yield os.path.relpath(os.path.join(folder, name), root)


def in_sources(root, rel):
    """Whether `rel` (a file that may not exist yet) lies where the client's own code is."""
    return rel.endswith((".cpp", ".h")) and any(rel.startswith(top + "/") for top in source_dirs(root))


def calls(root, extra_kinds=(), edited=None):
    """(file, line number, function, kind, code line) of every blocking call found. `edited` maps
    a relative path to the text to read in its place (a file of its own when new)."""
    edited = edited or {}
    kinds = [(k, re.compile(p), "") for k, p in KINDS] + list(extra_kinds)
    # Each kind names one of these words: lines without any are passed over quickly.
    anything = re.compile("|".join(["wait", "exec", "processEvents", "sleep", "join", "cquire", "system",
                                    "popen", "Blocking", "QFuture", "QtConcurrent", "future", "async",
                                    "packaged_task", "fromName", "getaddrinfo", "gethost", "res_", "read",
                                    "recv", "accept", "poll", "select", "connect", "QLockFile", "flock",
                                    "lockf", "F_SETLKW", "QDBus", "call", "g_main_loop_run", "g_cond_wait",
                                    "g_thread_join", "gst_", "Synchronous", "Dialog::", "MessageBox::"]
                                   + [re.escape(k.split(" ")[-1].split("::")[-1]) for k, _, _ in extra_kinds]))
    found = []
    for rel in sorted(set(sources(root)) | {rel for rel in edited if in_sources(root, rel)}):
        if rel in edited:
            text = edited[rel]
        else:
            with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
                text = f.read()
        key = (rel, text, tuple((k, p.pattern, w) for k, p, w in kinds))
        if key not in _SEEN:
            _SEEN[key] = list(calls_in(rel, text, kinds, anything))
        found.extend(_SEEN[key])
    return found


# What each file held, by its text and the kinds looked for: a run that edits one file reads the
# others once.
_SEEN = {}


def calls_in(rel, text, kinds, anything):
    code = code_of(text)
    owners = functions_by_line(code)
    lines = code.split("\n")
    found = {}
    for number, line in enumerate(lines, 1):
        if not anything.search(line):
            continue
        for kind, pattern, where in kinds:
            if rel.startswith(where) and any(not declares(line, m) for m in pattern.finditer(line)):
                found[number] = kind
                break
    for number in busy_waits(code, found):
        found.setdefault(number, BUSY_WAIT)
    for number in sorted(found):
        function = owners[number] if number < len(owners) else None
        yield rel, number, function, found[number], lines[number - 1].strip()


def closing(code, at):
    """The index of the bracket that closes the one at `at`, or None."""
    pairs = {"(": ")", "{": "}", "[": "]"}
    stack = []
    for i in range(at, len(code)):
        c = code[i]
        if c in pairs:
            stack.append(pairs[c])
        elif c in ")}]":
            if not stack or stack.pop() != c:
                return None
            if not stack:
                return i
    return None


def statement_at(code, at):
    """(start, end) of the statement starting at or after `at`: a block, or the text up to its
    semicolon outside brackets; None when the code ends first."""
    while at < len(code) and code[at].isspace():
        at += 1
    if at >= len(code):
        return None
    if code[at] == "{":
        end = closing(code, at)
        return None if end is None else (at, end + 1)
    i = at
    while i < len(code):
        if code[i] in "({[":
            end = closing(code, i)
            if end is None:
                return None
            i = end + 1
            continue
        if code[i] == ";":
            return at, i + 1
        if code[i] == "}":
            return None
        i += 1
    return None


def top_level_split(text, separator):
    """`text` split at each `separator` outside brackets."""
    parts, depth, start = [], 0, 0
    for i, c in enumerate(text):
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif c == separator and depth == 0:
            parts.append(text[start:i])
            start = i + 1
    parts.append(text[start:])
    return parts


def ends_a_do(code, at):
    """Whether the `while` at `at` closes a do-while (its body then is the do's)."""
    before = code[:at].rstrip()
    if before.endswith("}"):
        depth = 0
        for i in range(len(before) - 1, -1, -1):
            depth += {"}": 1, "{": -1}.get(before[i], 0)
            if depth == 0:
                return re.search(r"\bdo\s*$", before[:i]) is not None
        return False
    if before.endswith(";"):
        start = max(before.rfind(c, 0, len(before) - 1) for c in ";{}") + 1
        return re.match(r"\s*do\b", before[start:]) is not None
    return False


def busy_waits(code, found):
    """The first line of each loop in `code` that spins (BUSY_WAIT); a loop with a line in `found`
    (another kind of wait) is counted as that one."""
    line_of = lambda i: code.count("\n", 0, i) + 1  # noqa: E731
    for m in LOOP.finditer(code):
        if m.group(0) == "do":
            body = statement_at(code, m.end())
            if body is None:
                continue
            tail = re.match(r"\s*while\s*\(", code[body[1]:])
            if not tail:
                continue
            open_at = body[1] + tail.end() - 1
            close_at = closing(code, open_at)
            if close_at is None:
                continue
            condition = code[open_at + 1:close_at]
            span = (m.start(), close_at)
        else:
            if m.group(0).startswith("while") and ends_a_do(code, m.start()):
                continue
            open_at = m.end() - 1
            close_at = closing(code, open_at)
            if close_at is None:
                continue
            condition = code[open_at + 1:close_at]
            if m.group(0).startswith("for"):
                # What is read each time round: a range-for reads its range once, and a for's
                # first part runs once.
                parts = top_level_split(condition, ";")
                condition = "" if len(parts) < 3 else ";".join(parts[1:])
            body = statement_at(code, close_at + 1)
            if body is None:
                continue
            span = (m.start(), body[1])
        text = code[body[0]:body[1]]
        if text.startswith("{"):
            text = text[1:-1]
        first, last = line_of(span[0]), line_of(span[1])
        if any(first <= n <= last for n in found):
            continue
        timed = condition.strip() != "" and all(CLOCK.search(part) for part in top_level_split_at_and(condition))
        if IDLE_BODY.fullmatch(text) or (timed and not LEAVES.search(text)):
            yield first


def top_level_split_at_and(condition):
    """The parts of a condition joined by "&&" outside brackets: the loop goes on only while
    every one of them holds."""
    parts, depth, start, i = [], 0, 0, 0
    while i < len(condition):
        c = condition[i]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif condition.startswith("&&", i) and depth == 0:
            parts.append(condition[start:i])
            start = i + 2
            i += 1
        i += 1
    parts.append(condition[start:])
    return parts


def callers_kinds(allowed):
    """A kind for each function that blocks its callers: a call of it by its bare name, and the
    files it is looked for in."""
    kinds = {}
    for w in allowed:
        if w.blocks_callers:
            bare = re.escape(w.function.split("::")[-1])
            pattern = re.compile(r"(?:(?<![\w.:>~])|(?:\.|->))" + bare + r"\s*\(")
            kinds[w.function] = ("calls " + w.function, pattern, w.callers_in)
    return list(kinds.values())


def check(root, allowed=ALLOWED, edited=None):
    """The failures, one message each, and the number of calls found."""
    found = calls(root, callers_kinds(allowed), edited)
    failures = []
    counts = collections.Counter()
    lines_of = collections.defaultdict(list)
    for rel, number, function, kind, line in found:
        # A blocking function's own header line is no call of it.
        matches = [i for i, w in enumerate(allowed)
                   if w.file == rel and w.function == function and w.piece in line]
        if matches:
            counts[matches[0]] += 1
            lines_of[matches[0]].append(number)
        else:
            failures.append("%s:%d: %s in %s: %s\n    blocks the thread it runs on: move it off the "
                            "window's thread, or list it in tests/checks/blocking_waits.py with why it "
                            "may block there" % (rel, number, kind, function or "no function", line))
    for i, w in enumerate(allowed):
        if counts[i] == 0:
            failures.append("%s: the listed wait \"%s\" in %s is no longer there: take it off the list"
                            % (w.file, w.piece, w.function))
        elif counts[i] != w.count:
            failures.append("%s: %d lines with \"%s\" in %s (lines %s), %d listed: a new one blocks the "
                            "thread it runs on; list it with why, or move it"
                            % (w.file, counts[i], w.piece, w.function,
                               ", ".join(map(str, lines_of[i])), w.count))
    return failures, len(found)


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    root = args[0] if args else os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    if "--list" in sys.argv:
        for rel, number, function, kind, line in calls(root, callers_kinds(ALLOWED)):
            print("%s:%d: %s in %s: %s" % (rel, number, kind, function, line))
        return 0
    failures, total = check(root)
    for failure in failures:
        print(failure)
    print("%d blocking calls, %d failures" % (total, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

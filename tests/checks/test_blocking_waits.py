#!/usr/bin/env python3
"""The blocking-wait check catches what it is for: each kind of wait planted on the window's
thread (through a pointer and with a namespace too, and busy waits), one more wait in a function
whose waits are listed, the install called from the updater directly, a new file, a wait in the
kit's C++ under qml/, and a listed wait taken away; what only looks like a wait passes. Every C++
file of the client is read, and the client's own tree passes.

Run as `test_blocking_waits.py <source root>`.
"""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import blocking_waits  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# The updater's slot for the agent becoming free runs on the window's thread, in its event loop.
GUI_FILE = "update/LinuxUpdater.cpp"
GUI_ANCHOR = "void LinuxUpdater::setBusy(bool busy)"

# (name, file, the line after which the planted text goes (its first holder), planted text, what
# the failure says)
PLANTED = (
    ("the install run by the updater itself", GUI_FILE, "m_installer->setFreeSpace(m_options.freeSpace);",
     "const QString error = m_installer->install(m_download->fd(), version);",
     "calls LinuxInstaller::install in LinuxUpdater::installWhenIdle"),
    ("a third wait in the installer's wait", "update/LinuxInstaller.cpp", "process.waitForFinished(-1);",
     "process.waitForFinished(100);", "3 lines with \"process.waitForFinished(\" in LinuxInstaller::finishes"),
    ("the installer's wait in another of its functions", "update/LinuxInstaller.cpp",
     "probe.start(binary, { QStringLiteral(\"--version\") });", "probe.waitForFinished(-1);",
     "waitFor in LinuxInstaller::probeVersion"),
    ("a fifth pause in the WebRTC teardown", "media/rtc/PeerConnectionImplClose.cpp",
     "std::this_thread::sleep_for(std::chrono::milliseconds(5));",
     "std::this_thread::sleep_for(std::chrono::milliseconds(5));",
     "2 lines with \"std::this_thread::sleep_for(\" in rtc::impl::PeerConnectionImpl::teardown"),
    ("the WebRTC teardown run by close() itself", "media/rtc/PeerConnectionImplClose.cpp",
     "m_reported = State::Closed;", "teardown();",
     "calls rtc::impl::PeerConnectionImpl::teardown in rtc::impl::PeerConnectionImpl::close"),
    ("a waitFor", GUI_FILE, GUI_ANCHOR + "\n{", "socket.waitForReadyRead(1000);", "waitFor in LinuxUpdater::setBusy"),
    ("a local event loop", GUI_FILE, GUI_ANCHOR + "\n{", "QEventLoop().exec();", "local event loop in LinuxUpdater::setBusy"),
    ("a modal dialog's own loop", GUI_FILE, GUI_ANCHOR + "\n{",
     "QMessageBox::warning(nullptr, title, text);", "local event loop in LinuxUpdater::setBusy"),
    ("a sleep", GUI_FILE, GUI_ANCHOR + "\n{", "std::this_thread::sleep_for(std::chrono::seconds(1));",
     "sleep in LinuxUpdater::setBusy"),
    ("a wait on a thread", GUI_FILE, GUI_ANCHOR + "\n{", "m_thread.wait();", "join or wait in LinuxUpdater::setBusy"),
    ("a wait for a child", GUI_FILE, GUI_ANCHOR + "\n{", "::waitpid(pid, nullptr, 0);", "child process in LinuxUpdater::setBusy"),
    ("a blocking cross-thread call", GUI_FILE, GUI_ANCHOR + "\n{",
     "QMetaObject::invokeMethod(m_job, [] {}, Qt::BlockingQueuedConnection);", "blocking cross-thread call in LinuxUpdater::setBusy"),
    ("a future's result", GUI_FILE, GUI_ANCHOR + "\n{",
     "const int n = QtConcurrent::run([] { return 1; }).result();", "future in LinuxUpdater::setBusy"),
    ("a name lookup", GUI_FILE, GUI_ANCHOR + "\n{", "const QHostInfo info = QHostInfo::fromName(host);",
     "name lookup in LinuxUpdater::setBusy"),
    ("a poll", GUI_FILE, GUI_ANCHOR + "\n{", "::poll(fds, 1, -1);", "descriptor read or poll in LinuxUpdater::setBusy"),
    ("a read of a descriptor", GUI_FILE, GUI_ANCHOR + "\n{", "::read(fd, buffer, sizeof buffer);",
     "descriptor read or poll in LinuxUpdater::setBusy"),
    ("a file lock", GUI_FILE, GUI_ANCHOR + "\n{", "QLockFile lock(path);", "file lock in LinuxUpdater::setBusy"),
    ("a synchronous D-Bus call", GUI_FILE, GUI_ANCHOR + "\n{",
     "bus.call(QDBusMessage::createMethodCall(service, path, iface, method));", "synchronous D-Bus call in LinuxUpdater::setBusy"),
    ("a GStreamer wait", GUI_FILE, GUI_ANCHOR + "\n{", "gst_bus_timed_pop(bus, GST_CLOCK_TIME_NONE);",
     "GLib or GStreamer wait in LinuxUpdater::setBusy"),
    ("a synchronous request", GUI_FILE, GUI_ANCHOR + "\n{",
     "request.setAttribute(QNetworkRequest::SynchronousRequestAttribute, true);", "synchronous request in LinuxUpdater::setBusy"),
    ("a sleep as a loop's body", GUI_FILE, GUI_ANCHOR + "\n{", "do sleep(1); while (m_busy);",
     "sleep in LinuxUpdater::setBusy"),
    ("a wait in an inline function of a header", "update/LinuxUpdater.h", "QString state() const",
     "void hold() { QThread::msleep(10); }", "sleep in LinuxUpdater::hold"),
    # Through a pointer, with a namespace, without one.
    ("a waitFor through a pointer", GUI_FILE, GUI_ANCHOR + "\n{", "m_probe->waitForFinished(2000);",
     "waitFor in LinuxUpdater::setBusy"),
    ("a local event loop through a pointer", GUI_FILE, GUI_ANCHOR + "\n{", "loop->exec();",
     "local event loop in LinuxUpdater::setBusy"),
    ("std::system", GUI_FILE, GUI_ANCHOR + "\n{", "std::system(\"sync\");", "child process in LinuxUpdater::setBusy"),
    ("a poll without ::", GUI_FILE, GUI_ANCHOR + "\n{", "poll(fds, 1, -1);",
     "descriptor read or poll in LinuxUpdater::setBusy"),
    # A loop that spins until another thread or the clock lets it go.
    ("a busy wait on a flag", GUI_FILE, GUI_ANCHOR + "\n{", "while (!m_ready.load()) {}", "busy wait in LinuxUpdater::setBusy"),
    ("a busy wait with its empty statement on a line of its own", GUI_FILE, GUI_ANCHOR + "\n{",
     "while (!m_ready)\n    ;", "busy wait in LinuxUpdater::setBusy"),
    ("an empty do-while", GUI_FILE, GUI_ANCHOR + "\n{", "do {\n} while (!m_ready);", "busy wait in LinuxUpdater::setBusy"),
    ("a loop that only yields", GUI_FILE, GUI_ANCHOR + "\n{", "while (!m_ready) std::this_thread::yield();",
     "busy wait in LinuxUpdater::setBusy"),
    ("a loop that only looks at a flag", GUI_FILE, GUI_ANCHOR + "\n{", "for (;;) {\n    if (m_ready) break;\n}",
     "busy wait in LinuxUpdater::setBusy"),
    ("a loop until the clock has run", GUI_FILE, GUI_ANCHOR + "\n{",
     "for (QElapsedTimer t; t.elapsed() < 250;)\n    ++m_spins;", "busy wait in LinuxUpdater::setBusy"),
    # The kit's C++ under qml/ runs on the window's thread too.
    ("a wait in the kit's C++", "qml/kit/KeyWatch.cpp", "bool KeyWatch::eventFilter(QObject* watched, QEvent* event)\n{",
     "QThread::msleep(50);", "sleep in KeyWatch::eventFilter"),
)

# What looks like a wait and is none: each of these planted on the window's thread changes nothing.
NOT_WAITS = (
    ("a member function named poll", "m_poller->poll(callId, token);"),
    ("a loop with work in it", "while (m_queue.size() > 10)\n    m_queue.removeFirst();"),
    ("a do-while that retries a call", "do\n    n = m_socket->write(data);\nwhile (n == 0);"),
    ("a loop that works until a deadline", "while (!m_queue.isEmpty() && clock.elapsed() < 5)\n    send(m_queue.takeFirst());"),
    ("a loop over a clock's readings", "for (const qint64 at : times(QDateTime::currentMSecsSinceEpoch()))\n    m_seen += at;"),
    ("a timed loop that leaves when its work is done", "while (clock.elapsed() < 5) {\n    if (!step()) break;\n}"),
)


def read(rel):
    with open(os.path.join(ROOT, rel), encoding="utf-8") as f:
        return f.read()


def planted(rel, anchor, line):
    text = read(rel)
    at = text.index(anchor)
    end = text.index("\n", at + len(anchor)) + 1
    return {rel: text[:end] + line + "\n" + text[end:]}


class TestBlockingWaits(unittest.TestCase):
    def test_the_tree_passes(self):
        failures, total = blocking_waits.check(ROOT)
        self.assertEqual(failures, [])
        self.assertGreater(total, 0)

    def test_planted_waits_fail(self):
        kinds = {kind for kind, _ in blocking_waits.KINDS} | {blocking_waits.BUSY_WAIT}
        for name, rel, anchor, line, said in PLANTED:
            with self.subTest(name):
                failures, _ = blocking_waits.check(ROOT, edited=planted(rel, anchor, line))
                self.assertTrue(any(said in f for f in failures), "\n".join(failures) or "no failure")
                kinds.discard(said.split(" in")[0])
        # Every kind has its planted case.
        self.assertEqual(kinds, set())

    def test_what_is_no_wait_passes(self):
        for name, line in NOT_WAITS:
            with self.subTest(name):
                failures, _ = blocking_waits.check(ROOT, edited=planted(GUI_FILE, GUI_ANCHOR + "\n{", line))
                self.assertEqual(failures, [])

    def test_every_file_of_the_client_is_read(self):
        # Whatever is not a test, a benchmark, the sandbox or a build runs in the client.
        outside = ("tests", "bench", "sandbox", "shots", "scripts", "packaging", "cmake", "docs")
        client = set()
        for folder, dirs, files in os.walk(ROOT):
            rel = os.path.relpath(folder, ROOT)
            if rel == ".":
                dirs[:] = [d for d in dirs if d not in outside and not d.startswith((".", "build"))]
                continue
            client.update(os.path.join(rel, f) for f in files if f.endswith((".cpp", ".h")))
        self.assertIn("qml/kit/KeyWatch.cpp", client)
        self.assertEqual(client - set(blocking_waits.sources(ROOT)), set())

    def test_a_new_file_with_a_wait_fails(self):
        text = "void pause()\n{\n    QThread::msleep(10);\n}\n"
        failures, _ = blocking_waits.check(ROOT, edited={"app/Pause.cpp": text})
        self.assertTrue(any(f.startswith("app/Pause.cpp:3: sleep in pause") for f in failures), failures)

    def test_a_listed_wait_taken_away_fails(self):
        rel = "update/InstallJob.cpp"
        text = read(rel).replace("m_thread->wait();", "")
        failures, _ = blocking_waits.check(ROOT, edited={rel: text})
        self.assertTrue(any("\"m_thread->wait()\" in InstallJob::~InstallJob is no longer there" in f
                            for f in failures), failures)


if __name__ == "__main__":
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        ROOT = os.path.abspath(sys.argv.pop(1))
    unittest.main()

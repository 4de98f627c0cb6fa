#!/usr/bin/env python3
"""The blocking-wait check catches what it is for: each kind of wait planted on the window's
thread, one more wait in a function whose waits are listed, the install called from the updater
directly, a new file, and a listed wait taken away. The client's own tree passes.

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
        kinds = {kind for kind, _ in blocking_waits.KINDS}
        for name, rel, anchor, line, said in PLANTED:
            with self.subTest(name):
                failures, _ = blocking_waits.check(ROOT, edited=planted(rel, anchor, line))
                self.assertTrue(any(said in f for f in failures), "\n".join(failures) or "no failure")
                kinds.discard(said.split(" in")[0])
        # Every kind has its planted case.
        self.assertEqual(kinds, set())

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

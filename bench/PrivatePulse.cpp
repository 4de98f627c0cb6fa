// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "PrivatePulse.h"

#include <QFile>
#include <QProcess>
#include <chrono>
#include <csignal>
#include <thread>

// Runs a PulseAudio daemon for the life of the object and points this process at it through the
// environment, which is set first so that the tools started here inherit it. The constructor waits
// for the server to answer, then reads its pid, which the signal handlers and the destructor use
// to stop it.
PrivatePulse::PrivatePulse()
{
    const QByteArray runtime = QFile::encodeName(m_dir.path());
    qputenv("XDG_RUNTIME_DIR", runtime);
    qputenv("PULSE_SERVER", "unix:" + runtime + "/pulse/native");
    run("pulseaudio",
        { "-D", "--exit-idle-time=-1", "-n", "--use-pid-file=yes", "--load=module-null-sink sink_name=spk",
            "--load=module-native-protocol-unix",
            "--load=module-virtual-source source_name=mic master=spk.monitor" });
    for (int i = 0; i < 50 && !(m_up = run("pactl", { "info" })); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    QFile pid(m_dir.path() + QStringLiteral("/pulse/pid"));
    // The daemon detaches, so its pid comes from its own file. 0 means unknown and must not reach
    // kill, where it would signal our own process group.
    s_pid = m_pid = pid.open(QIODevice::ReadOnly) ? pid_t(pid.readAll().trimmed().toLong()) : 0;
    for (int sig : { SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGABRT, SIGSEGV })
        std::signal(sig, [](int sig) {
            if (s_pid > 0)
                ::kill(s_pid, SIGTERM);
            // Restoring the default action and raising again lets the process still end by the
            // original signal.
            std::signal(sig, SIG_DFL);
            std::raise(sig);
        });
    m_up = m_up && m_pid > 0 && run("pactl", { "set-default-sink", "spk" })
        && run("pactl", { "set-default-source", "mic" });
}

PrivatePulse::~PrivatePulse()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    // Signal 0 only tests that the process exists; after about 3 s of that, SIGKILL follows.
    for (int i = 0; i < 30 && ::kill(m_pid, 0) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (::kill(m_pid, 0) == 0)
        ::kill(m_pid, SIGKILL);
    s_pid = 0;
}

bool PrivatePulse::run(const char* tool, const QStringList& args)
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(QString::fromLatin1(tool), args);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

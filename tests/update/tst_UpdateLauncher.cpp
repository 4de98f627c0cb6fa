// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The installed launcher with stand-in versions (small scripts in place of the client) in a
// layout made by scripts/install: a version on trial becomes good only once it has said it is up
// and then run its trial; ending before that, by a crash or by an exit nobody asked for, switches
// back, even when `good` is missing, unreadable or names a version no longer installed; so does
// one not up within the launcher's own limit, or whose launcher is stopped before "up", and what
// a failed version started goes with it. A `current` naming nothing the launcher may run starts
// the good version instead, and a full disk neither stops the watch nor the word to the agent.
// Also the client's side: the marks it leaves go only into its own run's directory.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

#include "TrialMarks.h"

namespace {
const QString kScripts = QStringLiteral(ORVIX_SOURCE_DIR "/scripts/");

QString readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
}

bool writeFile(const QString& path, const QByteArray& text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

// A version answers --version, notes that it ran and what the launcher told it, and then does
// what `body` says; `mark` leaves a launcher mark holding this process's id (or the id given),
// `child` starts a child that runs the command given (a trap, say), notes its id and sleeps, and
// waits until it runs.
QByteArray standIn(const QString& version, const QByteArray& body)
{
    return "#!/bin/sh\n[ \"$1\" = --version ] && { echo " + version.toLatin1()
        + "; exit 0; }\n"
          "echo \"$*\" >\"$ORVIX_TEST_LOG/ran-"
        + version.toLatin1()
        + "\"\n"
          "echo \"${ORVIX_LAUNCHER_NOTE-}\" >\"$ORVIX_TEST_LOG/note-"
        + version.toLatin1()
        + "\"\n"
          R"(child() { sh -c "$1"'; echo $$ >"$ORVIX_TEST_LOG/child"; exec sleep 300' & )"
          R"(until [ -s "$ORVIX_TEST_LOG/child" ]; do sleep 0.05; done; })"
          "\n"
          "mark() { [ -z \"$ORVIX_TRIAL_MARKS\" ] || echo \"${2:-$$}\" >\"$ORVIX_TRIAL_MARKS/$1\"; }\n"
          "good_is() { i=0; until [ \"$(cat \"$ORVIX_TEST_ROOT/good\")\" = \"$1\" ] || [ $i -ge 300 ]; do "
          "sleep 0.1; i=$((i + 1)); done; }\n"
        + body + "\n";
}
} // namespace

class TestUpdateLauncher : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_home;

    QString root() const { return m_home->filePath(QStringLiteral(".local/share/orvix-dialer")); }
    QString log() const { return m_home->filePath(QStringLiteral("log")); }
    // The user's runtime folder, as the session makes it: the user's alone.
    QString runtime() const { return m_home->filePath(QStringLiteral("runtime")); }
    QString current() const { return QFile::symLinkTarget(root() + QStringLiteral("/current")); }
    QString versionDir(const QString& v) const { return root() + QStringLiteral("/versions/") + v; }

    void addVersion(const QString& version, const QByteArray& body)
    {
        const QString bin = versionDir(version) + QStringLiteral("/bin");
        QVERIFY(QDir().mkpath(bin));
        QVERIFY(writeFile(bin + QStringLiteral("/orvix-dialer"), standIn(version, body)));
        QVERIFY(QFile::setPermissions(
            bin + QStringLiteral("/orvix-dialer"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    void switchTo(const QString& version)
    {
        const QString link = root() + QStringLiteral("/current");
        QVERIFY(QFile::remove(link));
        QVERIFY(QFile::link(QStringLiteral("versions/") + version, link));
    }
    QProcessEnvironment launcherEnvironment(const QString& trialSeconds, const QString& upLimitSeconds) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORVIX_TRIAL_SECONDS"), trialSeconds);
        if (!upLimitSeconds.isEmpty())
            env.insert(QStringLiteral("ORVIX_UP_LIMIT_SECONDS"), upLimitSeconds);
        env.insert(QStringLiteral("ORVIX_TEST_LOG"), log());
        env.insert(QStringLiteral("ORVIX_TEST_ROOT"), root());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime());
        return env;
    }
    void startLauncher(QProcess& p, const QString& trialSeconds, const QStringList& args = {},
        const QString& upLimitSeconds = QString())
    {
        p.setProcessEnvironment(launcherEnvironment(trialSeconds, upLimitSeconds));
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(root() + QStringLiteral("/launcher"), args);
    }
    // Runs the launcher to its end; its exit code.
    int launch(const QString& trialSeconds)
    {
        QProcess p;
        startLauncher(p, trialSeconds);
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            return -1;
        }
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    // The process id a stand-in left in the log as `pid-<version>`, or 0.
    qint64 pidOf(const QString& version) const
    {
        return readFile(log() + QStringLiteral("/pid-") + version).toLongLong();
    }
    // Kills a stand-in of this layout, or a process it started, that may still run.
    void endStandIn(qint64 pid) const
    {
        QFile environment(QStringLiteral("/proc/%1/environ").arg(pid));
        if (pid > 0 && environment.open(QIODevice::ReadOnly)
            && environment.readAll().contains("ORVIX_TEST_LOG=" + QFile::encodeName(log()) + '\0'))
            ::kill(pid_t(pid), SIGKILL);
    }
    // What runs' marks are left, in the layout or in the runtime folder.
    QStringList runDirectories() const
    {
        return QDir(root()).entryList(
                   { QStringLiteral(".trial-*") }, QDir::AllEntries | QDir::Hidden | QDir::System)
            + QDir(runtime()).entryList(
                { QStringLiteral("orvix-dialer-trial-*") }, QDir::AllEntries | QDir::Hidden | QDir::System);
    }
    // The process is gone: nothing but a zombie its parent has not reaped, if that.
    static bool gone(qint64 pid)
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return true;
        const QByteArray text = stat.readAll();
        return text.mid(text.lastIndexOf(')') + 2, 1) == "Z";
    }

private slots:
    void init()
    {
        // A home whose path a shell would split or expand: every script quotes it.
        m_home = std::make_unique<QTemporaryDir>(
            QDir::tempPath() + QStringLiteral("/orvix home 'q' $x `y`-XXXXXX"));
        QVERIFY(m_home->isValid());
        QVERIFY(QDir().mkpath(log()));
        QVERIFY(QDir().mkpath(runtime()));
        QVERIFY(QFile::setPermissions(runtime(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString first = m_home->filePath(QStringLiteral("orvix-dialer"));
        QVERIFY(writeFile(first, standIn(QStringLiteral("1.5.6"), "exit 0")));
        QVERIFY(QFile::setPermissions(first, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_home->path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home->filePath(QStringLiteral(".local/share")));
        QProcess install;
        install.setProcessEnvironment(env);
        install.start(kScripts + QStringLiteral("install"), { first });
        QVERIFY(install.waitForFinished(60000));
        QCOMPARE(install.exitCode(), 0);
        QCOMPARE(readFile(root() + QStringLiteral("/good")), QStringLiteral("1.5.6"));
    }

    // 1.5.7 just switched to, with 1.5.6 good: what it does before its trial is over.
    void onlyAnAskedQuitOrAPassedTrialKeepsAVersion_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("trialSeconds");
        QTest::addColumn<bool>("undone");
        QTest::addColumn<QString>("good");
        QTest::newRow("crashes before it is up") << QByteArray("kill -SEGV $$") << "600" << true << "1.5.6";
        QTest::newRow("up, then crashes")
            << QByteArray("mark up; sleep 1; kill -SEGV $$") << "600" << true << "1.5.6";
        QTest::newRow("up, then ends unasked")
            << QByteArray("mark up; sleep 1; exit 0") << "600" << true << "1.5.6";
        QTest::newRow("asked to quit, crashes on the way out")
            << QByteArray("mark up; mark quit; kill -SEGV $$") << "600" << true << "1.5.6";
        QTest::newRow("a quit mark of another process")
            << QByteArray("mark up; mark quit 1; exit 0") << "600" << true << "1.5.6";
        QTest::newRow("runs past its trial but never up")
            << QByteArray("sleep 3; kill -SEGV $$") << "1" << true << "1.5.6";
        QTest::newRow("up, then asked to quit")
            << QByteArray("mark up; sleep 1; mark quit; exit 0") << "600" << false << "1.5.6";
        QTest::newRow("asked to quit before it is up")
            << QByteArray("mark quit; exit 0") << "600" << false << "1.5.6";
        QTest::newRow("up, and runs its trial")
            << QByteArray("mark up; good_is 1.5.7; exit 0") << "1" << false << "1.5.7";
    }
    void onlyAnAskedQuitOrAPassedTrialKeepsAVersion()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, trialSeconds);
        QFETCH(bool, undone);
        QFETCH(QString, good);
        addVersion(QStringLiteral("1.5.7"), body);
        switchTo(QStringLiteral("1.5.7"));
        // Left by a launcher that was killed: it goes, and its marks count for nothing.
        for (const QString& stale : { root() + QStringLiteral("/.trial-999999999-killed"),
                 runtime() + QStringLiteral("/orvix-dialer-trial-999999999-killed") }) {
            QVERIFY(QDir().mkpath(stale));
            QVERIFY(writeFile(stale + QStringLiteral("/up"), "1\n"));
            QVERIFY(writeFile(stale + QStringLiteral("/quit"), "1\n"));
        }

        const int code = launch(trialSeconds);
        QVERIFY(QFileInfo::exists(log() + QStringLiteral("/ran-1.5.7")));
        QCOMPARE(QFileInfo::exists(log() + QStringLiteral("/ran-1.5.6")), undone);
        QCOMPARE(current(), versionDir(undone ? QStringLiteral("1.5.6") : QStringLiteral("1.5.7")));
        QCOMPARE(readFile(root() + QStringLiteral("/undone")), undone ? QStringLiteral("1.5.7") : QString());
        QCOMPARE(readFile(root() + QStringLiteral("/good")), good);
        QCOMPARE(code, 0);
        QCOMPARE(runDirectories(), QStringList());
    }

    // A client may run on trial all day: the launcher's looks at it and its marks start no process.
    void aTrialStartsNoProcessWhileItWaits()
    {
        addVersion(QStringLiteral("1.5.7"), "echo $$ >\"$ORVIX_TEST_LOG/pid-1.5.7\"; exec sleep 300");
        switchTo(QStringLiteral("1.5.7"));
        QProcess launcher;
        startLauncher(launcher, QStringLiteral("30"));
        const auto stop = qScopeGuard([&] {
            launcher.terminate();
            launcher.waitForFinished(30000);
        });
        QTRY_VERIFY_WITH_TIMEOUT(pidOf(QStringLiteral("1.5.7")) > 0, 30000);
        const QString client = QString::number(pidOf(QStringLiteral("1.5.7")));
        const QString children = QStringLiteral("/proc/%1/task/%1/children").arg(launcher.processId());
        QTRY_COMPARE_WITH_TIMEOUT(readFile(children), client, 30000);
        // Over a good many of its looks.
        for (int i = 0; i < 20; ++i) {
            QTest::qWait(100);
            QCOMPARE(readFile(children), client);
        }
    }

    // Ended before it was up while the client that started it (`--wait-pid`) still runs: that
    // client switches back itself, and once it has, the launcher ends at once, though the old
    // client runs on; should the old client quit instead, the launcher switches back.
    void aFailedTrialWaitsForTheClientThatStartedIt_data()
    {
        QTest::addColumn<bool>("switchesBack"); // else the old client quits
        QTest::newRow("the old client switches back") << true;
        QTest::newRow("the old client quits") << false;
    }
    void aFailedTrialWaitsForTheClientThatStartedIt()
    {
        QFETCH(bool, switchesBack);
        addVersion(QStringLiteral("1.5.7"), "echo $$ >\"$ORVIX_TEST_LOG/pid-1.5.7\"; kill -SEGV $$");
        switchTo(QStringLiteral("1.5.7"));
        QProcess old;
        old.start(QStringLiteral("sleep"), { QStringLiteral("300") });
        QVERIFY(old.waitForStarted());
        QProcess launcher;
        startLauncher(launcher, QStringLiteral("30"),
            { QStringLiteral("--wait-pid"), QString::number(old.processId()) });
        const auto stop = qScopeGuard([&] {
            launcher.kill();
            launcher.waitForFinished(30000);
        });

        // The version on trial has ended and been waited for: the launcher waits for the old client.
        QTRY_VERIFY_WITH_TIMEOUT(pidOf(QStringLiteral("1.5.7")) > 0
                && !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pidOf(QStringLiteral("1.5.7")))),
            30000);
        QTest::qWait(1000);
        QCOMPARE(launcher.state(), QProcess::Running);
        QCOMPARE(current(), versionDir(QStringLiteral("1.5.7")));

        if (switchesBack) {
            switchTo(QStringLiteral("1.5.6"));
        } else {
            old.kill();
            QVERIFY(old.waitForFinished(30000));
        }
        QVERIFY(launcher.waitForFinished(30000));
        QCOMPARE(old.state() == QProcess::Running, switchesBack);
        QCOMPARE(current(), versionDir(QStringLiteral("1.5.6")));
        QCOMPARE(
            readFile(root() + QStringLiteral("/undone")), switchesBack ? QString() : QStringLiteral("1.5.7"));
        // Started afresh, without the handover's arguments.
        QCOMPARE(QFileInfo::exists(log() + QStringLiteral("/ran-1.5.6")), !switchesBack);
        QCOMPARE(readFile(log() + QStringLiteral("/ran-1.5.6")), QString());
        QCOMPARE(launcher.exitCode(), switchesBack ? 128 + SIGSEGV : 0);
        QCOMPARE(runDirectories(), QStringList());
        old.kill();
        old.waitForFinished(30000);
    }

    // The old client quits, and the kernel gives its process id to another process before the
    // launcher looks again: the launcher still sees that the client it waits for has gone. In a
    // process-id namespace of the test's own, where the next id can be chosen.
    void aFailedTrialSeesItsOldClientGoneWhoeverTakesItsId()
    {
        addVersion(QStringLiteral("1.5.7"), "echo $$ >\"$ORVIX_TEST_LOG/pid-1.5.7\"; kill -SEGV $$");
        switchTo(QStringLiteral("1.5.7"));
        const QString script
            = QStringLiteral("sleep 300 & old=$!\n"
                             "\"$1/launcher\" --wait-pid $old & launcher=$!\n"
                             // The version on trial has failed, and the launcher waits for the old client.
                             "until [ -s \"$ORVIX_TEST_LOG/pid-1.5.7\" ] && ! kill -0 \"$(cat "
                             "\"$ORVIX_TEST_LOG/pid-1.5.7\")\"; do "
                             "sleep 0.1; done\n"
                             // While it cannot look, the old client goes and another process gets its id.
                             "kill -STOP $launcher; kill $old; wait $old\n"
                             "echo $((old - 1)) >/proc/sys/kernel/ns_last_pid\n"
                             "sleep 300 & other=$!\n"
                             "[ \"$other\" = \"$old\" ] || { kill $other $launcher; exit 3; }\n"
                             "kill -CONT $launcher; wait $launcher; echo $? >\"$ORVIX_TEST_LOG/code\"\n"
                             "kill $other\n");
        QProcess probe;
        probe.start(QStringLiteral("unshare"),
            { QStringLiteral("-Urpf"), QStringLiteral("--mount-proc"), QStringLiteral("sh"),
                QStringLiteral("-c"), QStringLiteral("echo 5 >/proc/sys/kernel/ns_last_pid") });
        if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit
            || probe.exitCode() != 0)
            QSKIP("a process-id namespace of our own is not allowed here");

        QProcess p;
        p.setProcessEnvironment(launcherEnvironment(QStringLiteral("600"), QString()));
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QStringLiteral("unshare"),
            { QStringLiteral("-Urpf"), QStringLiteral("--mount-proc"), QStringLiteral("bash"),
                QStringLiteral("-c"), script, QStringLiteral("bash"), root() });
        // Ending unshare ends the namespace, and every process in it.
        const auto stop = qScopeGuard([&] {
            p.kill();
            p.waitForFinished(30000);
        });
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(current(), versionDir(QStringLiteral("1.5.6")));
        QCOMPARE(readFile(root() + QStringLiteral("/undone")), QStringLiteral("1.5.7"));
        QVERIFY(QFileInfo::exists(log() + QStringLiteral("/ran-1.5.6")));
        QCOMPARE(readFile(log() + QStringLiteral("/code")), QStringLiteral("0"));
    }

    // 1.5.7 never says it is up: the launcher's own limit for "up" ends it and switches back from
    // it, as from a crash, whatever became of the client that started it or of an earlier launcher;
    // a signal to the launcher before "up" switches back at once and starts nothing.
    void aVersionNeverUpIsEndedAndUndone_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<int>("sig");
        QTest::addColumn<QByteArray>("onTerm"); // what 1.5.7 does when asked to end
        QTest::addColumn<bool>("startsBack");
        // As the client does: a quit signal is a quit it was asked for.
        const QByteArray quits = "trap 'mark quit; exit 0' TERM";
        QTest::newRow("the old client is killed while it waits") << "killOld" << 0 << quits << true;
        QTest::newRow("the launcher is signalled while it waits") << "signal" << SIGTERM << quits << false;
        QTest::newRow("the launcher is hung up on while it waits")
            << "signal" << SIGHUP << QByteArray() << false;
        QTest::newRow("a later start while a never-up version is current")
            << "laterStart" << 0 << quits << true;
        QTest::newRow("not up in time, and deaf to the request to end")
            << "" << 0 << QByteArray("trap '' TERM") << true;
    }
    void aVersionNeverUpIsEndedAndUndone()
    {
        QFETCH(QString, event);
        QFETCH(int, sig);
        QFETCH(QByteArray, onTerm);
        QFETCH(bool, startsBack);
        addVersion(QStringLiteral("1.5.7"),
            onTerm + "\necho $$ >\"$ORVIX_TEST_LOG/pid-1.5.7\"\nwhile :; do sleep 0.1; done");
        switchTo(QStringLiteral("1.5.7"));
        QProcess old;
        old.start(QStringLiteral("sleep"), { QStringLiteral("300") });
        QVERIFY(old.waitForStarted());
        QProcess earlier;
        QProcess launcher;
        qint64 orphan = 0;
        qint64 client = 0;
        const auto stop = qScopeGuard([&] {
            for (QProcess* p : { &launcher, &earlier, &old }) {
                p->kill();
                p->waitForFinished(30000);
            }
            for (const qint64 pid : { orphan, client })
                endStandIn(pid);
        });
        const QString limit = event == QLatin1String("signal") ? QStringLiteral("600") : QStringLiteral("3");
        const auto started
            = [&] { return QTest::qWaitFor([&] { return pidOf(QStringLiteral("1.5.7")) > 0; }, 30000); };

        if (event == QLatin1String("laterStart")) {
            // The launcher that ran it is gone; the version it ran may run on, unwatched.
            startLauncher(earlier, QStringLiteral("30"), {}, QStringLiteral("600"));
            QVERIFY(started());
            orphan = pidOf(QStringLiteral("1.5.7"));
            earlier.kill();
            QVERIFY(earlier.waitForFinished(30000));
            QVERIFY(QFile::remove(log() + QStringLiteral("/pid-1.5.7")));
            QCOMPARE(current(), versionDir(QStringLiteral("1.5.7")));
        }
        const QStringList args = event == QLatin1String("killOld")
            ? QStringList { QStringLiteral("--wait-pid"), QString::number(old.processId()) }
            : QStringList();
        startLauncher(launcher, QStringLiteral("30"), args, limit);
        QVERIFY(started());
        client = pidOf(QStringLiteral("1.5.7"));
        if (event == QLatin1String("killOld")) {
            old.kill();
            QVERIFY(old.waitForFinished(30000));
        } else if (event == QLatin1String("signal")) {
            QVERIFY(::kill(pid_t(launcher.processId()), sig) == 0);
        }

        // Within its limit, and the grace to end of a client that does not end when asked.
        QVERIFY(launcher.waitForFinished(60000));
        QVERIFY(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(client)));
        QCOMPARE(current(), versionDir(QStringLiteral("1.5.6")));
        QCOMPARE(readFile(root() + QStringLiteral("/undone")), QStringLiteral("1.5.7"));
        QCOMPARE(readFile(root() + QStringLiteral("/good")), QStringLiteral("1.5.6"));
        QCOMPARE(QFileInfo::exists(log() + QStringLiteral("/ran-1.5.6")), startsBack);
        // Started afresh, without the handover's arguments.
        QCOMPARE(readFile(log() + QStringLiteral("/ran-1.5.6")), QString());
        if (startsBack)
            QCOMPARE(launcher.exitCode(), 0);
        QCOMPARE(runDirectories(), QStringList());
    }

    // `current` names nothing the launcher may run: the good version starts in its place (else
    // the newest installed one), `current` names it from then on where it can, the client is told,
    // and nothing outside the versions runs.
    void aDamagedCurrentStartsAnInstalledVersion_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<bool>("goodInstalled");
        for (const char* shape : { "an absolute path", "a path outside", "climbs out", "a trailing slash",
                 "a version not installed", "a directory", "missing", "a version linked outside" }) {
            QTest::addRow("%s, good installed", shape) << QString::fromLatin1(shape) << true;
            QTest::addRow("%s, good gone", shape) << QString::fromLatin1(shape) << false;
        }
    }
    void aDamagedCurrentStartsAnInstalledVersion()
    {
        QFETCH(QString, shape);
        QFETCH(bool, goodInstalled);
        for (const QString& v : { QStringLiteral("1.5.5"), QStringLiteral("1.5.8") })
            addVersion(v, "exit 0");
        if (!goodInstalled)
            QVERIFY(QFile::remove(root() + QStringLiteral("/good")));
        const QString link = root() + QStringLiteral("/current");
        QVERIFY(QFile::remove(link));
        // A program that notes it ran, outside the versions (where every shape below leads).
        const QString outside = m_home->filePath(QStringLiteral(".local/share/outside"));
        for (const QString& dir : { outside, link }) {
            if (dir == link && shape != QLatin1String("a directory"))
                continue;
            QVERIFY(QDir().mkpath(dir + QStringLiteral("/bin")));
            QVERIFY(writeFile(dir + QStringLiteral("/bin/orvix-dialer"),
                "#!/bin/sh\n: >\"$ORVIX_TEST_LOG/ran-outside\"\n"));
            QVERIFY(QFile::setPermissions(dir + QStringLiteral("/bin/orvix-dialer"),
                QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        const QHash<QString, QString> targets {
            { QStringLiteral("an absolute path"), outside },
            { QStringLiteral("a path outside"), QStringLiteral("../outside") },
            { QStringLiteral("climbs out"), QStringLiteral("versions/../../outside") },
            { QStringLiteral("a trailing slash"), QStringLiteral("versions/1.5.8/") },
            { QStringLiteral("a version not installed"), QStringLiteral("versions/1.5.9") },
            { QStringLiteral("a version linked outside"), QStringLiteral("versions/1.5.9") },
        };
        if (targets.contains(shape))
            QVERIFY(QFile::link(targets.value(shape), link));
        if (shape == QLatin1String("a version linked outside"))
            QVERIFY(QFile::link(outside, versionDir(QStringLiteral("1.5.9"))));

        const QString started = goodInstalled ? QStringLiteral("1.5.6") : QStringLiteral("1.5.8");
        QCOMPARE(launch(QStringLiteral("30")), 0);
        QVERIFY(!QFileInfo::exists(log() + QStringLiteral("/ran-outside")));
        for (const QString& v : { QStringLiteral("1.5.5"), QStringLiteral("1.5.6"), QStringLiteral("1.5.8") })
            QCOMPARE(QFileInfo::exists(log() + QStringLiteral("/ran-") + v), v == started);
        QCOMPARE(readFile(log() + QStringLiteral("/note-") + started), QStringLiteral("damaged"));
        // A directory in its place is left as it is: nothing of it runs.
        if (shape == QLatin1String("a directory"))
            QVERIFY(QFileInfo(link).isDir() && !QFileInfo(link).isSymLink());
        else
            QCOMPARE(current(), versionDir(started));
        QCOMPARE(readFile(root() + QStringLiteral("/good")), goodInstalled ? started : QString());
    }

    // A failed version's own processes end with it, even one deaf to TERM, before the version gone
    // back to starts: nothing it started holds what it held.
    void aFailedVersionsChildrenEndWithIt_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("upLimitSeconds");
        QTest::newRow("crashes, leaving a child") << QByteArray("child :; kill -SEGV $$") << "600";
        QTest::newRow("crashes, leaving a child deaf to TERM")
            << QByteArray("child \"trap '' TERM\"; kill -SEGV $$") << "600";
        QTest::newRow("up, then ends unasked, leaving a child")
            << QByteArray("child :; mark up; sleep 1; exit 0") << "600";
        QTest::newRow("never up, with a child deaf to TERM")
            << QByteArray("child \"trap '' TERM\"; while :; do sleep 0.1; done") << "3";
    }
    void aFailedVersionsChildrenEndWithIt()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, upLimitSeconds);
        addVersion(QStringLiteral("1.5.7"), body);
        switchTo(QStringLiteral("1.5.7"));
        qint64 child = 0;
        const auto stop = qScopeGuard([&] { endStandIn(child); });
        QProcess launcher;
        startLauncher(launcher, QStringLiteral("600"), {}, upLimitSeconds);
        QTRY_VERIFY_WITH_TIMEOUT(
            (child = readFile(log() + QStringLiteral("/child")).toLongLong()) > 0, 30000);
        // Within the limit for "up", and the grace to end of what does not end when asked.
        QVERIFY(launcher.waitForFinished(60000));
        QVERIFY2(gone(child), "the failed version's child runs on");
        QVERIFY(QFileInfo::exists(log() + QStringLiteral("/ran-1.5.6")));
        QCOMPARE(current(), versionDir(QStringLiteral("1.5.6")));
    }

    // The install's disk is full: the watch does not need it, and the version gone back to is
    // told, though its note cannot be written there. Without inodes `current` cannot be switched
    // either; the version gone back to starts all the same.
    void aTrialOnAFullDiskIsWatchedAndUndone_data()
    {
        QTest::addColumn<QString>("full"); // "inodes" or "blocks"
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("upLimitSeconds");
        for (const char* full : { "inodes", "blocks" }) {
            QTest::addRow("no %s left, crashes", full) << full << QByteArray("kill -SEGV $$") << "600";
            QTest::addRow("no %s left, never up", full) << full << QByteArray("exec sleep 300") << "3";
        }
    }
    void aTrialOnAFullDiskIsWatchedAndUndone()
    {
        QFETCH(QString, full);
        QFETCH(QByteArray, body);
        QFETCH(QString, upLimitSeconds);
        addVersion(QStringLiteral("1.5.7"), body);
        switchTo(QStringLiteral("1.5.7"));
        // The layout on a small memory disk of its own, filled up, in a mount namespace of this
        // test's own (an unprivileged user namespace).
        const QString fill = full == QLatin1String("inodes")
            ? QStringLiteral("i=0; while : >\"$1/fill-$i\" 2>/dev/null; do i=$((i + 1)); done")
            : QStringLiteral("cat /dev/zero >\"$1/fill\" 2>/dev/null");
        const QString script
            = QStringLiteral("set -e; root=$1; keep=$2\n"
                             "cp -a \"$root/.\" \"$keep/\"\n"
                             "mount -t tmpfs -o size=512k,nr_inodes=64,mode=0700 orvix-full \"$root\"\n"
                             "cp -a \"$keep/.\" \"$root/\"\n"
                             "%1 || :\n"
                             // Full indeed: not one more byte goes in.
                             "if (printf x >\"$root/.probe\") 2>/dev/null; then exit 3; fi\n"
                             "rm -f \"$root/.probe\"\n"
                             "set +e; \"$root/launcher\"; echo $? >\"$ORVIX_TEST_LOG/code\"\n"
                             "readlink \"$root/current\" >\"$ORVIX_TEST_LOG/current\"\n"
                             "cat \"$root/undone\" >\"$ORVIX_TEST_LOG/undone\" 2>/dev/null\n"
                             "exit 0\n")
                  .arg(fill);
        QProcess probe;
        probe.start(QStringLiteral("unshare"), { QStringLiteral("-Urm"), QStringLiteral("true") });
        if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit
            || probe.exitCode() != 0)
            QSKIP("a mount namespace of our own is not allowed here");
        QVERIFY(QDir().mkpath(m_home->filePath(QStringLiteral("keep"))));

        QProcess p;
        p.setProcessEnvironment(launcherEnvironment(QStringLiteral("600"), upLimitSeconds));
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QStringLiteral("unshare"),
            { QStringLiteral("-Urm"), QStringLiteral("bash"), QStringLiteral("-c"), script,
                QStringLiteral("bash"), root(), m_home->filePath(QStringLiteral("keep")) });
        const auto stop = qScopeGuard([&] {
            p.kill();
            p.waitForFinished(30000);
        });
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(QFileInfo::exists(log() + QStringLiteral("/ran-1.5.7")));
        QVERIFY(QFileInfo::exists(log() + QStringLiteral("/ran-1.5.6")));
        QCOMPARE(readFile(log() + QStringLiteral("/note-1.5.6")), QStringLiteral("undone 1.5.7"));
        QCOMPARE(readFile(log() + QStringLiteral("/code")), QStringLiteral("0"));
        QCOMPARE(readFile(log() + QStringLiteral("/current")),
            full == QLatin1String("inodes") ? QStringLiteral("versions/1.5.7")
                                            : QStringLiteral("versions/1.5.6"));
        QCOMPARE(readFile(log() + QStringLiteral("/undone")), QString());
        QCOMPARE(runDirectories(), QStringList());
    }

    // `good` gives no way back: the newest version older than the one on trial is gone back to
    // (else the newest other), and is good from then on.
    void wayBackWithoutAGoodVersion_data()
    {
        QTest::addColumn<QByteArray>("good"); // "LINK": a link to a file naming 1.5.5
        QTest::addColumn<QStringList>("others");
        QTest::addColumn<QString>("back");
        const QStringList all { QStringLiteral("1.5.5"), QStringLiteral("1.5.6"), QStringLiteral("1.5.8") };
        QTest::newRow("names a removed version") << QByteArray("1.5.4\n") << all << "1.5.6";
        QTest::newRow("missing") << QByteArray() << all << "1.5.6";
        QTest::newRow("unreadable") << QByteArray("not a version\n") << all << "1.5.6";
        QTest::newRow("a link") << QByteArray("LINK") << all << "1.5.6";
        QTest::newRow("only newer versions are left")
            << QByteArray("1.5.6\n") << QStringList { "1.5.8" } << "1.5.8";
        QTest::newRow("installed, though older") << QByteArray("1.5.5\n") << all << "1.5.5";
    }
    void wayBackWithoutAGoodVersion()
    {
        QFETCH(QByteArray, good);
        QFETCH(QStringList, others);
        QFETCH(QString, back);
        for (const QString& v :
            { QStringLiteral("1.5.5"), QStringLiteral("1.5.6"), QStringLiteral("1.5.8") }) {
            if (others.contains(v))
                addVersion(v, "exit 0");
            else
                QVERIFY(QDir(versionDir(v)).removeRecursively());
        }
        addVersion(QStringLiteral("1.5.7"), "kill -SEGV $$");
        switchTo(QStringLiteral("1.5.7"));
        const QString goodFile = root() + QStringLiteral("/good");
        QVERIFY(QFile::remove(goodFile));
        if (good == "LINK") {
            QVERIFY(writeFile(m_home->filePath(QStringLiteral("elsewhere")), "1.5.5\n"));
            QVERIFY(QFile::link(m_home->filePath(QStringLiteral("elsewhere")), goodFile));
        } else if (!good.isEmpty()) {
            QVERIFY(writeFile(goodFile, good));
        }

        QCOMPARE(launch(QStringLiteral("30")), 0);
        QVERIFY(QFileInfo::exists(log() + QStringLiteral("/ran-1.5.7")));
        QVERIFY(QFileInfo::exists(log() + QStringLiteral("/ran-") + back));
        QCOMPARE(current(), versionDir(back));
        QCOMPARE(readFile(root() + QStringLiteral("/undone")), QStringLiteral("1.5.7"));
        QVERIFY(!QFileInfo(goodFile).isSymLink());
        QCOMPARE(readFile(goodFile), back);
    }

    // The client writes its marks only into a directory of its own, right in the install root,
    // reached through no link, and never through a link planted under a mark's name.
    void clientMarksOnlyItsRunDirectory_data()
    {
        QTest::addColumn<QString>("named"); // relative to the home; the install root is "root"
        QTest::addColumn<QString>("written"); // where the marks land, or empty
        QTest::newRow("the run's directory") << "root/.trial-1-a"
                                             << "root/.trial-1-a";
        QTest::newRow("outside the install") << ".trial-1-a"
                                             << "";
        QTest::newRow("not a run's directory") << "root/marks"
                                               << "";
        QTest::newRow("through a link") << "root/.trial-link"
                                        << "";
        QTest::newRow("others may write to it") << "root/.trial-open"
                                                << "";
        QTest::newRow("the run's directory in the runtime folder") << "runtime/orvix-dialer-trial-1-a"
                                                                   << "runtime/orvix-dialer-trial-1-a";
        QTest::newRow("a layout's name in the runtime folder") << "runtime/.trial-1-a"
                                                               << "";
        QTest::newRow("a runtime folder's name in the layout") << "root/orvix-dialer-trial-1-a"
                                                               << "";
    }
    void clientMarksOnlyItsRunDirectory()
    {
        QFETCH(QString, named);
        QFETCH(QString, written);
        const QString installRoot = m_home->filePath(QStringLiteral("root"));
        const QByteArray runtimeWas = qgetenv("XDG_RUNTIME_DIR");
        const auto restore = qScopeGuard([&] { qputenv("XDG_RUNTIME_DIR", runtimeWas); });
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime()));
        const QStringList dirs { QStringLiteral("root/.trial-1-a"), QStringLiteral(".trial-1-a"),
            QStringLiteral("root/marks"), QStringLiteral("root/.trial-open"),
            QStringLiteral("runtime/orvix-dialer-trial-1-a"), QStringLiteral("runtime/.trial-1-a"),
            QStringLiteral("root/orvix-dialer-trial-1-a") };
        for (const QString& dir : dirs) {
            QVERIFY(QDir().mkpath(m_home->filePath(dir)));
            QVERIFY(::chmod(QFile::encodeName(m_home->filePath(dir)).constData(), 0700) == 0);
        }
        QVERIFY(
            ::chmod(QFile::encodeName(m_home->filePath(QStringLiteral("root/.trial-open"))).constData(), 0770)
            == 0);
        QVERIFY(QFile::link(m_home->filePath(QStringLiteral("root/.trial-1-a")),
            m_home->filePath(QStringLiteral("root/.trial-link"))));

        qputenv(TrialMarks::kVariable, QFile::encodeName(m_home->filePath(named)));
        TrialMarks::take([&] { return installRoot; });
        QVERIFY(!qEnvironmentVariableIsSet(TrialMarks::kVariable));
        TrialMarks::markUp();
        TrialMarks::markQuitAsked();
        const QByteArray pid = QByteArray::number(qint64(::getpid()));
        for (const QString& dir : dirs)
            for (const QString& mark : { QStringLiteral("up"), QStringLiteral("quit") })
                QCOMPARE(readFile(m_home->filePath(dir + QLatin1Char('/') + mark)),
                    dir == written ? QString::fromLatin1(pid) : QString());
        if (written.isEmpty())
            return;

        // A link planted under a mark's name is not written through.
        const QString up = m_home->filePath(written + QStringLiteral("/up"));
        QVERIFY(QFile::remove(up));
        QVERIFY(QFile::link(m_home->filePath(QStringLiteral("target")), up));
        TrialMarks::markUp();
        QVERIFY(!QFileInfo::exists(m_home->filePath(QStringLiteral("target"))));
        // Nothing is marked once the variable has gone, and where the client lives is not asked.
        QVERIFY(QFile::remove(up));
        bool asked = false;
        TrialMarks::take([&] {
            asked = true;
            return installRoot;
        });
        QVERIFY(!asked);
        TrialMarks::markUp();
        QVERIFY(!QFileInfo::exists(up));
    }
};

QTEST_GUILESS_MAIN(TestUpdateLauncher)
#include "tst_UpdateLauncher.moc"

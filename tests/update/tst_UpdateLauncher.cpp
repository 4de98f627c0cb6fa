// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The installed launcher with stand-in versions in a layout made by scripts/install: a version on
// trial becomes good only once it has said it is up and then run its trial; ending before that, by
// a crash or by an exit nobody asked for, switches back, even when `good` is missing, unreadable or
// names a version no longer installed; so does one not up within the launcher's own limit, or
// whose launcher is stopped before "up". Also the client's side: the marks it leaves go only into
// its own run's directory.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

#include "LauncherFixture.h"
#include "TrialMarks.h"

class TestUpdateLauncher : public LauncherFixture
{
    Q_OBJECT

private slots:
    void init() { makeLayout(); }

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

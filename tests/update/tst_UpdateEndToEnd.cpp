// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// An update from 1.5.6 to 1.5.7 of real packages made by scripts/package, installed by
// scripts/install into a temporary home and served by the sandbox's feed. The packaged binaries
// are small stand-ins that report the version they were built as (the client's own binary
// reports only the version of this build) and pass or fail the start-up check and the handover.
// Also: a version that does not start is switched back from and not offered again, one that
// crashes soon after it is up is switched back from by the installed launcher, one that never says
// it is up is never taken as good and is switched back from by the launcher alone once the client
// that installed it is gone, and nothing is installed or restarted while the agent is busy.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <unistd.h>

#include "LinuxInstaller.h"
#include "LinuxUpdater.h"
#include "SandboxTestMain.h"
#include "TestWaits.h"

namespace {
const QString kScriptsDir = QStringLiteral(ORVIX_SOURCE_DIR "/scripts/");

QString runScript(const QString& script, const QStringList& args, const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(kScriptsDir + script, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning().noquote() << script << p.readAllStandardError();
        return QString();
    }
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Processes running a binary of the layout, or its launcher (a shell running the layout's script).
// It reads the whole process table, which takes a while on a busy machine: the waits on it below
// are bounded in time (within), not by counting polls as QTRY does, which stretched a 20 s
// ceiling to over a minute there.
QList<qint64> processesIn(const QString& root)
{
    QList<qint64> found;
    const QByteArray script = QFile::encodeName(root + QStringLiteral("/launcher"));
    for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        const qint64 pid = name.toLongLong(&isPid);
        if (!isPid)
            continue;
        const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
        if (exe.startsWith(root + QLatin1Char('/'))) {
            found << pid;
            continue;
        }
        if (!exe.endsWith(QLatin1String("/bash")))
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(script))
            found << pid;
    }
    return found;
}

// Whether `done` comes to hold within `ms` of wall time.
template<typename Done> bool within(int ms, Done done)
{
    return QTest::qWaitFor(done, ms);
}

QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
}

void writeNote(const QString& path, const QByteArray& text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

QString version(const QString& program)
{
    QProcess p;
    p.start(program, { QStringLiteral("--version") });
    p.waitForFinished();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}
} // namespace

class TestUpdateEndToEnd : public QObject
{
    Q_OBJECT

    QNetworkAccessManager m_nam;
    QTemporaryDir m_packages;
    std::unique_ptr<QTemporaryDir> m_home;
    int m_quits = 0;
    int m_handoverMs = 60000;

    QString launcher() const { return m_home->filePath(QStringLiteral(".local/bin/orvix-dialer")); }
    QString root() const { return m_home->filePath(QStringLiteral(".local/share/orvix-dialer")); }
    QString settingsFile() const { return m_home->filePath(QStringLiteral("settings.ini")); }
    // The user's runtime folder, where the launcher keeps a trial's marks.
    QString runtime() const { return m_home->filePath(QStringLiteral("runtime")); }
    QString current() const { return QFile::symLinkTarget(root() + QStringLiteral("/current")); }

    std::unique_ptr<LinuxUpdater> makeUpdater()
    {
        LinuxUpdater::Options o;
        o.currentVersion = QStringLiteral("1.5.6");
        o.installRoot
            = LinuxInstaller::rootForExecutable(root() + QStringLiteral("/current/bin/orvix-dialer"));
        o.downloadParent = m_home->filePath(QStringLiteral(".cache/orvix-dialer/updates"));
        o.settingsFile = settingsFile();
        o.timers = false;
        o.handoverMs = m_handoverMs;
        o.quit = [this] { ++m_quits; };
        return std::make_unique<LinuxUpdater>(&m_nam, o);
    }
    static bool offered(LinuxUpdater& u)
    {
        u.checkForUpdates();
        return QTest::qWaitFor(
            [&] { return u.state() == QLatin1String("available"); }, TestWaits::kCeilingMs);
    }
    // Serves the 1.5.7 package built from the stand-in `variant` ("" for the good one).
    void publish(const QString& variant)
    {
        const QJsonObject published
            = SandboxTestMain::sandbox().admin("POST", QStringLiteral("update/publish"),
                { { "path",
                      QDir(m_packages.filePath(variant))
                          .filePath(QStringLiteral("orvix-dialer-1.5.7-linux.tar.gz")) },
                    { "version", "1.5.7" } });
        QVERIFY(published.value(QStringLiteral("size")).toInt() > 0);
    }
    // The running 1.5.6 client, in a process of its own, updates to the published 1.5.7 and
    // quits once it is up; the launcher keeps 1.5.7 on trial for `trialSeconds`. `crashAfter`:
    // milliseconds after "up", or "good": once the launcher has taken it as good.
    void updateInAClientOfItsOwn(const QString& trialSeconds, const QString& crashAfter)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORVIX_TRIAL_SECONDS"), trialSeconds);
        if (crashAfter == QLatin1String("good"))
            env.insert(QStringLiteral("ORVIX_STANDIN_CRASH_ONCE_GOOD"), QStringLiteral("1"));
        else
            env.insert(QStringLiteral("ORVIX_STANDIN_CRASH_AFTER_MS"), crashAfter);
        QProcess running;
        running.setProcessEnvironment(env);
        running.setProcessChannelMode(QProcess::ForwardedChannels);
        running.start(QStringLiteral(ORVIX_STANDIN_DIR "/update_client_156"),
            { root(), m_home->filePath(QStringLiteral(".cache/orvix-dialer/updates")), settingsFile() });
        QVERIFY(running.waitForFinished(60000));
        QCOMPARE(running.exitCode(), 0); // the new version said "up" and the old one quit
        QCOMPARE(current(), root() + QStringLiteral("/versions/1.5.7"));
    }
    // Processes running the given version's binary of the layout.
    QList<qint64> runningVersion(const QString& version) const
    {
        QList<qint64> found;
        for (const qint64 pid : processesIn(root()))
            if (QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid))
                == root() + QStringLiteral("/versions/") + version + QStringLiteral("/bin/orvix-dialer"))
                found << pid;
        return found;
    }
    // The installed launcher that keeps a version on trial, or 0.
    qint64 launcherProcess() const
    {
        for (const qint64 pid : processesIn(root())) {
            QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
            if (cmdline.open(QIODevice::ReadOnly)
                && cmdline.readAll().contains(QFile::encodeName(root() + QStringLiteral("/launcher"))))
                return pid;
        }
        return 0;
    }
    // Only the version switched back to runs.
    bool previousRuns() const
    {
        const QList<qint64> pids = processesIn(root());
        return pids.size() == 1
            && QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pids.first()))
            == root() + QStringLiteral("/versions/1.5.6/bin/orvix-dialer");
    }
    QStringList versions() const
    {
        return QDir(root() + QStringLiteral("/versions"))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    // The same archive is not offered again, by this client or the next; a new one is.
    void notOfferedUntilTheFeedChanges(std::unique_ptr<LinuxUpdater> u)
    {
        const auto next = makeUpdater();
        for (LinuxUpdater* each : { u.get(), next.get() }) {
            each->checkForUpdates();
            QVERIFY(QTest::qWaitFor(
                [&] { return each->state() != QLatin1String("checking"); }, TestWaits::kCeilingMs));
            QCOMPARE(each->state(), QStringLiteral("checked"));
            QVERIFY(!each->updateAvailable());
            QCOMPARE(each->latestVersion(), QStringLiteral("1.5.7"));
        }
        publish(QString());
        QVERIFY(offered(*u));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_packages.isValid());
        const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& v : { QStringLiteral("1.5.6"), QStringLiteral("1.5.7") }) {
            const QString binary
                = QStringLiteral(ORVIX_STANDIN_DIR "/update_standin_") + QString(v).remove(QLatin1Char('.'));
            QVERIFY(!runScript(QStringLiteral("package"), { binary, v, m_packages.path() }, env).isEmpty());
        }
        // A package whose binary reports another version is not made at all.
        QVERIFY(runScript(QStringLiteral("package"),
            { QStringLiteral(ORVIX_STANDIN_DIR "/update_standin_157"), QStringLiteral("1.5.8"),
                m_packages.path() },
            env)
                    .isEmpty());
        for (const QString& variant : { QStringLiteral("fails_check"), QStringLiteral("exits"),
                 QStringLiteral("silent"), QStringLiteral("crashes"), QStringLiteral("leaves_a_child"),
                 QStringLiteral("loses_its_binary") }) {
            const QString binary = QStringLiteral(ORVIX_STANDIN_DIR "/update_standin_157_") + variant;
            QVERIFY(!runScript(QStringLiteral("package"),
                { binary, QStringLiteral("1.5.7"), m_packages.filePath(variant) }, env)
                         .isEmpty());
        }
        qputenv("ORVIX_LINUX_FEED_URL",
            (SandboxTestMain::sandbox().url(QStringLiteral("base"))
                + QStringLiteral("/update/linux/newer.json"))
                .toUtf8());
    }

    void init()
    {
        // A home whose path a shell would split or expand: every script quotes it.
        m_home = std::make_unique<QTemporaryDir>(
            QDir::tempPath() + QStringLiteral("/orvix home 'q' $x `y`-XXXXXX"));
        QVERIFY(m_home->isValid());
        m_quits = 0;
        m_handoverMs = 60000;
        QVERIFY(QDir().mkpath(runtime()));
        QVERIFY(QFile::setPermissions(runtime(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime()));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_home->path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home->filePath(QStringLiteral(".local/share")));
        QVERIFY(!runScript(QStringLiteral("install"),
            { m_packages.filePath(QStringLiteral("orvix-dialer-1.5.6-linux.tar.gz")) }, env)
                     .isEmpty());
        QCOMPARE(version(launcher()), QStringLiteral("1.5.6"));
        const QString desktop
            = m_home->filePath(QStringLiteral(".local/share/applications/orvix-dialer.desktop"));
        QFile entry(desktop);
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QByteArray text = entry.readAll();
        QVERIFY(text.contains("MimeType=x-scheme-handler/tel;"));
        // Quoted as a desktop entry's Exec wants: \\, ", ` and $ escaped.
        QByteArray exec = launcher().toUtf8();
        for (const char c : { '\\', '"', '`', '$' })
            exec.replace(QByteArray(1, c), QByteArray("\\") + c);
        QVERIFY(text.contains("Exec=\"" + exec + "\" %u"));
        QVERIFY(QFileInfo::exists(
            m_home->filePath(QStringLiteral(".local/share/icons/hicolor/scalable/apps/orvix-dialer.svg"))));
        // The launcher is a script of the layout's own, and the version installed by hand ran well.
        QVERIFY(!QFileInfo(launcher()).isSymLink());
        QCOMPARE(readText(launcher()), readText(root() + QStringLiteral("/launcher")));
        QCOMPARE(readText(root() + QStringLiteral("/good")), QStringLiteral("1.5.6"));
    }

    void cleanup()
    {
        // Whatever the launcher left running in this home.
        for (const qint64 pid : processesIn(root()))
            ::kill(pid_t(pid), SIGKILL);
        QVERIFY(within(TestWaits::kCeilingMs, [&] { return processesIn(root()).isEmpty(); }));
    }

    void updatesToTheNextVersion()
    {
        publish(QString());
        // A version older than the running one's predecessor goes once the new one is up; the one
        // the launcher would switch back to stays.
        QVERIFY(QDir().mkpath(root() + QStringLiteral("/versions/1.5.5/bin")));
        QVERIFY(QDir().mkpath(root() + QStringLiteral("/versions/1.5.4/bin")));
        writeNote(root() + QStringLiteral("/good"), "1.5.4\n");
        auto u = makeUpdater();
        QCOMPARE(u->installRoot(), root());
        QVERIFY(offered(*u));
        u->downloadAndInstall();
        QVERIFY(QTest::qWaitFor([&] { return m_quits > 0 || u->state() == QLatin1String("error"); }, 30000));
        QCOMPARE(u->errorMessage(), QString());
        QCOMPARE(m_quits, 1);
        QCOMPARE(u->downloadPercent(), 100);
        QCOMPARE(version(launcher()), QStringLiteral("1.5.7"));
        QCOMPARE(QFile::symLinkTarget(root() + QStringLiteral("/current")),
            root() + QStringLiteral("/versions/1.5.7"));
        QCOMPARE(
            version(root() + QStringLiteral("/versions/1.5.6/bin/orvix-dialer")), QStringLiteral("1.5.6"));
        QCOMPARE(versions(),
            (QStringList { QStringLiteral("1.5.4"), QStringLiteral("1.5.6"), QStringLiteral("1.5.7") }));
        QVERIFY(QDir(m_home->filePath(QStringLiteral(".cache/orvix-dialer/updates"))).isEmpty());
    }

    // The running client stays, on the version it runs, and the profile reads the failure.
    void versionThatDoesNotStartIsNotKept_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<int>("handoverMs");
        QTest::addColumn<QString>("message");
        QTest::newRow("fails its start-up check")
            << "fails_check" << 60000 << "Version 1.5.7 was refused — it won't be offered again";
        QTest::newRow("exits before it is up")
            << "exits" << 60000 << "The new version didn't start — staying on this one";
        QTest::newRow("never says it is up")
            << "silent" << 1500 << "The new version didn't start — staying on this one";
        // Known well before the limit for "up": what the version left goes with it.
        QTest::newRow("exits before it is up, leaving a child with the handover")
            << "leaves_a_child" << 600000 << "The new version didn't start — staying on this one";
        // The launcher finds `current` damaged and starts the running version in its place: that
        // one is no new version up, whatever it says.
        QTest::newRow("no longer installed properly when the launcher starts it")
            << "loses_its_binary" << 600000 << "The new version didn't start — staying on this one";
    }
    void versionThatDoesNotStartIsNotKept()
    {
        QFETCH(QString, variant);
        QFETCH(int, handoverMs);
        QFETCH(QString, message);
        publish(variant);
        m_handoverMs = handoverMs;
        auto u = makeUpdater();
        QVERIFY(offered(*u));
        u->downloadAndInstall();
        QVERIFY(QTest::qWaitFor([&] { return m_quits > 0 || u->state() == QLatin1String("error"); }, 30000));
        QCOMPARE(u->state(), QStringLiteral("error"));
        QCOMPARE(u->errorMessage(), message);
        QVERIFY(!u->updateAvailable());
        QCOMPARE(m_quits, 0);
        QCOMPARE(version(launcher()), QStringLiteral("1.5.6"));
        QCOMPARE(versions(), QStringList { QStringLiteral("1.5.6") });
        // Nothing it started stays behind: not the launcher, not the new version under it.
        QVERIFY(within(TestWaits::kCeilingMs, [&] { return processesIn(root()).isEmpty(); }));
        notOfferedUntilTheFeedChanges(makeUpdater());
    }

    // A new version this machine could not even start is not the version's fault: the running
    // one stays, and the same archive is offered again.
    void versionThatCouldNotBeStartedStaysOnOffer()
    {
        publish(QString());
        // A launcher whose interpreter is missing: the exec itself fails.
        writeNote(root() + QStringLiteral("/launcher"), "#!/nonexistent/interpreter\n");
        QVERIFY(QFile::setPermissions(
            root() + QStringLiteral("/launcher"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        auto u = makeUpdater();
        QVERIFY(offered(*u));
        u->downloadAndInstall();
        QVERIFY(QTest::qWaitFor([&] { return m_quits > 0 || u->state() == QLatin1String("error"); }, 30000));
        QCOMPARE(u->errorMessage(), QStringLiteral("The install failed — please try again"));
        QVERIFY(u->updateAvailable());
        QCOMPARE(m_quits, 0);
        QCOMPARE(current(), root() + QStringLiteral("/versions/1.5.6"));
        QCOMPARE(versions(), QStringList { QStringLiteral("1.5.6") });
        QVERIFY(offered(*makeUpdater()));
    }

    // A version that crashes after it said "up": the installed launcher switches back from it
    // while on trial, starts the previous one, and that one tells the agent; after the trial a
    // crash is the version's own and nothing is switched.
    void crashAfterUpIsUndoneByTheLauncher_data()
    {
        QTest::addColumn<QString>("trialSeconds");
        QTest::addColumn<QString>("crashAfter");
        QTest::addColumn<bool>("undone");
        QTest::newRow("on trial") << "600"
                                  << "2000" << true;
        QTest::newRow("after the trial") << "1"
                                         << "good" << false;
    }
    void crashAfterUpIsUndoneByTheLauncher()
    {
        QFETCH(QString, trialSeconds);
        QFETCH(QString, crashAfter);
        QFETCH(bool, undone);
        publish(QStringLiteral("crashes"));
        updateInAClientOfItsOwn(trialSeconds, crashAfter);
        if (QTest::currentTestFailed())
            return;
        if (undone) {
            QVERIFY(within(TestWaits::kCeilingMs, [&] { return previousRuns(); }));
            QCOMPARE(current(), root() + QStringLiteral("/versions/1.5.6"));
            QCOMPARE(readText(root() + QStringLiteral("/good")), QStringLiteral("1.5.6"));

            // The client switched back to says so once, and is not offered the same archive again.
            auto u = makeUpdater();
            QCOMPARE(u->state(), QStringLiteral("error"));
            QCOMPARE(u->errorMessage(),
                QStringLiteral(
                    "Version 1.5.7 stopped soon after it started and was undone — you're on v1.5.6"));
            QVERIFY(!QFileInfo::exists(root() + QStringLiteral("/undone")));
            QCOMPARE(makeUpdater()->state(), QStringLiteral("idle"));
            notOfferedUntilTheFeedChanges(std::move(u));
        } else {
            QVERIFY(within(TestWaits::kCeilingMs, [&] { return processesIn(root()).isEmpty(); }));
            QCOMPARE(current(), root() + QStringLiteral("/versions/1.5.7"));
            QCOMPARE(readText(root() + QStringLiteral("/good")), QStringLiteral("1.5.7"));
            QVERIFY(!QFileInfo::exists(root() + QStringLiteral("/undone")));
        }
    }

    // A version that never says it is up is never good, however short the trial next to the
    // updater's wait for "up": the next version, crashing after "up", still has a way back.
    void neverUpThenCrashAfterUpEndsOnAWorkingClient()
    {
        qputenv("ORVIX_TRIAL_SECONDS", "1");
        const auto restore = qScopeGuard([] { qunsetenv("ORVIX_TRIAL_SECONDS"); });
        publish(QStringLiteral("silent"));
        m_handoverMs = 4000;
        auto u = makeUpdater();
        QVERIFY(offered(*u));
        u->downloadAndInstall();
        QVERIFY(QTest::qWaitFor([&] { return m_quits > 0 || u->state() == QLatin1String("error"); }, 30000));
        QCOMPARE(u->errorMessage(), QStringLiteral("The new version didn't start — staying on this one"));
        QCOMPARE(readText(root() + QStringLiteral("/good")), QStringLiteral("1.5.6"));
        QCOMPARE(versions(), QStringList { QStringLiteral("1.5.6") });
        u.reset();

        publish(QStringLiteral("crashes"));
        updateInAClientOfItsOwn(QStringLiteral("600"), QStringLiteral("2000"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(within(TestWaits::kCeilingMs, [&] { return previousRuns(); }));
        QCOMPARE(current(), root() + QStringLiteral("/versions/1.5.6"));
        QCOMPARE(readText(root() + QStringLiteral("/undone")), QStringLiteral("1.5.7"));
        // The marks of the launcher the updater ended have gone too.
        QCOMPARE(QDir(root()).entryList({ QStringLiteral(".trial-*") }, QDir::AllEntries | QDir::Hidden)
                + QDir(runtime()).entryList({ QStringLiteral("orvix-dialer-trial-*") }, QDir::AllEntries),
            QStringList());
    }

    // A version that never says it is up, installed by a client that is killed while it waits: the
    // launcher's own limit for "up" ends it and switches back, and the version switched back to
    // says so once and is not offered the same archive again. So does a signal that stops the launcher (which
    // then starts nothing), and a later start of the installed launcher once the one that ran it
    // is gone.
    void neverUpIsUndoneWhenItsUpdaterIsGone_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("the old client is killed while it waits") << "";
        QTest::newRow("then the launcher is signalled") << "signal";
        QTest::newRow("then a later start") << "laterStart";
    }
    void neverUpIsUndoneWhenItsUpdaterIsGone()
    {
        QFETCH(QString, then);
        publish(QStringLiteral("silent"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The launcher's limit runs out only once the old client has surely been killed: a ceiling,
        // as the tests' waits are, since a client still there would switch back itself.
        env.insert(QStringLiteral("ORVIX_UP_LIMIT_SECONDS"),
            QString::number(then.isEmpty() ? TestWaits::kCeilingMs / 1000 : 600));
        QProcess old;
        old.setProcessEnvironment(env);
        old.setProcessChannelMode(QProcess::ForwardedChannels);
        old.start(QStringLiteral(ORVIX_STANDIN_DIR "/update_client_156"),
            { root(), m_home->filePath(QStringLiteral(".cache/orvix-dialer/updates")), settingsFile() });
        QProcess later;
        const auto stop = qScopeGuard([&] {
            for (QProcess* p : { &old, &later }) {
                p->kill();
                p->waitForFinished(30000);
            }
        });
        // Installed, and started under the launcher.
        QVERIFY(within(60000, [&] {
            return current() == root() + QStringLiteral("/versions/1.5.7") && launcherProcess() > 0
                && !runningVersion(QStringLiteral("1.5.7")).isEmpty();
        }));
        old.kill();
        QVERIFY(old.waitForFinished(30000));
        const qint64 launcher = launcherProcess();
        QVERIFY(launcher > 0);
        if (then == QLatin1String("signal")) {
            QVERIFY(::kill(pid_t(launcher), SIGTERM) == 0);
            QVERIFY(within(60000, [&] { return processesIn(root()).isEmpty(); }));
        } else if (then == QLatin1String("laterStart")) {
            // Gone without a word; the version it ran may run on, unwatched.
            QVERIFY(::kill(pid_t(launcher), SIGKILL) == 0);
            QVERIFY(within(TestWaits::kCeilingMs, [&] { return launcherProcess() == 0; }));
            QCOMPARE(current(), root() + QStringLiteral("/versions/1.5.7"));
            env.insert(QStringLiteral("ORVIX_UP_LIMIT_SECONDS"), QStringLiteral("3"));
            later.setProcessEnvironment(env);
            later.start(this->launcher(), {});
            QVERIFY(later.waitForStarted());
        }
        if (then != QLatin1String("signal"))
            QVERIFY(within(60000, [&] { return runningVersion(QStringLiteral("1.5.6")).size() == 1; }));
        QCOMPARE(current(), root() + QStringLiteral("/versions/1.5.6"));
        QCOMPARE(readText(root() + QStringLiteral("/good")), QStringLiteral("1.5.6"));

        auto u = makeUpdater();
        QCOMPARE(u->errorMessage(),
            QStringLiteral("Version 1.5.7 stopped soon after it started and was undone — you're on v1.5.6"));
        notOfferedUntilTheFeedChanges(std::move(u));
    }

    // Quitting while the new version is still starting leaves the running one in `current`.
    void quitDuringTheHandoverSwitchesBack()
    {
        publish(QStringLiteral("silent"));
        auto u = makeUpdater();
        QVERIFY(offered(*u));
        u->downloadAndInstall();
        QVERIFY(QTest::qWaitFor([&] { return version(launcher()) == QLatin1String("1.5.7"); }, 30000));
        QCOMPARE(u->state(), QStringLiteral("installing"));
        u.reset();
        QCOMPARE(version(launcher()), QStringLiteral("1.5.6"));
        QCOMPARE(versions(), QStringList { QStringLiteral("1.5.6") });
        QCOMPARE(m_quits, 0);
    }

    // The launcher runs only a real binary of the layout that `current` names plainly; in place of
    // anything else it starts an installed version (here the one installed by hand, as `good` names
    // none) and points `current` at it.
    void launcherRunsOnlyTheLayout_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("plant");
        QTest::addColumn<bool>("runs"); // else 1.5.6 runs in its place
        QTest::newRow("a version of the layout") << "versions/1.5.8"
                                                 << "dir" << true;
        QTest::newRow("current names a path outside") << "ABSOLUTE"
                                                      << "" << false;
        QTest::newRow("current climbs out") << "versions/../../outside"
                                            << "" << false;
        QTest::newRow("the version is a link") << "versions/1.5.8"
                                               << "version-link" << false;
        QTest::newRow("the binary is a link") << "versions/1.5.8"
                                              << "binary-link" << false;
    }
    void launcherRunsOnlyTheLayout()
    {
        QFETCH(QString, target);
        QFETCH(QString, plant);
        QFETCH(bool, runs);
        // A program that leaves a mark when run, outside the layout (where `current/..` leads).
        const QString outside = QFileInfo(root()).path() + QStringLiteral("/outside");
        QVERIFY(QDir().mkpath(outside + QStringLiteral("/bin")));
        QFile program(outside + QStringLiteral("/bin/orvix-dialer"));
        QVERIFY(program.open(QIODevice::WriteOnly));
        program.write("#!/bin/sh\ntouch \"$ORVIX_TEST_MARK\"\n");
        program.close();
        QVERIFY(program.setPermissions(program.permissions() | QFile::ExeOwner));
        const QString version = root() + QStringLiteral("/versions/1.5.8");
        if (plant == QLatin1String("dir")) {
            QVERIFY(QDir().mkpath(version + QStringLiteral("/bin")));
            QVERIFY(program.copy(version + QStringLiteral("/bin/orvix-dialer")));
        } else if (plant == QLatin1String("version-link")) {
            QVERIFY(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(version).constData())
                == 0);
        } else if (plant == QLatin1String("binary-link")) {
            QVERIFY(QDir().mkpath(version + QStringLiteral("/bin")));
            QVERIFY(::symlink(QFile::encodeName(program.fileName()).constData(),
                        QFile::encodeName(version + QStringLiteral("/bin/orvix-dialer")).constData())
                == 0);
        }
        // Taken as the version that ran well, so the program's own quick exit is not a failed trial.
        writeNote(root() + QStringLiteral("/good"), "1.5.8\n");
        const QString link = root() + QStringLiteral("/current");
        QVERIFY(QFile::remove(link));
        const QString to = target == QLatin1String("ABSOLUTE") ? outside : target;
        QVERIFY(::symlink(QFile::encodeName(to).constData(), QFile::encodeName(link).constData()) == 0);

        const QString mark = m_home->filePath(QStringLiteral("ran"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORVIX_TEST_MARK"), mark);
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(launcher(), {});
        if (runs) {
            QVERIFY(p.waitForFinished(30000));
            QCOMPARE(p.exitCode(), 0);
            QVERIFY(QFileInfo::exists(mark));
            return;
        }
        QVERIFY(within(
            TestWaits::kCeilingMs, [&] { return runningVersion(QStringLiteral("1.5.6")).size() == 1; }));
        QVERIFY(!QFileInfo::exists(mark));
        QCOMPARE(current(), root() + QStringLiteral("/versions/1.5.6"));
    }

    // A version on trial that fails after the one it would go back to was removed stays current:
    // a link to nothing would start nothing at all.
    void trialKeepsCurrentWhenTheGoodVersionIsGone()
    {
        const QString version = root() + QStringLiteral("/versions/1.5.8");
        QVERIFY(QDir().mkpath(version + QStringLiteral("/bin")));
        writeNote(version + QStringLiteral("/bin/orvix-dialer"),
            "#!/bin/sh\nrm -rf \"$ORVIX_TEST_GONE\"\nexit 3\n");
        QVERIFY(QFile::setPermissions(version + QStringLiteral("/bin/orvix-dialer"),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString link = root() + QStringLiteral("/current");
        QVERIFY(QFile::remove(link));
        QVERIFY(::symlink("versions/1.5.8", QFile::encodeName(link).constData()) == 0);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORVIX_TEST_GONE"), root() + QStringLiteral("/versions/1.5.6"));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(launcher(), {});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 3);
        QVERIFY(p.readAllStandardError().contains("1.5.6 is no longer installed"));
        QCOMPARE(current(), version);
        QVERIFY(!QFileInfo::exists(root() + QStringLiteral("/undone")));
    }

    void waitsForTheAgentToBeFree()
    {
        publish(QString());
        auto u = makeUpdater();
        u->setBusy(true);
        QVERIFY(offered(*u));
        u->downloadAndInstall();
        QVERIFY(QTest::qWaitFor([&] { return u->state() != QLatin1String("downloading"); }, 30000));
        // Verified and held: while the agent is busy nothing is switched and nothing restarts.
        QCOMPARE(u->state(), QStringLiteral("ready"));
        QCOMPARE(version(launcher()), QStringLiteral("1.5.6"));
        QCOMPARE(m_quits, 0);
        u->downloadAndInstall();
        u->checkForUpdates();
        QCOMPARE(u->state(), QStringLiteral("ready"));

        // Installed beside the window's work once the agent is free.
        u->setBusy(false);
        QVERIFY(within(30000, [&] { return version(launcher()) == QLatin1String("1.5.7"); }));
        QVERIFY(QTest::qWaitFor([&] { return m_quits > 0; }, 30000));
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestUpdateEndToEnd)
#include "tst_UpdateEndToEnd.moc"

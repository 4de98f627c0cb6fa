// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// An update from 1.5.6 to 1.5.7 of real packages made by scripts/package, installed by
// scripts/install into a temporary home and served by the sandbox's feed. The packaged binaries
// are small stand-ins that report the version they were built as (the client's own binary
// reports only the version of this build) and pass or fail the start-up check and the handover.
// Also: a version that does not start is switched back from, and nothing is installed or
// restarted while the agent is busy.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

#include "LinuxInstaller.h"
#include "LinuxUpdater.h"
#include "SandboxTestMain.h"

namespace {
const QString kScripts = QStringLiteral(ORVIX_SOURCE_DIR "/scripts/");

QString runScript(const QString& script, const QStringList& args, const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(kScripts + script, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning().noquote() << script << p.readAllStandardError();
        return QString();
    }
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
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

    std::unique_ptr<LinuxUpdater> makeUpdater()
    {
        LinuxUpdater::Options o;
        o.currentVersion = QStringLiteral("1.5.6");
        o.installRoot = LinuxInstaller::rootForExecutable(launcher());
        o.downloadParent = m_home->filePath(QStringLiteral(".cache/orvix-dialer/updates"));
        o.timers = false;
        o.handoverMs = m_handoverMs;
        o.quit = [this] { ++m_quits; };
        return std::make_unique<LinuxUpdater>(&m_nam, o);
    }
    static bool offered(LinuxUpdater& u)
    {
        u.checkForUpdates();
        return QTest::qWaitFor([&] { return u.state() == QLatin1String("available"); }, 10000);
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
    QStringList versions() const
    {
        return QDir(root() + QStringLiteral("/versions"))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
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
        for (const QString& variant :
            { QStringLiteral("fails_check"), QStringLiteral("exits"), QStringLiteral("silent") }) {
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
        m_home = std::make_unique<QTemporaryDir>();
        QVERIFY(m_home->isValid());
        m_quits = 0;
        m_handoverMs = 60000;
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
        QVERIFY(text.contains("Exec=\"" + launcher().toUtf8() + "\" %u"));
        QVERIFY(QFileInfo::exists(
            m_home->filePath(QStringLiteral(".local/share/icons/hicolor/scalable/apps/orvix-dialer.svg"))));
    }

    void updatesToTheNextVersion()
    {
        publish(QString());
        // A version older than the running one's predecessor goes once the new one is up.
        QVERIFY(QDir().mkpath(root() + QStringLiteral("/versions/1.5.5/bin")));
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
        QCOMPARE(versions(), (QStringList { QStringLiteral("1.5.6"), QStringLiteral("1.5.7") }));
        QVERIFY(QDir(m_home->filePath(QStringLiteral(".cache/orvix-dialer/updates"))).isEmpty());
    }

    // The running client stays, on the version it runs, and the profile reads the failure.
    void versionThatDoesNotStartIsNotKept_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<int>("handoverMs");
        QTest::addColumn<QString>("message");
        QTest::newRow("fails its start-up check")
            << "fails_check" << 60000 << "The install failed — please try again";
        QTest::newRow("exits before it is up")
            << "exits" << 60000 << "The new version didn't start — staying on this one";
        QTest::newRow("never says it is up")
            << "silent" << 1500 << "The new version didn't start — staying on this one";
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
        QVERIFY(u->updateAvailable());
        QCOMPARE(m_quits, 0);
        QCOMPARE(version(launcher()), QStringLiteral("1.5.6"));
        QCOMPARE(versions(), QStringList { QStringLiteral("1.5.6") });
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

        u->setBusy(false);
        QCOMPARE(version(launcher()), QStringLiteral("1.5.7"));
        QVERIFY(QTest::qWaitFor([&] { return m_quits > 0; }, 30000));
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestUpdateEndToEnd)
#include "tst_UpdateEndToEnd.moc"

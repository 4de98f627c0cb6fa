// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// An update from 1.5.6 to 1.5.7 of real packages made by scripts/package, installed by
// scripts/install into a temporary home and served by the sandbox's feed. The packaged binaries
// are small stand-ins that report the version they were built as (the client's own binary
// reports only the version of this build). Also: nothing is installed or restarted during a call.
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
    QString m_restartProgram;
    QStringList m_restartArgs;

    QString launcher() const { return m_home->filePath(QStringLiteral(".local/bin/orvix-dialer")); }
    QString root() const { return m_home->filePath(QStringLiteral(".local/share/orvix-dialer")); }

    std::unique_ptr<LinuxUpdater> makeUpdater()
    {
        LinuxUpdater::Options o;
        o.currentVersion = QStringLiteral("1.5.6");
        o.installRoot = LinuxInstaller::rootForExecutable(launcher());
        o.downloadParent = m_home->filePath(QStringLiteral(".cache/orvix-dialer/updates"));
        o.timers = false;
        o.restart = [this](const QString& program, const QStringList& args) {
            m_restartProgram = program;
            m_restartArgs = args;
        };
        return std::make_unique<LinuxUpdater>(&m_nam, o);
    }
    static bool offered(LinuxUpdater& u)
    {
        u.checkForUpdates();
        return QTest::qWaitFor([&] { return u.state() == QLatin1String("available"); }, 10000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_packages.isValid());
        const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& v : { QStringLiteral("1.5.6"), QStringLiteral("1.5.7") }) {
            const QString binary = QStringLiteral(ORVIX_STANDIN_DIR "/update_standin_") + QString(v).remove(QLatin1Char('.'));
            QVERIFY(!runScript(QStringLiteral("package"), { binary, v, m_packages.path() }, env).isEmpty());
        }
        // A package whose binary reports another version is not made at all.
        QVERIFY(runScript(QStringLiteral("package"),
            { QStringLiteral(ORVIX_STANDIN_DIR "/update_standin_157"), QStringLiteral("1.5.8"), m_packages.path() }, env)
                    .isEmpty());
        const QJsonObject published = SandboxTestMain::sandbox().admin("POST", QStringLiteral("update/publish"),
            { { "path", m_packages.filePath(QStringLiteral("orvix-dialer-1.5.7-linux.tar.gz")) }, { "version", "1.5.7" } });
        QVERIFY(published.value(QStringLiteral("size")).toInt() > 0);
        qputenv("ORVIX_LINUX_FEED_URL",
            (SandboxTestMain::sandbox().url(QStringLiteral("base")) + QStringLiteral("/update/linux/newer.json")).toUtf8());
    }

    void init()
    {
        m_home = std::make_unique<QTemporaryDir>();
        QVERIFY(m_home->isValid());
        m_restartProgram.clear();
        m_restartArgs.clear();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_home->path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home->filePath(QStringLiteral(".local/share")));
        QVERIFY(!runScript(QStringLiteral("install"), { m_packages.filePath(QStringLiteral("orvix-dialer-1.5.6-linux.tar.gz")) }, env)
                     .isEmpty());
        QCOMPARE(version(launcher()), QStringLiteral("1.5.6"));
        const QString desktop = m_home->filePath(QStringLiteral(".local/share/applications/orvix-dialer.desktop"));
        QFile entry(desktop);
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QByteArray text = entry.readAll();
        QVERIFY(text.contains("MimeType=x-scheme-handler/tel;"));
        QVERIFY(text.contains("Exec=\"" + launcher().toUtf8() + "\" %u"));
        QVERIFY(QFileInfo::exists(m_home->filePath(QStringLiteral(".local/share/icons/hicolor/scalable/apps/orvix-dialer.svg"))));
    }

    void updatesToTheNextVersion()
    {
        auto u = makeUpdater();
        QCOMPARE(u->installRoot(), root());
        QVERIFY(offered(*u));
        u->downloadAndInstall();
        QVERIFY(QTest::qWaitFor([&] { return !m_restartProgram.isEmpty() || u->state() == QLatin1String("error"); }, 30000));
        QCOMPARE(u->errorMessage(), QString());
        QCOMPARE(u->downloadPercent(), 100);
        QCOMPARE(m_restartProgram, root() + QStringLiteral("/current/bin/orvix-dialer"));
        QCOMPARE(m_restartArgs, (QStringList { QStringLiteral("--wait-pid"), QString::number(::getpid()) }));
        QCOMPARE(version(launcher()), QStringLiteral("1.5.7"));
        QCOMPARE(QFile::symLinkTarget(root() + QStringLiteral("/current")), root() + QStringLiteral("/versions/1.5.7"));
        QCOMPARE(version(root() + QStringLiteral("/versions/1.5.6/bin/orvix-dialer")), QStringLiteral("1.5.6"));
        QVERIFY(QDir(m_home->filePath(QStringLiteral(".cache/orvix-dialer/updates"))).isEmpty());
    }

    void waitsForTheCallToEnd()
    {
        auto u = makeUpdater();
        u->setCallActive(true);
        QVERIFY(offered(*u));
        u->downloadAndInstall();
        QVERIFY(QTest::qWaitFor([&] { return u->state() != QLatin1String("downloading"); }, 30000));
        // Verified and held: with a call up nothing is switched and nothing restarts.
        QCOMPARE(u->state(), QStringLiteral("ready"));
        QVERIFY(m_restartProgram.isEmpty());
        QCOMPARE(version(launcher()), QStringLiteral("1.5.6"));
        u->downloadAndInstall();
        u->checkForUpdates();
        QCOMPARE(u->state(), QStringLiteral("ready"));

        u->setCallActive(false);
        QCOMPARE(m_restartProgram, root() + QStringLiteral("/current/bin/orvix-dialer"));
        QCOMPARE(version(launcher()), QStringLiteral("1.5.7"));
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestUpdateEndToEnd)
#include "tst_UpdateEndToEnd.moc"

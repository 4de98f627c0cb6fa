// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The check the installer makes of a new version before switching to it: the client's own
// "--self-check" loads the main window offscreen and exits 0, leaving nothing behind in the home
// it was given (no log, no settings, no single-instance socket) and contacting no service.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestUpdateSelfCheck : public QObject
{
    Q_OBJECT

private slots:
    void loadsTheWindowAndLeavesNothingBehind()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        for (const char* name : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME" })
            env.insert(QString::fromLatin1(name), home.filePath(QString::fromLatin1(name)));
        // Where the single-instance socket would go.
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        QProcess client;
        client.setProcessEnvironment(env);
        client.setStandardOutputFile(QProcess::nullDevice());
        client.setStandardErrorFile(QProcess::nullDevice());
        client.start(QStringLiteral(ORVIX_CLIENT), { QStringLiteral("--self-check") });
        const bool finished = client.waitForFinished(90000);
        if (!finished) {
            client.kill();
            client.waitForFinished();
        }
        QVERIFY(finished);
        QCOMPARE(client.exitStatus(), QProcess::NormalExit);
        QCOMPARE(client.exitCode(), 0);
        for (const QString& dir : { home.path(), runtime.path() })
            QCOMPARE(
                QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System),
                QStringList());
    }
};

QTEST_GUILESS_MAIN(TestUpdateSelfCheck)
#include "tst_UpdateSelfCheck.moc"

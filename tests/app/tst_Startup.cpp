// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "SingleInstance.h"
#include "TestEnv.h"
#include "TestWaits.h"

// Drives the real executable: start-up, the single-instance hand-over and the log it leaves.
class TestStartup : public QObject
{
    Q_OBJECT
    QString m_log;

    // The executable's path comes from the test's command, not built in.
    static QString dialer() { return qEnvironmentVariable("ORVIX_DIALER_EXE"); }

    QByteArray log() const
    {
        QFile f(m_log);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    bool waitForLog(const QByteArray& text, int ms = TestWaits::kCeilingMs) const
    {
        QDeadlineTimer deadline(ms);
        while (!log().contains(text)) {
            if (deadline.hasExpired())
                return false;
            QTest::qWait(50);
        }
        return true;
    }

    static int runSecond(
        const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(dialer(), args);
        if (!p.waitForFinished(TestWaits::kCeilingMs)) {
            p.kill();
            return -999;
        }
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -998;
    }

private slots:
    void initTestCase()
    {
        TestEnv::isolate();
        m_log = qEnvironmentVariable("ORVIX_LOG_DIR") + QStringLiteral("/orvixdialer-debug.log");
        // Every service the application reaches at start-up points at a closed port on loopback:
        // the test must not look up or contact the built-in hosts.
        const QByteArray nowhere = "http://127.0.0.1:9";
        for (const char* name : { "ORVIX_GQL", "ORVIX_ZEPHEL_GQL", "ORVIX_CAPTCHA_BASE",
                 "ORVIX_CAMPAIGN_BASE", "ORVIX_CALL_CONTROL_BASE", "ORVIX_VANTOR_BASE", "ORVIX_LINE_BASE" })
            qputenv(name, nowhere);
        qputenv("ORVIX_PROBE_ADDRESS", "127.0.0.1:9");
    }

    void secondInstanceHandsOverAndExits()
    {
        // A link that holds no number is refused where it lands, in the first start or handed on.
        const QByteArray refusal = "[App] a tel: link held no number that can be dialled — nothing filled";
        QProcess first;
        first.start(dialer(), { QStringLiteral("tel:*#06#") });
        QVERIFY(first.waitForStarted());
        QVERIFY2(waitForLog("QML loaded OK, entering event loop"), log().constData());
        // The server listens a moment after the window loads; wait until the socket is there.
        QTRY_VERIFY(QFileInfo::exists(SingleInstance::socketPath()));
        QVERIFY2(waitForLog(refusal), log().constData());

        QCOMPARE(runSecond({ QStringLiteral("tel:%2B1%20555%200100") }), 0);
        QCOMPARE(runSecond({}), 0);
        QCOMPARE(runSecond({ QStringLiteral("tel:javascript:alert(1)") }), 0);
        QTRY_COMPARE(log().count(refusal), 2);

        QProcessEnvironment debug = QProcessEnvironment::systemEnvironment();
        debug.insert(QStringLiteral("ORVIX_DEBUG"), QStringLiteral("0"));
        QCOMPARE(runSecond({}, debug), 0);

        const QByteArray text = log();
        QCOMPARE(text.count("main() start"), 5);
        QCOMPARE(text.count("loading QML module…"), 1);
        QVERIFY(text.contains(" ORVIX DIALER — DEBUG MODE (ORVIX_DEBUG=1)"));
        QVERIFY(text.contains(" are logged verbosely. Log file: " + m_log.toUtf8()));
        QCOMPARE(first.state(), QProcess::Running);

        first.terminate();
        QVERIFY(first.waitForFinished(TestWaits::kCeilingMs));
    }

    // A link that is not one whole number the dialer calls is refused where it lands, and the
    // agent is told: at a cold start, handed on by a later start, or written to the socket raw.
    void noWholeNumberIsRefusedWhereItLands()
    {
        const QByteArray refusal = "[App] a tel: link held no number that can be dialled — nothing filled";
        const QByteArray loaded = "QML loaded OK, entering event loop";
        const qsizetype starts = log().count(loaded);
        qsizetype refusals = log().count(refusal);
        QProcess first;
        first.start(
            dialer(), { QStringLiteral("tel:+") + QString(1100, QLatin1Char('9')) });
        QVERIFY(first.waitForStarted());
        QTRY_VERIFY2(log().count(loaded) > starts, log().constData());
        QTRY_VERIFY(QFileInfo::exists(SingleInstance::socketPath()));
        ++refusals;
        QTRY_COMPARE(log().count(refusal), refusals);

        const QStringList laterLinks { QStringLiteral("tel:0;phone-context=+44"),
            QStringLiteral("tel:") + QString(40000, QLatin1Char('9')) };
        for (const QString& link : laterLinks) {
            QCOMPARE(runSecond({ link }), 0);
            ++refusals;
            QTRY_COMPARE(log().count(refusal), refusals);
        }
        const QList<QByteArray> rawWrites { "call abc 98123 def 45693 now", QByteArray(2000, '9') };
        for (const QByteArray& raw : rawWrites) {
            QLocalSocket writer;
            writer.connectToServer(SingleInstance::socketPath());
            QVERIFY(writer.waitForConnected(TestWaits::kCeilingMs));
            writer.write(raw);
            while (writer.bytesToWrite() > 0 && writer.waitForBytesWritten(TestWaits::kCeilingMs)) { }
            writer.disconnectFromServer();
            ++refusals;
            QTRY_COMPARE(log().count(refusal), refusals);
        }
        QCOMPARE(first.state(), QProcess::Running);

        first.terminate();
        QVERIFY(first.waitForFinished(TestWaits::kCeilingMs));
    }

    // A quit ends the process once its own shutdown is done, without the exit's clean-up of the
    // libraries' statics: Qt Multimedia's PulseAudio backend disconnects there while its thread may
    // still be dispatching, and libpulse then aborts the process. The dynamic linker's trace names
    // each library whose statics are set up and cleaned up.
    void quitSkipsTheLibrariesCleanUp()
    {
        QTemporaryDir trace;
        QVERIFY(trace.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
        env.insert(QStringLiteral("LD_DEBUG_OUTPUT"), trace.filePath(QStringLiteral("ld")));
        const qsizetype started = log().count("QML loaded OK, entering event loop");
        QProcess app;
        app.setProcessEnvironment(env);
        app.start(dialer());
        QVERIFY(app.waitForStarted());
        const qint64 pid = app.processId();
        QTRY_VERIFY(log().count("QML loaded OK, entering event loop") > started);
        app.terminate();
        QVERIFY(app.waitForFinished(30000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);

        QFile file(trace.filePath(QStringLiteral("ld.%1").arg(pid)));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QStringList init, fini;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            if (line.contains(QLatin1String("calling init: ")))
                init << line;
            else if (line.contains(QLatin1String("calling fini: ")))
                fini << line;
        }
        const QString multimedia = QStringLiteral("libQt6Multimedia.so");
        QVERIFY2(!init.filter(multimedia).isEmpty(), qPrintable(init.join('\n')));
        QVERIFY2(fini.filter(multimedia).isEmpty(), qPrintable(fini.join('\n')));
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_Startup.moc"

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The sandbox tests' wrapper when its child dies by a signal: it names the signal, and a crash
// leaves a backtrace, so that a crash is never silent and can be told from a kill.
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <csignal>

class TestSandboxTestMain : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Qt Test's own report of a crash in a test function takes its backtrace with gdb too.
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("gdb")).isEmpty(),
            "gdb is not on PATH (scripts/setup installs it)");
    }

    void childEndedBySignal_data()
    {
        QTest::addColumn<QString>("function"); // of the child's test object
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("said");
        QTest::addColumn<bool>("backtrace");

        QTest::newRow("fault in a test function")
            << "faults" << SIGSEGV << "crashed: signal 11 (SIGSEGV)" << true;
        QTest::newRow("abort in a test function")
            << "aborts" << SIGABRT << "crashed: signal 6 (SIGABRT)" << true;
        QTest::newRow("fault before the tests")
            << "faultsBeforeTheTests" << SIGSEGV << "crashed: signal 11 (SIGSEGV)" << true;
        QTest::newRow("killed from outside")
            << "isKilled" << SIGKILL << "was killed: signal 9 (SIGKILL), sent from outside" << false;
    }

    void childEndedBySignal()
    {
        QFETCH(QString, function);
        QFETCH(int, signal);
        QFETCH(QString, said);
        QFETCH(bool, backtrace);
        QProcess wrapper;
        wrapper.setProcessChannelMode(QProcess::MergedChannels);
        wrapper.start(QStringLiteral(CRASHING_CHILD), { function });
        // The sandbox's start and gdb's attach take seconds each on a busy machine.
        QVERIFY(wrapper.waitForFinished(150000));
        const QString out = QString::fromLocal8Bit(wrapper.readAll());
        QCOMPARE(wrapper.exitStatus(), QProcess::NormalExit);
        QCOMPARE(wrapper.exitCode(), 128 + signal);
        const bool named = out.contains(QStringLiteral("FAIL!  : the test process ") + said);
        // A frame of gdb's backtrace: "#4  crashWith () at …" or "#4  0x… in crashWith () at …".
        const QRegularExpression frame(
            QStringLiteral("^#\\d+ .*\\bcrashWith \\("), QRegularExpression::MultilineOption);
        const bool traced = out.contains(frame);
        if (!named || traced != backtrace)
            qWarning().noquote() << out;
        QVERIFY2(named, "the wrapper did not name the signal (its output is above)");
        QCOMPARE(traced, backtrace);
    }
};

QTEST_GUILESS_MAIN(TestSandboxTestMain)
#include "tst_SandboxTestMain.moc"

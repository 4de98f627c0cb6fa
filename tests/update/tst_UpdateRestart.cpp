// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The restarted client waits for the process it replaces to exit before it takes the
// single-instance socket.
#include <QFile>
#include <QProcess>
#include <QTest>

#include "SingleInstance.h"

namespace {
// Counts a zombie as gone: an exited child keeps its /proc entry until its parent reaps it, so the
// entry alone does not prove that the process still runs.
bool running(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The command name sits in parentheses and may itself hold spaces or a ')', so the state is
    // found from the last one: in "42 (sleep) S 1" two characters past it is "S".
    return line.mid(line.lastIndexOf(')') + 2, 1) != "Z";
}
} // namespace

class TestUpdateRestart : public QObject
{
    Q_OBJECT

private slots:
    void withoutTheArgumentNothingWaits()
    {
        QVERIFY(SingleInstance::waitForPredecessor({ QStringLiteral("orvix-dialer") }, 0));
        // An id that is not a number counts as nothing to wait for, so even a limit of 0 gives
        // true.
        QVERIFY(SingleInstance::waitForPredecessor({ QStringLiteral("orvix-dialer"), QStringLiteral("--wait-pid"),
                                                        QStringLiteral("not-a-pid") },
            0));
    }

    void waitsUntilThePredecessorHasExited()
    {
        QProcess old;
        old.start(QStringLiteral("/bin/sleep"), { QStringLiteral("1") });
        QVERIFY(old.waitForStarted());
        const qint64 pid = old.processId();
        QVERIFY(running(pid));
        QVERIFY(SingleInstance::waitForPredecessor(
            { QStringLiteral("orvix-dialer"), SingleInstance::kWaitPidArgument, QString::number(pid) }, 60000));
        // Looked at before waitForFinished(), which would itself wait for the exit and so hide a
        // return that came too early.
        QVERIFY(!running(pid));
        old.waitForFinished();
    }

    void givesUpOnAPredecessorThatStays()
    {
        QProcess old;
        old.start(QStringLiteral("/bin/sleep"), { QStringLiteral("60") });
        QVERIFY(old.waitForStarted());
        QVERIFY(!SingleInstance::waitForPredecessor(
            { QStringLiteral("orvix-dialer"), SingleInstance::kWaitPidArgument, QString::number(old.processId()) }, 100));
        // Giving up must leave the predecessor alive; the test ends it itself.
        QVERIFY(running(old.processId()));
        old.kill();
        old.waitForFinished();
    }
};

QTEST_GUILESS_MAIN(TestUpdateRestart)
#include "tst_UpdateRestart.moc"

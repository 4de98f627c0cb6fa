// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "SandboxTestMain.h"
#include "SystemInfo.h"
#include "TestEnv.h"
#include "TestWaits.h"

namespace {
QVariantMap rowOf(const SystemInfo& info, const QString& key)
{
    for (const QVariant& r : info.checks()) {
        if (r.toMap().value(QStringLiteral("key")) == key)
            return r.toMap();
    }
    return {};
}

// A port on loopback that takes no connection: its backlog of one is filled and never accepted,
// so a further connect waits for an answer that never comes. The descriptors close with it.
struct SilentPort
{
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    int filler = ::socket(AF_INET, SOCK_STREAM, 0);
    quint16 port = 0;

    SilentPort()
    {
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof addr;
        if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), length) != 0 || ::listen(listener, 0) != 0
            || ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &length) != 0
            || ::connect(filler, reinterpret_cast<sockaddr*>(&addr), length) != 0)
            return;
        port = ntohs(addr.sin_port);
    }
    // Accepts the connection that fills the backlog, so the next one is taken.
    bool takeOne()
    {
        const int taken = ::accept(listener, nullptr, nullptr);
        if (taken < 0)
            return false;
        ::close(taken);
        return true;
    }
    ~SilentPort()
    {
        ::close(filler);
        ::close(listener);
    }
};

quint16 closedPort()
{
    QTcpServer server;
    return server.listen(QHostAddress::LocalHost) ? server.serverPort() : 0;
}
} // namespace

class TestSystemInfo : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { TestEnv::isolate(); }

    void cpuStatus_data()
    {
        QTest::addColumn<int>("cores");
        QTest::addColumn<QString>("status");
        QTest::newRow("unknown") << 0 << "fail";
        QTest::newRow("one") << 1 << "fail";
        QTest::newRow("two") << 2 << "warn";
        QTest::newRow("three") << 3 << "warn";
        QTest::newRow("four") << 4 << "pass";
    }

    void cpuStatus()
    {
        QFETCH(int, cores);
        QFETCH(QString, status);
        QCOMPARE(SystemInfo::cpuStatus(cores), status);
    }

    void probeAddressComesFromTheSandbox()
    {
        const auto [host, port] = SystemInfo::probeAddress();
        QCOMPARE(host, QStringLiteral("127.0.0.1"));
        QVERIFY(port != 443);
    }

    void rowsAndVerdict()
    {
        SystemInfo info(nullptr);
        QCOMPARE(info.checks().size(), 6);
        QStringList keys;
        for (const QVariant& r : info.checks())
            keys << r.toMap().value(QStringLiteral("key")).toString();
        QCOMPARE(keys, (QStringList { "os", "ram", "cpu", "mic", "speaker", "net" }));
        QCOMPARE(rowOf(info, "net").value("value").toString(), QStringLiteral("Checking…"));
        QCOMPARE(rowOf(info, "net").value("status").toString(), QStringLiteral("warn"));
        // Without an audio-device manager there is neither microphone nor speaker.
        QCOMPARE(rowOf(info, "mic").value("value").toString(), QStringLiteral("Not found"));
        QCOMPARE(rowOf(info, "speaker").value("status").toString(), QStringLiteral("fail"));
        QCOMPARE(info.overall(), QStringLiteral("fail"));
        QCOMPARE(info.summary(), QStringLiteral("This PC does not meet some requirements"));
        QCOMPARE(rowOf(info, "ram").value("value").toString(), QStringLiteral("Unknown"));

        QSignalSpy changed(&info, &SystemInfo::changed);
        QVERIFY(changed.wait(SystemInfo::kProbeTimeoutMs + TestWaits::kCeilingMs));
        QCOMPARE(rowOf(info, "net").value("value").toString(), QStringLiteral("Connected"));
        QCOMPARE(rowOf(info, "net").value("status").toString(), QStringLiteral("pass"));

        info.refresh();
        info.refresh();
        QCOMPARE(changed.count(), 3); // each refresh rebuilds at once
        // The second replaces the probe the first started: one result.
        QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 4, SystemInfo::kProbeTimeoutMs + TestWaits::kCeilingMs);
        QCOMPARE(rowOf(info, "net").value("value").toString(), QStringLiteral("Connected"));
    }

    // A probe still running when the agent checks again is replaced: its late failure never
    // overwrites what the newer probe found. Without a newer probe the same failure shows, within
    // the time this waits.
    void anOlderProbeDoesNotOverwriteANewerOne_data()
    {
        QTest::addColumn<bool>("checkedAgain");
        QTest::addColumn<QString>("value");
        QTest::newRow("not checked again") << false << "Not connected";
        QTest::newRow("checked again, connected") << true << "Connected";
    }
    void anOlderProbeDoesNotOverwriteANewerOne()
    {
        QFETCH(bool, checkedAgain);
        QFETCH(QString, value);
        constexpr int kTimeoutMs = 800;
        SilentPort silent;
        QVERIFY(silent.port != 0);
        QElapsedTimer started;
        started.start();
        SystemInfo info(nullptr, { QStringLiteral("127.0.0.1"), silent.port, kTimeoutMs });
        QCOMPARE(rowOf(info, "net").value("value").toString(), QStringLiteral("Checking…"));
        if (checkedAgain) {
            // The connection comes back: the port takes the next connection at once.
            QVERIFY(silent.takeOne());
            info.refresh();
            QTRY_COMPARE(rowOf(info, "net").value("value").toString(), value);
            // Past the first probe's limit.
            QTest::qWait(int(qMax<qint64>(0, kTimeoutMs + 400 - started.elapsed())));
        }
        QTRY_COMPARE(rowOf(info, "net").value("value").toString(), value);
    }

    // A probe that cannot connect, refused or unanswered, shows the connection as failed with
    // what to do; checking again shows the check running, then its result again.
    void internetRowSaysWhatTheProbeFound_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("status");
        QTest::newRow("reachable") << "sandbox"
                                   << "Connected"
                                   << "pass";
        QTest::newRow("refused") << "closed"
                                 << "Not connected"
                                 << "fail";
        QTest::newRow("no answer") << "silent"
                                   << "Not connected"
                                   << "fail";
    }
    void internetRowSaysWhatTheProbeFound()
    {
        QFETCH(QString, target);
        QFETCH(QString, value);
        QFETCH(QString, status);
        SilentPort silent;
        QVERIFY(silent.port != 0);
        SystemInfo::Probe probe { SystemInfo::probeAddress().first, SystemInfo::probeAddress().second, 300 };
        if (target == QLatin1String("closed"))
            probe.port = closedPort();
        else if (target == QLatin1String("silent"))
            probe.port = silent.port;
        else
            probe.timeoutMs = TestWaits::kCeilingMs;
        QVERIFY(probe.port != 0);
        SystemInfo info(nullptr, probe);
        QSignalSpy changed(&info, &SystemInfo::changed);
        for (const bool again : { false, true }) {
            if (again) {
                info.refresh();
                QCOMPARE(rowOf(info, "net").value("value").toString(),
                    status == QLatin1String("pass") ? value : QStringLiteral("Checking…"));
            }
            // Each probe ends in one rebuild.
            const int before = changed.count();
            QTRY_VERIFY(changed.count() > before);
            const QVariantMap net = rowOf(info, "net");
            QCOMPARE(net.value("value").toString(), value);
            QCOMPARE(net.value("status").toString(), status);
            if (status == QLatin1String("fail")) {
                QVERIFY2(net.value("detail").toString().contains(QLatin1String("check again")),
                    qPrintable(net.value("detail").toString()));
                QCOMPARE(info.overall(), QStringLiteral("fail"));
            }
        }
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestSystemInfo)
#include "tst_SystemInfo.moc"

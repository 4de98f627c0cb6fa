// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include <QSignalSpy>
#include <QTest>

#include "SandboxTestMain.h"
#include "SystemInfo.h"
#include "TestEnv.h"

namespace {
QVariantMap rowOf(const SystemInfo& info, const QString& key)
{
    for (const QVariant& r : info.checks()) {
        if (r.toMap().value(QStringLiteral("key")) == key)
            return r.toMap();
    }
    return {};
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
        QVERIFY(changed.wait(SystemInfo::kProbeTimeoutMs + 2000));
        QCOMPARE(rowOf(info, "net").value("value").toString(), QStringLiteral("Connected"));
        QCOMPARE(rowOf(info, "net").value("status").toString(), QStringLiteral("pass"));

        info.refresh();
        info.refresh();
        QCOMPARE(changed.count(), 3); // each refresh rebuilds at once
        QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 5, SystemInfo::kProbeTimeoutMs + 2000);
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestSystemInfo)
#include "tst_SystemInfo.moc"

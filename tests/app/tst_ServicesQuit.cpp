// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Quitting while a readiness report is still held on its way: the busy report does not wait
// behind it. A process quits once, so this case has a process of its own.
#include <QGuiApplication>
#include <QJsonArray>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include "AuthService.h"
#include "AvailabilityService.h"
#include "SandboxHelpers.h"
#include "SandboxTestMain.h"
#include "Services.h"
#include "Store.h"
#include "TestEnv.h"

using namespace SandboxHelpers;

namespace {
// Far beyond the shutdown's wait: the held report cannot complete within it.
constexpr int kHeldMs = 6000;

QJsonObject routing()
{
    return sandbox().admin("GET", QStringLiteral("kestrin"));
}
} // namespace

class TestServicesQuit : public QObject
{
    Q_OBJECT
    QObject m_owner;
    Services m_s;

private slots:
    void initTestCase()
    {
        TestEnv::isolate();
        m_s = Services::build(&m_owner);
    }

    void theBusyReportOvertakesAReportHeldInFlight()
    {
        QVERIFY(signIn(*m_s.auth));
        QTRY_VERIFY(!m_s.availability->loading());
        QTRY_VERIFY(!m_s.availability->readinessPushPending());
        const int before = readiness().size();
        delay(kReadiness, kHeldMs);
        m_s.availability->resyncKestrin();
        QTRY_COMPARE(readiness().size(), before + 1);

        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QCoreApplication::exec();
        // The shutdown has returned: the busy report went out within its wait.
        QCOMPARE(readiness().mid(before), (QStringList { "true", "false" }));
        QVERIFY(!m_s.availability->readinessPushPending());
        QCOMPARE(routing().value("applied").toArray().last().toObject().value("ready"), QJsonValue(false));

        // The held report, handled later, was abandoned by the client and does not undo it.
        QTRY_COMPARE_WITH_TIMEOUT(routing().value("abandoned").toArray().size(), 1, kHeldMs + 10000);
        const QString device = m_s.store->userId() + QLatin1Char('/') + m_s.store->deviceId();
        QCOMPARE(
            routing().value("devices").toObject().value(device).toObject().value("ready"), QJsonValue(false));
    }

    void cleanupTestCase() { m_s.destroy(); }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QGuiApplication, TestServicesQuit)
#include "tst_ServicesQuit.moc"

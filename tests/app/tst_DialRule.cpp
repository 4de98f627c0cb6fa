// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// What no phone number can be, read alike on every way a number comes in on this side: the rule
// itself, the normalising the dialer applies, the refusal before a call, a merge or a created call
// goes out, a tel: link and a later start's hand-over, and a number a page hands to the dialer.
// The rows are tests/qml/data/dial_numbers.json, which the screens' test reads as well.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "AppController.h"
#include "AuthService.h"
#include "AvailabilityService.h"
#include "CallCreation.h"
#include "CapSolver.h"
#include "DialerService.h"
#include "GraphQLClient.h"
#include "MeteredNetworkAccessManager.h"
#include "Store.h"
#include "TelArgument.h"
#include "TestEnv.h"

class TestDialRule : public QObject
{
    Q_OBJECT
    MeteredNetworkAccessManager m_nam;
    AppController* m_app = nullptr;

private slots:
    void initTestCase()
    {
        TestEnv::isolate();
        auto* gql = new GraphQLClient(&m_nam, this);
        auto* store = new Store(this);
        m_app = new AppController(store, new AuthService(gql, new CapSolver(gql, this), store, this),
            new AvailabilityService(gql, store, this), new DialerService(gql, store, this), nullptr, nullptr,
            this);
    }

    void everyWayIn_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("digits");
        QTest::addColumn<QString>("dialled");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("handed");
        QFile file(QStringLiteral(ORVIX_SOURCE_DIR "/tests/qml/data/dial_numbers.json"));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        const QJsonArray rows = QJsonDocument::fromJson(file.readAll()).array();
        QVERIFY(rows.size() > 10);
        for (const QJsonValue& v : rows) {
            const QJsonObject r = v.toObject();
            QTest::newRow(qPrintable(r.value("tag").toString()))
                << r.value("typed").toString() << r.value("fault").toString() << r.value("digits").toInt()
                << r.value("dialled").toString() << r.value("link").toString()
                << r.value("handed").toString();
        }
    }

    void everyWayIn()
    {
        QFETCH(QString, typed);
        QFETCH(QString, fault);
        QFETCH(int, digits);
        QFETCH(QString, dialled);
        QFETCH(QString, link);
        QFETCH(QString, handed);

        // The screens read the rule here.
        const QVariantMap read = AppController::numberFault(typed);
        QCOMPARE(read.value("name").toString(), fault);
        QCOMPARE(read.value("digits").toInt(), digits);
        QCOMPARE(AppController::normalizePhone(typed), dialled);
        // A number the rule takes is one the dialer can send.
        if (fault.isEmpty())
            QVERIFY(!dialled.isEmpty());
        // The controller's dial and merge and the dialer service's create refuse by this, as typed
        // (a call back sends the row's number as it is held) and as the screens normalise it, and
        // name the limit the screens name.
        const QString said = CallCreation::numberError(typed);
        QCOMPARE(said.isEmpty(), fault.isEmpty());
        if (!dialled.isEmpty())
            QCOMPARE(CallCreation::numberError(dialled), said);
        const int limit = read.value("limit").toInt();
        QCOMPARE(limit != 0, fault == QLatin1String("long") || fault == QLatin1String("short"));
        if (limit != 0)
            QVERIFY2(said.contains(QStringLiteral(" %1 digits").arg(limit)), qPrintable(said));
        // A link, and a later start handing its number over.
        QCOMPARE(
            TelArgument::fromArguments({ QStringLiteral("orvix-dialer"), QStringLiteral("tel:") + typed })
                .number,
            link);
        QCOMPARE(TelArgument::wholeNumber(typed), link);
        // A page hands the number to the dialer, whose field then says why it will not call it.
        m_app->clearPendingDial();
        m_app->requestDial(typed);
        QCOMPARE(m_app->pendingDialNumber(), handed);
        if (!handed.isEmpty())
            QCOMPARE(AppController::numberFault(handed).value("name").toString(), fault);
    }
};

QTEST_GUILESS_MAIN(TestDialRule)
#include "tst_DialRule.moc"

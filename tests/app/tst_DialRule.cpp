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
#include "PhoneDigits.h"
#include "Store.h"
#include "TelArgument.h"
#include "TestEnv.h"

namespace {
// The rule's answer as the table writes it (the screens' DialRule.refusal names them alike).
QString faultName(PhoneDigits::Fault fault)
{
    switch (fault) {
    case PhoneDigits::Fault::TooLong:
        return QStringLiteral("long");
    case PhoneDigits::Fault::Zeros:
        return QStringLiteral("zeros");
    case PhoneDigits::Fault::NoDigits:
        return QStringLiteral("nodigits");
    case PhoneDigits::Fault::TooShort:
        return QStringLiteral("short");
    case PhoneDigits::Fault::None:
        break;
    }
    return QString();
}
} // namespace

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
        QFile file(QStringLiteral(ORVIX_DIAL_NUMBERS));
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

        QCOMPARE(faultName(PhoneDigits::fault(typed)), fault);
        QCOMPARE(PhoneDigits::numberDigits(PhoneDigits::dialable(typed)), digits);
        QCOMPARE(AppController::normalizePhone(typed), dialled);
        // The controller's dial and merge and the dialer service's create refuse by this, as typed
        // (a call back sends the row's number as it is held) and as the screens normalise it.
        const QString said = CallCreation::numberError(typed);
        QCOMPARE(said.isEmpty(), fault.isEmpty());
        if (!dialled.isEmpty())
            QCOMPARE(CallCreation::numberError(dialled), said);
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
        if (!handed.isEmpty() && fault != QLatin1String("nodigits"))
            QCOMPARE(faultName(PhoneDigits::fault(handed)), fault);
    }
};

QTEST_GUILESS_MAIN(TestDialRule)
#include "tst_DialRule.moc"

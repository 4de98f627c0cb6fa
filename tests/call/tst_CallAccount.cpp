// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// A call stays in the account it was placed under, whatever the session works in later: its
// status polls, its outcome and its record go with that account.
#include <QJsonDocument>

#include "BearerAccount.h"
#include "CallTestSupport.h"

using namespace CallTest;

namespace {
/// The call data writes the sandbox received for one call, and whether it stored an outcome.
QList<Sent> outcomeWrites(const QString& callId)
{
    QList<Sent> out;
    for (const Sent& s : sent(QStringLiteral("SaveCallData"))) {
        if (s.variables().value("call_id").toString() == callId)
            out << s;
    }
    return out;
}

bool outcomeStored(const QString& callId)
{
    const QJsonArray rows
        = sandbox().admin("GET", QStringLiteral("calls/data?call_id=") + callId).value("data").toArray();
    return std::any_of(rows.cbegin(), rows.cend(),
        [](const QJsonValue& row) { return row.toObject().value("key").toString() == "disposition"; });
}
} // namespace

class TestCallAccount : public CallCase
{
    Q_OBJECT

    /// The session works in the administrator account `adminId` ("" the own one), with a token
    /// minted for it.
    void workIn(const QString& adminId)
    {
        store()->tenantId = adminId.isEmpty() ? store()->userId() : adminId;
        store()->tenantToken = adminId.isEmpty() ? QString() : m_session->accountToken(adminId);
    }

private slots:
    void theCallKeepsTheAccountItWasPlacedUnder_data()
    {
        QTest::addColumn<QString>("placedUnder"); // "" the own account
        QTest::addColumn<QString>("then"); // what the session works in from some time in the call
        QTest::addColumn<bool>("inWrapup"); // that time is in the wrap-up, else in the call
        QTest::newRow("own account, then Northwind, in the call") << QString() << kNorthwind << false;
        QTest::newRow("own account, then Northwind, in the wrap-up") << QString() << kNorthwind << true;
        QTest::newRow("Northwind, then the own account, in the call") << kNorthwind << QString() << false;
    }

    void theCallKeepsTheAccountItWasPlacedUnder()
    {
        QFETCH(QString, placedUnder);
        QFETCH(QString, then);
        QFETCH(bool, inWrapup);
        const QString account = placedUnder.isEmpty() ? kAgentId : placedUnder;
        workIn(placedUnder);
        QVERIFY(inProgress());
        const QString callId = call().callId();
        if (inWrapup)
            call().hangup();
        workIn(then);
        if (!inWrapup) {
            const int polls = count(QStringLiteral("CallStatus"));
            QTRY_VERIFY(count(QStringLiteral("CallStatus")) >= polls + 2);
            for (const Sent& poll : sent(QStringLiteral("CallStatus")).mid(polls))
                QCOMPARE(actsFor(poll.bearer()), account);
        }
        call().setDisposition(QStringLiteral("interested"));
        if (!inWrapup)
            call().hangup();
        call().finishWrapup();
        // As the services do once the session has settled in an account: what waits for a token
        // asks for one.
        call().outbox()->resume();
        QTRY_VERIFY(outcomeStored(callId));
        for (const Sent& save : outcomeWrites(callId))
            QCOMPARE(actsFor(save.bearer()), account);
        QCOMPARE(store()->callLog().first().toMap().value("account").toString(), account);
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestCallAccount)
#include "tst_CallAccount.moc"

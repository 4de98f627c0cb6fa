// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Caller identification: the owner's token, the call's metadata and the prospect's name, shown
// as plain text of a bounded length, and the details of a call answered before they came.
#include "BearerAccount.h"
#include "LogCapture.h"
#include "TestWaits.h"
#include "tst_IncomingCase.h"

using namespace IncomingTest;

class TestIncomingIdentify : public IncomingCase
{
    Q_OBJECT
private slots:
    // A call of the administrator's account is read with a token minted for that account; the
    // agent's own call needs none. Either way the prospect's name replaces the notification's.
    void identificationChain_data()
    {
        QTest::addColumn<bool>("ownAccount");
        QTest::addColumn<QString>("prospect");
        QTest::newRow("administrator's account") << false << "Vikram Rao";
        QTest::newRow("own account") << true << "Rahul Khanna";
    }
    void identificationChain()
    {
        QFETCH(bool, ownAccount);
        QFETCH(QString, prospect);
        const QString owner = ownAccount ? kAgentId : kNorthwind;
        const QJsonObject r = sandbox().admin("POST", QStringLiteral("incoming/ring"),
            { { "owner", owner }, { "caller", "+919876543210" }, { "notify", false } });
        const QString callId = r.value("call_id").toString();
        QSignalSpy started(&service(), &IncomingCallService::ringStarted);
        notify(callId, { { "caller_number", "+919876543210" }, { "caller_name", "From notification" } }, owner);
        QTRY_COMPARE(started.size(), 1);
        QCOMPARE(started.at(0).at(1).toString(), prospect);
        QCOMPARE(service().callerName(), prospect);
        QCOMPARE(count(QStringLiteral("GetSignedAuth")), ownAccount ? 0 : 1);
        QVERIFY(service().find(callId));
        for (const QString& op : { QStringLiteral("GetCallMetadata"), QStringLiteral("GetProspectName") }) {
            QCOMPARE(actsFor(sent(op).last().bearer()), owner);
            QCOMPARE(sent(op).last().bearer() == m_session->ownToken(), ownAccount);
        }
        // Shown once only: the 1.6 s notification finds it done.
        QTest::qWait(IncomingCallService::kNotifyDelayMs + 200);
        QCOMPARE(started.size(), 1);
    }

    // Markup and control characters never reach the screen or the tray; long texts are cut.
    void plainTextWithLimits()
    {
        const QString longName = QStringLiteral("<b>Mallory</b>\n") + QString(200, QLatin1Char('x'));
        const QString number = QStringLiteral("00+91<img src=x>98765") + QString(60, QLatin1Char('1'));
        const QJsonObject r = sandbox().admin("POST", QStringLiteral("incoming/ring"),
            { { "owner", kNorthwind }, { "caller", "" }, { "notify", false } });
        notify(r.value("call_id").toString(), { { "caller_number", number }, { "caller_name", longName } });
        const QString shown = service().callerName();
        QVERIFY(shown.startsWith(QStringLiteral("bMallory/b x")));
        QCOMPARE(shown.size(), IncomingCall::kMaxNameLength);
        QVERIFY(!shown.contains(QLatin1Char('<')) && !shown.contains(QLatin1Char('\n')));
        QCOMPARE(service().callerNumber().size(), IncomingCall::kMaxNumberLength);
        QVERIFY(service().callerNumber().startsWith(QStringLiteral("+9198765111")));
    }

    void terminalMetadataDismisses_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("dismissed");
        QTest::newRow("COMPLETED") << "COMPLETED" << true;
        QTest::newRow("no-answer") << "no-answer" << true;
        QTest::newRow("ringing") << "ringing" << false;
    }
    void terminalMetadataDismisses()
    {
        QFETCH(QString, status);
        QFETCH(bool, dismissed);
        const Ring r = ringRow();
        setStatus(r.callId, status);
        QSignalSpy missed(&service(), &IncomingCallService::missedLogged);
        notify(r.callId, { { "caller_number", kCaller } }, r.owner);
        QTRY_VERIFY(count(QStringLiteral("GetCallMetadata")) == 1);
        if (dismissed)
            QTRY_COMPARE(service().count(), 0);
        else
            QTRY_VERIFY(count(QStringLiteral("GetProspectName")) == 1);
        QCOMPARE(service().count(), dismissed ? 0 : 1);
        QCOMPARE(missed.size(), 0);
        QCOMPARE(notifiedRows(r.callId).size(), 0);
    }

    // The backend chooses the call's status and type, the gateway the keys of a notification's
    // details: a word this client does not know reaches the log only as its length.
    void serverWordsStayOutOfTheLog_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("key"); // of the details, beside the caller's number
        QTest::addColumn<QString>("details"); // the details line as the log shows it
        QTest::addColumn<QString>("metadata"); // the metadata line, up to the caller's number
        const QString numberOnly = QStringLiteral("[Incoming] extraDetails= caller_number");
        QTest::newRow("words the client knows")
            << "RINGING"
            << "inbound"
            << "caller_name"
            << "[Incoming] extraDetails= caller_name,caller_number"
            << "[Incoming] metadata status= RINGING type= inbound phoneFrom=";
        QTest::newRow("a name as the status")
            << "Meenakshi"
            << "inbound"
            << "" << numberOnly << "[Incoming] metadata status= <9 chars> type= inbound phoneFrom=";
        QTest::newRow("a number as the status")
            << "919812345670"
            << "inbound"
            << "" << numberOnly << "[Incoming] metadata status= <12 chars> type= inbound phoneFrom=";
        QTest::newRow("a name as the type")
            << "ringing"
            << "SUNITA_IYER"
            << "" << numberOnly << "[Incoming] metadata status= ringing type= <11 chars> phoneFrom=";
        QTest::newRow("a name as a key of the details")
            << "ringing"
            << "inbound"
            << "meenakshi_venkataraman"
            << "[Incoming] extraDetails= caller_number,<22 chars>"
            << "[Incoming] metadata status= ringing type= inbound phoneFrom=";
    }
    void serverWordsStayOutOfTheLog()
    {
        QFETCH(QString, status);
        QFETCH(QString, type);
        QFETCH(QString, key);
        QFETCH(QString, details);
        QFETCH(QString, metadata);
        const Ring r = ringRow();
        script(QStringLiteral("GetCallMetadata"),
            { { "data",
                QJsonObject { { "orvix_calls_by_pk",
                    QJsonObject { { "client_id", r.owner }, { "phone_from", kCaller },
                        { "call_status", status }, { "type", type } } } } } });
        LogCapture log;
        QJsonObject fields { { "caller_number", kCaller } };
        if (!key.isEmpty())
            fields.insert(key, QStringLiteral("x"));
        notify(r.callId, fields, r.owner);
        QVERIFY2(QTest::qWaitFor([&] { return log.contains(metadata); }, TestWaits::kCeilingMs),
            qPrintable(log.lines().join(u'\n')));
        QVERIFY2(log.contains(details), qPrintable(log.lines().join(u'\n')));
        const QString text = log.lines().join(u'\n');
        for (const QString& secret : { QStringLiteral("meenakshi"), QStringLiteral("sunita") })
            QVERIFY2(!text.contains(secret, Qt::CaseInsensitive), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("9812345")), qPrintable(text));
    }

    // Answered at once, before the metadata: the caller's number and agent go to the call.
    void detailsAfterAnswer()
    {
        store()->setPresenceMode(QStringLiteral("available"));
        const Ring r = ringRow(QStringLiteral("+919876543210"), false, {}, QString());
        notify(r.callId, {}, r.owner);
        QTRY_COMPARE(call().callId(), r.callId);
        QCOMPARE(call().number(), QStringLiteral("Incoming call"));
        QTRY_COMPARE(call().number(), QStringLiteral("+919876543210"));
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestIncomingIdentify)
#include "tst_IncomingIdentify.moc"

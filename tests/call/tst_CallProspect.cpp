// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The prospect of a call: the lookup by the customer's number (inbound callers without one are
// resolved from the call record), the agent's edits and their write-back, and replies that
// arrive after their call has gone.
#include <QCoreApplication>
#include <QJsonDocument>

#include "CallTestSupport.h"
#include "LogCapture.h"

using namespace CallTest;

namespace {
/// Stored under the test agent's own account ("Rahul Khanna") and under the administrator's
/// account ("Vikram Rao").
const QString kKnown = QStringLiteral("+919876543210");
const QString kMatched = QStringLiteral("[Dialer] prospect matched:");
const QString kSaved = QStringLiteral("[Dialer] prospect data saved to orvix_prospects");

QString valueOf(const QVariantList& rows, const QString& key)
{
    for (const QVariant& r : rows) {
        if (r.toMap().value(QStringLiteral("key")).toString() == key)
            return r.toMap().value(QStringLiteral("value")).toString();
    }
    return QStringLiteral("<absent>");
}
} // namespace

class TestCallProspect : public CallCase
{
    Q_OBJECT

    bool ringingTo(const QString& number)
    {
        scriptCalls({ { "statuses", ringingForever() } });
        scriptBridge({ { "audio", "none" } });
        call().dial(number, kToken, QString(), QStringLiteral("Priya"));
        return waitForState(QStringLiteral("ringing"));
    }
    /// Files the current call and starts one to a customer without a stored prospect.
    bool nextCall()
    {
        call().hangup();
        call().finishWrapup();
        return call().state() == QLatin1String("idle") && ringingTo(kCustomer);
    }
    /// A call to the known customer with the prospect shown.
    bool withProspect()
    {
        return ringingTo(kKnown)
            && QTest::qWaitFor([&] { return call().hasProspect(); }, TestWaits::kCeilingMs);
    }

private slots:
    void outboundLookup_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("group");
        QTest::newRow("found") << kKnown << "Rahul Khanna" << "June loan renewals";
        QTest::newRow("not found") << kCustomer << "" << "";
    }
    void outboundLookup()
    {
        QFETCH(QString, number);
        QFETCH(QString, name);
        QFETCH(QString, group);
        LogCapture log(LogCapture::Output::PassedOn);
        QVERIFY(ringingTo(number));
        QTRY_VERIFY(log.contains(kMatched) || log.contains(QStringLiteral("[Dialer] no prospect for")));
        QCOMPARE(count(QStringLiteral("GetProspect")), 1);
        QVERIFY(sent(QStringLiteral("GetProspect"))
                    .first()
                    .variables()
                    .value(QStringLiteral("phones"))
                    .toArray()
                    .contains(number));
        QCOMPARE(call().prospectName(), name);
        QCOMPARE(call().prospectGroup(), group);
        QCOMPARE(call().hasProspect(), !name.isEmpty());
        QCOMPARE(call().prospectId().isEmpty(), name.isEmpty());
        QCOMPARE(valueOf(call().prospectData(), QStringLiteral("loan_account")),
            name.isEmpty() ? QStringLiteral("<absent>") : QStringLiteral("PL-004417"));
        // The phone is masked wherever it is logged.
        for (const QString& line : log.lines())
            QVERIFY2(!line.contains(number.right(10)), qPrintable(line));
        call().hangup();
    }

    // A record that could not be read says so, never as a customer without one, and Try again
    // reads it, the failure standing until the answer. (The controller sees only that the lookup
    // failed: which answer failed it is the table over every operation's.)
    void aFailedLookupSaysSoAndIsReadAgain()
    {
        const QJsonObject answer { { "body", QJsonObject() } };
        fault(answer, QStringLiteral("GetProspect"));
        QVERIFY(ringingTo(kKnown));
        QTRY_VERIFY(!call().prospectError().isEmpty());
        QVERIFY(!call().hasProspect());
        QCOMPARE(call().prospectName(), QString());
        call().retryProspect();
        QVERIFY(call().prospectRetrying());
        QVERIFY(!call().prospectError().isEmpty());
        call().retryProspect(); // on its way already: nothing more is asked
        QTRY_COMPARE(call().prospectName(), QStringLiteral("Rahul Khanna"));
        QCOMPARE(count(QStringLiteral("GetProspect")), 2);
        QCOMPARE(call().prospectError(), QString());
        QVERIFY(!call().prospectRetrying());
        // The next call starts without the last one's failure.
        fault(answer, QStringLiteral("GetProspect"));
        QVERIFY(nextCall());
        QTRY_VERIFY(!call().prospectError().isEmpty());
        QVERIFY(nextCall());
        QCOMPARE(call().prospectError(), QString());
        call().hangup();
    }

    // An inbound caller without a number is resolved from the call record with the owner's
    // token; without that token nothing happens until the number arrives with the details.
    void inboundWithoutNumber_data()
    {
        QTest::addColumn<bool>("ownerToken");
        QTest::addColumn<QString>("name");
        QTest::newRow("owner's token") << true << "Vikram Rao";
        QTest::newRow("number adopted later") << false << "Rahul Khanna";
    }
    void inboundWithoutNumber()
    {
        QFETCH(bool, ownerToken);
        QFETCH(QString, name);
        LogCapture log(LogCapture::Output::PassedOn);
        scriptBridge({ { "audio", "none" } });
        const QJsonObject in = sandbox().admin("POST", QStringLiteral("calls/inbound"),
            { { "owner", kNorthwind }, { "caller", kKnown } });
        const QString callId = in.value("call_id").toString();
        QVERIFY(call().answerInbound(callId, QStringLiteral("hi"), QStringLiteral("Incoming call"), QString(),
            QString(), ownerToken ? in.value("owner_client_id").toString() : QString()));
        if (!ownerToken) {
            QCOMPARE(call().number(), QStringLiteral("Incoming call"));
            call().adoptInboundDetails(callId, QString(), QString(), kKnown);
        }
        QTRY_COMPARE(call().prospectName(), name);
        QCOMPARE(call().number(), kKnown);
        QCOMPARE(count(QStringLiteral("CallCustomer")), ownerToken ? 1 : 0);
        QCOMPARE(count(QStringLiteral("GetProspect")), 1);
        QCOMPARE(log.contains(QStringLiteral("resolved from the call record: …3210")), ownerToken);
        for (const QString& line : log.lines())
            QVERIFY2(!line.contains(kKnown.right(10)), qPrintable(line));
        call().hangup();
    }

    void editAndSave_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("status");
        QTest::newRow("saved") << kKnown << false << "saved";
        QTest::newRow("backend refuses") << kKnown << true << "failed";
        QTest::newRow("no stored prospect") << kCustomer << false << "failed";
    }
    void editAndSave()
    {
        QFETCH(QString, number);
        QFETCH(bool, refused);
        QFETCH(QString, status);
        QVERIFY(ringingTo(number));
        QTRY_COMPARE(count(QStringLiteral("GetProspect")), 1);
        QTRY_COMPARE(call().hasProspect(), number == kKnown);
        call().setProspectField(QStringLiteral("  note "), QStringLiteral(" call back "));
        call().setProspectField(QStringLiteral("note"), QStringLiteral(" call back Friday "));
        QVERIFY(call().hasProspect());
        QCOMPARE(valueOf(call().prospectData(), QStringLiteral("note")), QStringLiteral(" call back Friday "));
        if (refused)
            fail(QStringLiteral("UpdateProspectData"), QStringLiteral("permission denied"));
        call().saveProspectData();
        if (number == kKnown)
            QCOMPARE(call().prospectSaveStatus(), QStringLiteral("saving"));
        QTRY_COMPARE(call().prospectSaveStatus(), status);
        QCOMPARE(count(QStringLiteral("UpdateProspectData")), number == kKnown ? 1 : 0);
        if (number == kKnown) {
            const QJsonObject data = sent(QStringLiteral("UpdateProspectData"))
                                         .first()
                                         .variables()
                                         .value(QStringLiteral("data"))
                                         .toObject();
            QCOMPARE(data.value(QStringLiteral("note")).toString(), QStringLiteral(" call back Friday "));
            QCOMPARE(data.value(QStringLiteral("loan_account")).toString(), QStringLiteral("PL-004417"));
        }
        // A key that is not there changes nothing; an edit makes the status stale.
        call().removeProspectField(QStringLiteral(" note"));
        QCOMPARE(call().prospectSaveStatus(), status);
        call().removeProspectField(QStringLiteral("note"));
        QCOMPARE(valueOf(call().prospectData(), QStringLiteral("note")), QStringLiteral("<absent>"));
        QCOMPARE(call().prospectSaveStatus(), QString());
        QVERIFY(call().hasProspect());
        call().hangup();
    }

    // The record is written whole: a field the agent did not change goes back as it was stored,
    // in its JSON type; a changed one goes as the text the agent left in it.
    void untouchedFieldsKeepTheirType_data()
    {
        QTest::addColumn<QString>("edit"); // "key=value", besides the loan account
        QTest::addColumn<QString>("checked");
        QTest::addColumn<QByteArray>("written");
        const QString none;
        QTest::newRow("edited field") << none << "loan_account" << QByteArray(R"("PL-NEW")");
        QTest::newRow("number") << none << "outstanding" << QByteArray("182500");
        QTest::newRow("array") << none << "tenure_options" << QByteArray("[12,24,36]");
        QTest::newRow("true") << none << "consent" << QByteArray("true");
        QTest::newRow("object") << none << "address" << QByteArray(R"({"city":"Bengaluru","pin":"560034"})");
        QTest::newRow("null") << none << "alt_phone" << QByteArray("null");
        QTest::newRow("left as it reads")
            << QStringLiteral("outstanding=182500") << "outstanding" << QByteArray("182500");
        QTest::newRow("number changed")
            << QStringLiteral("outstanding=150000") << "outstanding" << QByteArray(R"("150000")");
        QTest::newRow("null filled") << QStringLiteral("alt_phone=98450 11223") << "alt_phone"
                                     << QByteArray(R"("98450 11223")");
    }
    void untouchedFieldsKeepTheirType()
    {
        QFETCH(QString, edit);
        QFETCH(QString, checked);
        QFETCH(QByteArray, written);
        QVERIFY(withProspect());
        call().setProspectField(QStringLiteral("loan_account"), QStringLiteral("PL-NEW"));
        if (!edit.isEmpty())
            call().setProspectField(edit.section(u'=', 0, 0), edit.section(u'=', 1));
        call().saveProspectData();
        QTRY_COMPARE(call().prospectSaveStatus(), QStringLiteral("saved"));
        const QJsonObject data = sent(QStringLiteral("UpdateProspectData"))
                                     .first()
                                     .variables()
                                     .value(QStringLiteral("data"))
                                     .toObject();
        const QJsonValue expected = QJsonDocument::fromJson("[" + written + "]").array().first();
        QCOMPARE(data.value(checked), expected);
        QCOMPARE(data.size(), 6);
        call().hangup();
    }

    // The write-back's reply sets the status of the call it was made in, even once that call is
    // filed, and never that of a later call.
    void saveReplyBelongsToItsCall_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("status");
        QTest::newRow("nothing") << "nothing" << "saved";
        QTest::newRow("call filed") << "filed" << "saved";
        QTest::newRow("next call") << "next call" << "";
        QTest::newRow("reset") << "reset" << "";
    }
    void saveReplyBelongsToItsCall()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QString, status);
        QVERIFY(withProspect());
        LogCapture log(LogCapture::Output::PassedOn);
        delay(QStringLiteral("UpdateProspectData"), 1500);
        call().saveProspectData();
        QTRY_COMPARE(count(QStringLiteral("UpdateProspectData")), 1);
        if (meanwhile == QLatin1String("filed")) {
            call().hangup();
            call().finishWrapup();
            QCOMPARE(call().state(), QStringLiteral("idle"));
        } else if (meanwhile == QLatin1String("next call")) {
            QVERIFY(nextCall());
        } else if (meanwhile == QLatin1String("reset")) {
            call().reset();
        }
        const bool sameCall = meanwhile == QLatin1String("nothing") || meanwhile == QLatin1String("filed");
        QCOMPARE(call().prospectSaveStatus(), sameCall ? QStringLiteral("saving") : QString());
        QTRY_VERIFY(log.contains(kSaved));
        QCOMPARE(call().prospectSaveStatus(), status);
        call().hangup();
    }

    // A slow lookup for the previous call does not put its customer on the next one.
    void staleLookupDropped()
    {
        LogCapture log(LogCapture::Output::PassedOn);
        delay(QStringLiteral("GetProspect"), 1500);
        QVERIFY(ringingTo(kKnown));
        QTRY_COMPARE(count(QStringLiteral("GetProspect")), 1);
        QVERIFY(nextCall());
        QTRY_VERIFY(log.contains(kMatched));
        QTRY_COMPARE(count(QStringLiteral("GetProspect")), 2);
        QTRY_VERIFY(log.contains(QStringLiteral("[Dialer] no prospect for")));
        QVERIFY(!call().hasProspect());
        QCOMPARE(call().prospectName(), QString());
        call().hangup();
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestCallProspect)
#include "tst_CallProspect.moc"

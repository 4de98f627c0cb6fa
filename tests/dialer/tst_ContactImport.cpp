// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Importing a file of contacts against the sandbox: rows without a phone skipped, batches of 500,
// a failed batch counted without failing the others, neither a resend after a timeout nor
// importing the same file again adds duplicates, and a backend that refuses keyed rows gets plain
// inserts.
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>

#include "ContactImport.h"
#include "DialerService.h"
#include "DialerTestSupport.h"
#include "TestWaits.h"

using namespace DialerTest;

class TestContactImport : public DialerCase
{
    Q_OBJECT

private slots:
    void importProspects()
    {
        QSignalSpy finished(&dialer(), &DialerService::importFinished);
        QSignalSpy counted(&dialer(), &DialerService::importCounted);
        dialer().importProspects({ QVariantMap { { "phone", "  " }, { "name", "No phone" } },
            QVariantMap { { "phone", "n/a" } } });
        QVERIFY(finished.wait(TestWaits::kCeilingMs));
        QCOMPARE(finished.takeFirst(),
            (QVariantList { 0, "No rows with a phone number were found in that file." }));
        QCOMPARE(counted.takeFirst(), (QVariantList { 0, 2, 0, 0, false }));

        // A row without a usable phone is skipped; the others go in.
        dialer().importProspects(
            { QVariantMap { { "phone", " +91 99000 11223 " }, { "name", "  Kavya Menon " } },
                QVariantMap { { "phone", "9811122233" }, { "name", "   " } },
                QVariantMap { { "phone", "--" } }, QVariantMap { { "phone", 9822233344LL } } });
        QVERIFY(finished.wait(TestWaits::kCeilingMs));
        QCOMPARE(finished.takeFirst(), (QVariantList { 3, "" }));
        QCOMPARE(counted.takeFirst(), (QVariantList { 3, 1, 0, 0, false }));
        QJsonArray objects = sent("ImportProspects").first().variables().value("objects").toArray();
        QSet<QString> ids;
        for (QJsonValueRef o : objects) {
            QJsonObject object = o.toObject();
            ids.insert(object.take("id").toString());
            o = object;
        }
        QCOMPARE(ids.size(), 3);
        QVERIFY(!ids.contains(QString()));
        QCOMPARE(objects,
            QJsonArray({ QJsonObject { { "client_id", kAgentId }, { "phone", "+91 99000 11223" },
                             { "name", "Kavya Menon" } },
                QJsonObject { { "client_id", kAgentId }, { "phone", "9811122233" } },
                QJsonObject { { "client_id", kAgentId }, { "phone", "9822233344" } } }));
        dialer().searchContacts("Kavya");
        QTRY_COMPARE(keys(dialer().contacts(), "name"), QStringList { "Kavya Menon" });

        // An answer without the count does not show the rows went in: said plainly.
        script("ImportProspects", json(R"({"data":{"insert_orvix_prospects":{}}})"));
        dialer().importProspects({ QVariantMap { { "phone", "9811122299" } } });
        QVERIFY(finished.wait(TestWaits::kCeilingMs));
        QCOMPARE(finished.takeFirst(),
            (QVariantList { 0, "The server's answer was incomplete. Please try again." }));
        QCOMPARE(counted.takeFirst(), (QVariantList { 0, 0, 1, 0, false }));

        store()->clearAuth();
        dialer().importProspects({ QVariantMap { { "phone", "1" } } });
        QCOMPARE(finished.takeFirst(), (QVariantList { 0, "Not signed in to an account yet." }));
        QCOMPARE(count("ImportProspects"), 2);
    }

    // A phone is read by the rule every number that comes in is read by (a link, the dialer): one
    // it refuses is left out and counted; one it takes goes in as written, its digits as ASCII.
    void everyPhoneByTheDialersRule()
    {
        QSignalSpy finished(&dialer(), &DialerService::importFinished);
        QSignalSpy counted(&dialer(), &DialerService::importCounted);
        dialer().importProspects({ QVariantMap { { "phone", "=919812345604" }, { "name", "Formula" } },
            QVariantMap { { "phone", QString::fromUtf8("+91981234\u09EA678") }, { "name", "Two scripts" } },
            QVariantMap { { "phone", "981" }, { "name", "Too short" } },
            QVariantMap { { "phone", "+919812345605" }, { "name", "Taken" } },
            QVariantMap {
                { "phone",
                    QString::fromUtf8("\u096F\u096E\u096D\u096C\u096B \u096A\u0969\u0968\u0967\u0966") },
                { "name", "Devanagari" } } });
        QVERIFY(finished.wait(TestWaits::kCeilingMs));
        QCOMPARE(finished.takeFirst(), (QVariantList { 2, "" }));
        QCOMPARE(counted.takeFirst(), (QVariantList { 2, 3, 0, 0, false }));
        QStringList phones;
        for (const QJsonValue& o : sent("ImportProspects").first().variables().value("objects").toArray())
            phones << o[QStringLiteral("phone")].toString();
        QCOMPARE(phones, (QStringList { "+919812345605", "98765 43210" }));
    }

    // The key of the rows' ids reads every row as earlier versions read it (QJsonDocument's compact
    // array of [name, phone] pairs, trimmed): a file imported before gets the same ids now, so
    // importing it again adds nothing twice, whatever its texts hold.
    void idsStayAsEarlierImportsMadeThem()
    {
        ContactRows rows;
        for (char32_t u = 0; u <= 0xFFFF; ++u)
            rows.append({ QString(QChar(char16_t(u))) + QStringLiteral(" x"), QStringLiteral("9810000001") });
        rows.append({ QString::fromUtf8("\U0001D49C Asha"), QStringLiteral(" +91 98000 00001 ") });
        rows.append({ QString(QChar(0xDC00)) + QChar(0xD800), QString(QChar(0xD83D)) });
        rows.append({ QStringLiteral("\"quoted\" \\ back\nslash\t\x01\x7f"), QString() });
        QJsonArray content;
        for (const ContactRow& row : std::as_const(rows))
            content.append(QJsonArray { row.name.trimmed(), row.phone.trimmed() });
        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(kAgentId.toUtf8());
        hash.addData(QByteArrayView("\n"));
        hash.addData(QJsonDocument(content).toJson(QJsonDocument::Compact));
        QCOMPARE(ContactImport::contentKey(kAgentId, rows), hash.result().toHex());
    }

    // How far an import has gone, after each batch's answer.
    void progressAfterEachBatch()
    {
        QVariantList rows;
        for (int i = 0; i < 1201; ++i)
            rows.append(QVariantMap { { "phone", QStringLiteral("93%1").arg(i, 8, 10, QChar('0')) } });
        rows[7] = QVariantMap { { "phone", "n/a" } };
        QSignalSpy progress(&dialer(), &DialerService::importProgress);
        QSignalSpy finished(&dialer(), &DialerService::importFinished);
        dialer().importProspects(rows);
        QVERIFY(finished.wait(TestWaits::kCeilingMs));
        QCOMPARE(static_cast<const QList<QVariantList>&>(progress),
            (QList<QVariantList> { { 500, 1200 }, { 1000, 1200 }, { 1200, 1200 } }));
    }

    // A file is read for a second or more: its rows go to the account the agent asked in, even
    // when the agent switched accounts meanwhile, with that account's token.
    void rowsGoToTheAccountTheyWereAskedFor()
    {
        QSignalSpy finished(&dialer(), &DialerService::importFinished);
        const QVariant target = dialer().importTarget();
        store()->tenantId = kNorthwind;
        dialer().importContacts(QVariant::fromValue(ContactRows { { "Asha", "+919812345604" } }), target);
        QVERIFY(finished.wait(TestWaits::kCeilingMs));
        QCOMPARE(finished.takeFirst(), (QVariantList { 1, "" }));
        const QJsonArray objects = sent("ImportProspects").first().variables().value("objects").toArray();
        QCOMPARE(objects.first()[QStringLiteral("client_id")].toString(), kAgentId);
    }

    // Signing out ends the import: its batch answered after that counts nothing and no other batch
    // goes, and rows read for the session that ended go nowhere.
    void signOutEndsTheImport()
    {
        QVariantList rows;
        for (int i = 0; i < 1200; ++i)
            rows.append(QVariantMap { { "phone", QStringLiteral("95%1").arg(i, 8, 10, QChar('0')) } });
        QSignalSpy progress(&dialer(), &DialerService::importProgress);
        QSignalSpy finished(&dialer(), &DialerService::importFinished);
        QSignalSpy dropped(&dialer(), &DialerService::importDropped);
        const QVariant asked = dialer().importTarget();
        hold("ImportProspects", "first batch");
        dialer().importProspects(rows);
        QTRY_COMPARE_WITH_TIMEOUT(count("ImportProspects"), 1, TestWaits::kCeilingMs);
        dialer().reset();
        QCOMPARE(dropped.size(), 1);
        // The batch's answer comes back and is handled: it would count here.
        release("first batch");
        QVERIFY(m_session->waitForReplies());
        QCOMPARE(progress.size(), 0);
        QCOMPARE(finished.size(), 0);
        QCOMPARE(count("ImportProspects"), 1);

        // Rows read for the session that ended go nowhere; those asked for now go.
        QVERIFY(m_session->restart());
        const ContactRows one { { "Asha", "+919812345604" } };
        dialer().importContacts(QVariant::fromValue(one), asked);
        dialer().importContacts(QVariant::fromValue(one), dialer().importTarget());
        QVERIFY(finished.wait(TestWaits::kCeilingMs));
        QCOMPARE(count("ImportProspects"), 1);
    }

    void importSendsBatchesAndCountsAFailedOne()
    {
        QVariantList rows;
        for (int i = 0; i < 1201; ++i)
            rows.append(QVariantMap {
                { "phone", i == 600 ? "" : QStringLiteral("97%1").arg(i, 8, 10, QChar('0')) } });
        fail("ImportProspects", "duplicate key value violates unique constraint"); // the first batch only
        QSignalSpy finished(&dialer(), &DialerService::importFinished);
        QSignalSpy counted(&dialer(), &DialerService::importCounted);
        dialer().importProspects(rows);
        QVERIFY(finished.wait(TestWaits::kCeilingMs));
        QCOMPARE(counted.takeFirst(), (QVariantList { 700, 1, 500, 0, false }));
        QCOMPARE(
            finished.takeFirst(), (QVariantList { 700, "duplicate key value violates unique constraint" }));
        QList<int> sizes;
        for (const Sent& s : sent("ImportProspects"))
            sizes.append(int(s.variables().value("objects").toArray().size()));
        QCOMPARE(sizes, (QList<int> { 500, 500, 200 }));
    }

    // The agent's retry after a failed batch adds that batch and nothing twice, and a third run
    // adds nothing; the same rows for another account get ids of their own.
    void reimportAddsOnlyWhatIsMissing()
    {
        QVariantList rows;
        for (int i = 0; i < 1001; ++i)
            rows.append(QVariantMap { { "name", QStringLiteral("Row %1").arg(i) },
                { "phone", QStringLiteral("96%1").arg(i, 8, 10, QChar('0')) } });
        QSignalSpy finished(&dialer(), &DialerService::importFinished);
        QSignalSpy counted(&dialer(), &DialerService::importCounted);
        const auto importRun = [&] {
            const qsizetype before = sent("ImportProspects").size();
            dialer().importProspects(rows);
            QSet<QString> ids;
            if (!finished.wait(TestWaits::kCeilingMs))
                return ids;
            for (const Sent& s : sent("ImportProspects").mid(before)) {
                for (const QJsonValue& o : s.variables().value("objects").toArray())
                    ids.insert(o[QStringLiteral("id")].toString());
            }
            return ids;
        };
        fail("ImportProspects", "canceling statement due to statement timeout"); // the first batch
        const QSet<QString> ids = importRun();
        QCOMPARE(ids.size(), 1001);
        QCOMPARE(counted.takeFirst(), (QVariantList { 501, 0, 500, 0, false }));
        QSet<QString> again = importRun();
        QCOMPARE(counted.takeFirst(), (QVariantList { 500, 0, 0, 501, false }));
        QCOMPARE(finished.takeLast(), (QVariantList { 500, "" }));
        QVERIFY(again == ids);
        again = importRun();
        QCOMPARE(counted.takeFirst(), (QVariantList { 0, 0, 0, 1001, false }));
        QVERIFY(again == ids);

        store()->tenantId = kNorthwind; // refused here: only the ids it would carry matter
        QVERIFY(!importRun().intersects(ids));
    }

    void importResendAfterATimeoutAddsNoDuplicates()
    {
        // The first answer comes after the client gave up, but the rows went in all the same.
        m_session->gql()->setTransferTimeout(300);
        delay("ImportProspects", 900);
        // Only the first attempt gives up early: once it has, the one sent again may take long to
        // be answered.
        QMetaObject::Connection gaveUp;
        gaveUp = connect(m_session->nam(), &QNetworkAccessManager::finished, this, [&](QNetworkReply* reply) {
            if (reply->request().transferTimeout() != 300)
                return;
            m_session->gql()->setTransferTimeout(TestWaits::kCeilingMs);
            disconnect(gaveUp);
        });
        QSignalSpy counted(&dialer(), &DialerService::importCounted);
        dialer().importProspects({ QVariantMap { { "phone", "9700000001" }, { "name", "Late Answer" } },
            QVariantMap { { "phone", "9700000002" }, { "name", "Late Answer" } } });
        QVERIFY(counted.wait(TestWaits::kCeilingMs));
        QCOMPARE(counted.takeFirst(), (QVariantList { 2, 0, 0, 0, false }));
        const QList<Sent> batches = sent("ImportProspects");
        QCOMPARE(batches.size(), 2);
        QCOMPARE(batches.at(1).variables().value("objects"), batches.at(0).variables().value("objects"));
        // The late first attempt has run.
        QTRY_VERIFY(firstSent("ImportProspects").answered);
        dialer().searchContacts("Late Answer");
        QTRY_COMPARE(dialer().contacts().size(), 2);
    }

    // A role that may insert prospects but not upsert them: the refused batch and every later one
    // go as plain inserts, and the result says a second import adds them again. Any other refusal
    // of the keyed form, and any answer of a server in trouble whatever it names (an HTTP 408, 429
    // or 5xx, a passing state of its own), only fails its batch.
    void importFallsBackToPlainInserts_data()
    {
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<int>("status"); // 0: the backend refuses every keyed batch
        QTest::addColumn<bool>("plain");
        QTest::newRow("upsert not in the role's schema")
            << "'insert_orvix_prospects' has no argument named 'on_conflict'" << 0 << true;
        QTest::newRow("ids not in the role's schema")
            << "field 'id' not found in type: 'orvix_prospects_insert_input'" << 0 << true;
        QTest::newRow("upsert not permitted") << "permission denied to upsert orvix_prospects" << 0 << true;
        QTest::newRow("unrelated refusal") << "canceling statement due to statement timeout" << 0 << false;
        QTest::newRow("a column of the rows unknown")
            << "field 'notes' not found in type: 'orvix_prospects_insert_input'" << 0 << false;
        QTest::newRow("HTTP 429 saying upserts are not allowed so soon")
            << "upsert not allowed: more than 5 per second" << 429 << false;
        QTest::newRow("HTTP 503 naming the upsert")
            << "could not connect to server during the on_conflict update" << 503 << false;
        QTest::newRow("a passing state saying upserts are not permitted")
            << "upsert not permitted: the database is temporarily read-only" << 200 << false;
    }

    void importFallsBackToPlainInserts()
    {
        QFETCH(QString, refusal);
        QFETCH(int, status);
        QFETCH(bool, plain);
        if (status)
            SandboxHelpers::fault({ { "error", refusal }, { "status", status } }, "ImportProspects", 2);
        else
            sandbox().admin("POST", "contacts/upsert", { { "refuse", refusal } });
        QVariantList rows;
        for (int i = 0; i < 501; ++i)
            rows.append(QVariantMap { { "name", QStringLiteral("Plain %1").arg(i) },
                { "phone", QStringLiteral("95%1").arg(i, 8, 10, QChar('0')) } });
        QSignalSpy finished(&dialer(), &DialerService::importFinished);
        QSignalSpy counted(&dialer(), &DialerService::importCounted);
        const auto importRun = [&] {
            dialer().importProspects(rows);
            return finished.wait(TestWaits::kCeilingMs);
        };
        QVERIFY(importRun());
        QCOMPARE(counted.takeFirst(),
            plain ? (QVariantList { 501, 0, 0, 0, true }) : (QVariantList { 0, 0, 501, 0, false }));
        QCOMPARE(finished.takeFirst(), (QVariantList { plain ? 501 : 0, plain ? QString() : refusal }));

        QStringList shapes; // the form of each request: keyed or plain, and its row count
        for (const Sent& s : sent("ImportProspects")) {
            const QJsonArray objects = s.variables().value("objects").toArray();
            const bool keyed = s.body.value("query").toString().contains("on_conflict");
            QVERIFY(std::all_of(objects.begin(), objects.end(),
                [keyed](const QJsonValue& o) { return o.toObject().contains("id") == keyed; }));
            shapes.append(QStringLiteral("%1 %2").arg(keyed ? "keyed" : "plain").arg(objects.size()));
        }
        QCOMPARE(shapes,
            plain ? (QStringList { "keyed 500", "plain 500", "plain 1" })
                  : (QStringList { "keyed 500", "keyed 1" }));
        if (!plain)
            return;
        dialer().searchContacts("9500000500");
        QTRY_COMPARE(keys(dialer().contacts(), "name"), QStringList { "Plain 500" });
        // What the result says: this time the file's rows go in again.
        QVERIFY(importRun());
        QCOMPARE(counted.takeFirst(), (QVariantList { 501, 0, 0, 0, true }));
        dialer().searchContacts("9500000500");
        QTRY_COMPARE(keys(dialer().contacts(), "name"), (QStringList { "Plain 500", "Plain 500" }));
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestContactImport)
#include "tst_ContactImport.moc"

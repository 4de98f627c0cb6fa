// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The contacts model against the sandbox: paging through contacts that share one creation time,
// search, reset at sign-out, page retries, and the display forms of a row.
#include <QCoreApplication>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>
#include <memory>

#include "AgentSession.h"
#include "ContactsModel.h"
#include "DialerDocuments.h"
#include "Endpoints.h"
#include "GraphQLClient.h"
#include "LogCapture.h"
#include "SandboxHelpers.h"
#include "SandboxTestMain.h"
#include "Store.h"
#include "TestEnv.h"
#include "TestWaits.h"

using namespace SandboxHelpers;

namespace {
// The test agent's own contacts in the fixtures.
const QStringList kFixtureContacts { "2b67b594-6c0e-5717-8408-7f9cbef757a8",
    "9094f3d1-9c7c-5f0f-9952-f8faca70d408", "8c41dc2d-9398-5a30-8bd4-a0842913cfee",
    "89551089-e869-5292-8080-820d5ddf4479", "9f96ddf7-b7b2-57b8-a222-f52bb9cb8f56" };
} // namespace

// Drives the contacts model through a session against the sandbox and checks its rows, its signals
// and the requests it sent. One session serves the whole run; it is restarted before each test,
// which then gets a model of its own. Tests shape the sandbox's replies beforehand (scripted,
// edited, failed or delayed), start a load, wait in settled() and only then read the model.
// Request counts are compared exactly, so they rely on that restart to begin from none.
class TestContactsModel : public QObject
{
    Q_OBJECT

    std::unique_ptr<AgentSession> m_session;
    // Built on the session's client and store. Declared after m_session so that it is destroyed
    // first, also when cleanup() has not run.
    std::unique_ptr<ContactsModel> m_model;

    ContactsModel& model() { return *m_model; }

    // Reads one role of every row in order, by index and data() as a view would. A role without a
    // value comes out as an empty string, so the list is always as long as the model.
    QStringList column(int role)
    {
        QStringList out;
        for (int i = 0; i < model().rowCount(); ++i)
            out.append(model().index(i).data(role).toString());
        return out;
    }

    // True at once when no load is running, so it proves something only after a call that has
    // already raised one of the two flags. False means the wait ran out.
    bool settled()
    {
        return QTest::qWaitFor(
            [&] { return !model().loading() && !model().loadingMore(); }, TestWaits::kCeilingMs);
    }

    /// Inserts `n` contacts in one mutation, as one bulk import does: they share one created_at.
    QStringList importInOneMutation(int n)
    {
        QStringList ids;
        QJsonArray objects;
        for (int i = 0; i < n; ++i) {
            // The ids are made here, so the caller knows them without reading them from the reply.
            ids.append(QUuid::createUuid().toString(QUuid::WithoutBraces));
            // The index is padded to eight digits after "98": 7 gives 9800000007, so each contact
            // has a distinct ten-digit phone.
            objects.append(QJsonObject { { "id", ids.last() }, { "client_id", kAgentId },
                { "name", QStringLiteral("Bulk %1").arg(i) }, { "phone", QStringLiteral("98%1").arg(i, 8, 10, QChar('0')) } });
        }
        bool done = false;
        QString failure;
        m_session->gql()->request(Endpoints::Orvix, DialerDocuments::ImportProspects, { { "objects", objects } }, m_session->ownToken(), [&](const QJsonObject&, const QString& error) {
                failure = error;
                done = true;
            });
        // A timeout and a refused mutation both end in an empty list, which is why callers compare
        // the size before they go on.
        if (!QTest::qWaitFor([&] { return done; }, TestWaits::kCeilingMs) || !failure.isEmpty())
            return {};
        return ids;
    }

private slots:
    void initTestCase()
    {
        // Must come before the session is made, so that the session starts inside the isolated
        // environment.
        TestEnv::isolate();
        m_session = std::make_unique<AgentSession>(this);
    }

    // Runs before every test and every data row, so no rows, mode or error carry over. If the
    // restart fails, Qt Test skips the test function, and no test meets a null model.
    void init()
    {
        QVERIFY(m_session->restart());
        m_model = std::make_unique<ContactsModel>(m_session->gql(), m_session->store());
    }

    // The model goes before the next init() restarts the session it is built on.
    void cleanup() { m_model.reset(); }

    void tiedContactsArePagedOnceEach()
    {
        // With the five fixtures this makes 1005 contacts: three pages of 300 and a last one of
        // 105, so the shared creation time runs across page borders.
        const QStringList imported = importInOneMutation(1000);
        QCOMPARE(imported.size(), 1000);
        // The spies are attached before the first load so that the first page is counted too.
        QSignalSpy inserted(&model(), &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy resets(&model(), &QAbstractItemModel::modelReset);

        model().loadRecent();
        QVERIFY(settled());
        while (model().hasMore()) {
            model().loadMore();
            // Read straight after the call: if loadMore() started nothing, settled() would pass at
            // once, hasMore() would stay true and the loop would never end.
            QVERIFY(model().loadingMore());
            QVERIFY(settled());
        }
        QVERIFY(model().error().isEmpty());

        // Each contact once, the bulk rows first (newest), their tie broken by id.
        QStringList ids = column(ContactsModel::ContactIdRole);
        QCOMPARE(ids.size(), 1005);
        QStringList bulk = imported;
        // Highest id first. The ids are lowercase hex of one length, so text order is also the
        // order of their values.
        std::sort(bulk.begin(), bulk.end(), std::greater<QString>());
        QCOMPARE(ids.mid(0, 1000), bulk);
        QStringList rest = ids.mid(1000);
        // Both sides are sorted because only the presence of the fixtures is checked here, not
        // their order.
        rest.sort();
        QStringList fixtures = kFixtureContacts;
        fixtures.sort();
        QCOMPARE(rest, fixtures);
        const QString tied = model().index(0).data(ContactsModel::CreatedAtRole).toString();
        QVERIFY(!tied.isEmpty());
        // The first and the thousandth row carry the same time, which proves that the tie this
        // test needs was really there.
        QCOMPARE(model().index(999).data(ContactsModel::CreatedAtRole).toString(), tied);

        QStringList offsets;
        for (const Sent& s : sent("RecentContacts"))
            offsets.append(QString::number(s.variables().value("offset").toInt()));
        QCOMPARE(offsets, (QStringList { "0", "300", "600", "900" }));
        // Every page arrived as an insert at the end; nothing was reset or removed.
        QCOMPARE(inserted.size(), 4);
        // rowsInserted carries parent, first and last row. The second page must fill rows 300 to
        // 599, and the fourth must end at 1004, the last of 1005.
        QCOMPARE(inserted.at(1).at(1).toInt(), 300);
        QCOMPARE(inserted.at(1).at(2).toInt(), 599);
        QCOMPARE(inserted.at(3).at(2).toInt(), 1004);
        QCOMPARE(removed.size(), 0);
        QCOMPARE(resets.size(), 0);
        QVERIFY(!model().hasMore());
        // A further loadRecent has nothing to do.
        model().loadRecent();
        QCOMPARE(count("RecentContacts"), 4);
    }

    void search_data()
    {
        QTest::addColumn<QString>("term");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("phones");
        // The spaces around the term check the trimming; the names and phones are compared in this
        // order.
        QTest::newRow("two words") << "  Rahul " << "search" << QStringList { "Rahul Khanna", "Rahul K (old import)" }
                                   << QStringList { "+919876543210", "9876543210" };
        QTest::newRow("name in full_name, phone in mobile")
            << "Meghna" << "search" << QStringList { "Meghna Das" } << QStringList { "9830011223" };
        // Trimmed, this term is empty. The name and phone lists are unused, as the test returns
        // before comparing them.
        QTest::newRow("spaces only: back to the recent list") << "   " << "recent" << QStringList() << QStringList();
    }

    void search()
    {
        QFETCH(QString, term);
        QFETCH(QString, mode);
        QFETCH(QStringList, names);
        QFETCH(QStringList, phones);
        QSignalSpy state(&model(), &ContactsModel::stateChanged);
        model().search(" R "); // one character: nothing at all
        // The refusal is immediate, so no wait is needed: a request started here would already
        // have changed the state.
        QCOMPARE(state.size(), 0);
        model().search(term);
        // Must be true as soon as search() returns; otherwise settled() could pass before any
        // request had been made.
        QVERIFY(model().loading());
        QVERIFY(settled());
        QCOMPARE(model().mode(), mode);
        // The model keeps the trimmed term, and none at all once it is back on the recent list.
        QCOMPARE(model().term(), mode == "search" ? term.trimmed() : QString());
        if (mode == "recent") {
            QCOMPARE(model().count(), kFixtureContacts.size());
            QCOMPARE(count("SearchContacts"), 0);
            return;
        }
        QCOMPARE(column(ContactsModel::NameRole), names);
        QCOMPARE(column(ContactsModel::PhoneRole), phones);
        // Search results carry neither creation time nor group here: one empty string is expected
        // for each row found.
        QCOMPARE(column(ContactsModel::CreatedAtRole), QStringList(names.size(), QString()));
        QCOMPARE(column(ContactsModel::GroupRole), QStringList(names.size(), QString()));
        QCOMPARE(sent("SearchContacts").first().variables().value("search_term").toString(), term.trimmed());
        model().loadMore(); // no paging in search mode
        QVERIFY(!model().loadingMore());
    }

    void searchSkipsResultsWithoutAPhone()
    {
        // A phone of spaces counts as none. The second result has its name and phone under other
        // keys, full_name and phone_number, and must still be drawn.
        script("SearchContacts",
            json(R"({"data":{"SearchContact":{"results":[{"id":"a","name":"No phone","phone":"  "},
                 {"id":"b","full_name":"Has one","phone_number":"+91 99000 11223"}]}}})"));
        model().search("ha");
        QVERIFY(settled());
        QCOMPARE(column(ContactsModel::NameRole), QStringList { "Has one" });
        // Left out, and counted for the page to say so.
        QCOMPARE(model().unread(), 1);
        QVERIFY(model().error().isEmpty());
        // Results of which none can be drawn are no answer, never "no matches".
        script("SearchContacts",
            json(R"({"data":{"SearchContact":{"results":[null,{"id":"a","name":"No phone"}]}}})"));
        model().search("no");
        QVERIFY(settled());
        QCOMPARE(model().count(), 0);
        QVERIFY(!model().error().isEmpty());
        // The failure is told by error() alone; the two rows are not also counted as left out.
        QCOMPARE(model().unread(), 0);
    }

    // A contact that cannot be drawn (no object, or no phone) is left out of the list and counted,
    // for the page to say so; a first page of only such rows is a failed read, never "no contacts".
    void contactsThatCannotBeDrawn_data()
    {
        QTest::addColumn<QJsonObject>("edit");
        QTest::addColumn<int>("unread");
        QTest::newRow("a null row") << QJsonObject { { "path", "orvix_prospects" }, { "op", "first" },
            { "value", QJsonValue() } }
                                    << 1;
        QTest::newRow("a row without its phone")
            << QJsonObject { { "path", "orvix_prospects" }, { "op", "first_without" }, { "member", "phone" } }
            << 1;
        // The -1 is no count: it marks the row where the whole read is expected to fail.
        QTest::newRow("only a null row") << QJsonObject { { "path", "orvix_prospects" }, { "op", "only" },
            { "value", QJsonValue() } } << -1;
    }
    void contactsThatCannotBeDrawn()
    {
        QFETCH(QJsonObject, edit);
        QFETCH(int, unread);
        model().refresh();
        QVERIFY(settled());
        // The order of an untouched load, kept as the yardstick for the edited one.
        const QStringList all = column(ContactsModel::ContactIdRole);
        QCOMPARE(all.size(), kFixtureContacts.size());
        // A failed read is asked again twice: each time answered so.
        sandbox().fault({ { "match", "RecentContacts" }, { "edit", edit }, { "times", unread < 0 ? 3 : 1 } });
        model().refresh();
        QVERIFY(settled());
        // Makes sure the last reply really was the edited one; without this, a fault that matched
        // nothing could pass unseen.
        QVERIFY(sent("RecentContacts").last().edited);
        if (unread < 0) {
            QVERIFY(!model().error().isEmpty());
            QCOMPARE(model().count(), 0);
            QCOMPARE(model().unread(), 0);
            return;
        }
        QVERIFY2(model().error().isEmpty(), qPrintable(model().error()));
        QCOMPARE(model().unread(), unread);
        // The edits strike the first row, so the rest must follow unchanged and in order.
        QCOMPARE(column(ContactsModel::ContactIdRole), all.mid(1));
        // A new list counts afresh.
        model().refresh();
        QVERIFY(settled());
        QCOMPARE(model().unread(), 0);
    }

    // A further page whose every row cannot be drawn belongs to a list already read: counted,
    // the contacts read stay, no failure is said, and the next page starts past it.
    void aFurtherPageOfContactsThatCannotBeDrawn()
    {
        // The imported contacts are newer than the fixtures and fill the first page exactly, which
        // leaves the fixtures for the second.
        QCOMPARE(importInOneMutation(ContactsModel::kPageSize).size(), ContactsModel::kPageSize);
        model().refresh();
        QVERIFY(settled());
        QVERIFY(model().hasMore());
        const QStringList first = column(ContactsModel::ContactIdRole);
        // Puts two rows in place of the second page, a null and one with an empty phone, hence the
        // unread count of 2 below.
        sandbox().fault({ { "match", "RecentContacts" },
            { "edit",
                QJsonObject { { "path", "orvix_prospects" },
                    { "value", QJsonArray { QJsonValue(), QJsonObject { { "phone", "" } } } } } },
            { "times", 1 } });
        model().loadMore();
        QVERIFY(settled());
        QVERIFY(sent("RecentContacts").last().edited);
        QVERIFY2(model().error().isEmpty(), qPrintable(model().error()));
        QCOMPARE(model().unread(), 2);
        QCOMPARE(column(ContactsModel::ContactIdRole), first);
        // Two rows are far short of a full page, so the list ends here.
        QVERIFY(!model().hasMore());
    }

    void resetEmptiesAndDropsRepliesInFlight()
    {
        model().refresh();
        QVERIFY(settled());
        QCOMPARE(model().count(), kFixtureContacts.size());

        LogCapture log(LogCapture::Output::PassedOn);
        // Holds the reply back long enough for reset() to run while the request is still out.
        delay("RecentContacts", 300);
        model().refresh();
        QSignalSpy inserted(&model(), &QAbstractItemModel::rowsInserted);
        model().reset();
        QCOMPARE(model().count(), 0);
        // Checked without waiting: reset() must end the load itself and not leave that to the late
        // reply.
        QVERIFY(!model().loading());
        QCOMPARE(model().mode(), "recent");
        // The reply did arrive, and changed nothing.
        QTRY_VERIFY(log.contains("[Contacts] dropped a superseded recent page at offset 0"));
        // This means something only after the wait for the log line: before the reply arrives,
        // there would be no inserts in any case.
        QCOMPARE(inserted.size(), 0);
        QCOMPARE(model().count(), 0);
        // The next agent's loadRecent loads afresh.
        model().loadRecent();
        QVERIFY(settled());
        QCOMPARE(model().count(), kFixtureContacts.size());
    }

    // Another account: the list is asked for again from the start (a search is not carried over,
    // and a search that found nothing is no reason to show the next account nothing), and
    // nothing is asked for when nothing was shown.
    void reloadForAccountStartsTheListAgain_data()
    {
        QTest::addColumn<QString>("shown"); // "recent", "search", "no match" or "" (nothing asked yet)
        QTest::addColumn<int>("recentPages");
        QTest::addColumn<int>("searches");
        QTest::addColumn<int>("rows");
        // Two recent pages: the first load and the reload. After a search, the reload makes the
        // only recent request, and the search is not sent again.
        QTest::newRow("the recent list") << "recent" << 2 << 0 << int(kFixtureContacts.size());
        QTest::newRow("a search") << "search" << 1 << 1 << int(kFixtureContacts.size());
        QTest::newRow("a search that found nothing") << "no match" << 1 << 1 << int(kFixtureContacts.size());
        QTest::newRow("nothing yet") << "" << 0 << 0 << 0;
    }
    void reloadForAccountStartsTheListAgain()
    {
        QFETCH(QString, shown);
        QFETCH(int, recentPages);
        QFETCH(int, searches);
        QFETCH(int, rows);
        if (shown == "recent")
            model().loadRecent();
        else if (shown == "search")
            model().search("Rahul");
        else if (shown == "no match")
            model().search("Zzyzx Quigley");
        QVERIFY(settled());
        // Confirms that the search came back empty, so the reload is tested on a list that was
        // asked for but has no rows.
        if (shown == "no match")
            QCOMPARE(model().count(), 0);
        model().reloadForAccount();
        QVERIFY(settled());
        QCOMPARE(count("RecentContacts"), recentPages);
        QCOMPARE(count("SearchContacts"), searches);
        QCOMPARE(model().mode(), "recent");
        QCOMPARE(model().term(), "");
        QCOMPARE(model().count(), rows);
    }

    void failedPageIsRetriedTwice_data()
    {
        QTest::addColumn<int>("failures");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("error");
        // Two failures leave the third request to succeed; three use up the first try and both
        // retries, so the error shows and no rows come.
        QTest::newRow("second retry succeeds") << 2 << kFixtureContacts.size() << "";
        QTest::newRow("third failure shown") << 3 << 0 << "boom";
    }

    void failedPageIsRetriedTwice()
    {
        QFETCH(int, failures);
        QFETCH(int, rows);
        QFETCH(QString, error);
        fail("RecentContacts", "boom", failures);
        model().refresh();
        // Waits for the third request as well as for loading to end, so that a gap between
        // attempts cannot pass for the end.
        QVERIFY(QTest::qWaitFor(
            [&] { return count("RecentContacts") == 3 && !model().loading(); }, TestWaits::kCeilingMs));
        QCOMPARE(model().count(), rows);
        QCOMPARE(model().error(), error);
        // Gives an unwanted fourth request time to show itself before the count is read again.
        QTest::qWait(100);
        QCOMPARE(count("RecentContacts"), 3);
    }

    // A further page that fails for good leaves the rows and says so (error); asked again and
    // answered, the list is whole and the error goes.
    void furtherPageFailsThenComes()
    {
        QCOMPARE(importInOneMutation(ContactsModel::kPageSize).size(), ContactsModel::kPageSize);
        model().loadRecent();
        QVERIFY(settled());
        QVERIFY(model().hasMore());
        // The first try and all its retries fail, so this loadMore() fails for good and the next
        // one gets a real reply.
        fail("RecentContacts", "boom", 1 + ContactsModel::kMaxRetries);
        model().loadMore();
        QVERIFY(settled());
        QCOMPARE(model().error(), QStringLiteral("boom"));
        QCOMPARE(model().count(), ContactsModel::kPageSize);
        // Must survive the failure, or there would be no way to ask for the missing page again.
        QVERIFY(model().hasMore());
        model().loadMore();
        QVERIFY(model().loadingMore());
        QVERIFY(settled());
        QCOMPARE(model().count(), ContactsModel::kPageSize + kFixtureContacts.size());
        QCOMPARE(model().error(), QString());
    }

    void displayForms_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("initials");
        // Without signs this is 919876543210: the leading 91 is split off as a prefix and the
        // other ten digits are grouped in fives. Only the first two of the three names give
        // initials.
        QTest::newRow("91 and ten digits, spaced") << "91 98765-43210" << "  rahul   kumar  khanna " << "+91 98765 43210" << "RK";
        QTest::newRow("ten digits with punctuation") << "(987) 654-3210" << "sunita" << "98765 43210" << "S";
        // Other numbers with a plus keep it and lose their punctuation, but are not grouped.
        // Without a name, the last two digits stand in for initials.
        QTest::newRow("plus, eleven digits") << "+1 415-555-0199" << "" << "+14155550199" << "99";
        QTest::newRow("plus, twelve not 91") << "+44 7700 900123" << "" << "+447700900123" << "23";
        // Ten digits after the plus are treated as a plain ten-digit number, and the plus is
        // dropped.
        QTest::newRow("plus and ten digits") << "+98765 43210" << "" << "98765 43210" << "10";
        // Too few digits to format, so the text stays as written, outer spaces included; the
        // initials still use digits only.
        QTest::newRow("short, as written") << " 12-3 " << "" << " 12-3 " << "23";
        QTest::newRow("twelve not 91, no plus") << "447700900123" << "" << "447700900123" << "23";
        QTest::newRow("one digit") << "7" << " " << "7" << "7";
        // The second word starts with the article "ال", which is passed over, so its initial is
        // "ع".
        QTest::newRow("Arabic name, article skipped") << "+917097318539" << QString::fromUtf8("محمد العلي")
                                                      << "+91 70973 18539" << QString::fromUtf8("مع");
        // A vowel mark and a direction mark stand before the letters; neither may be taken for an
        // initial.
        QTest::newRow("Arabic name with marks") << "+917097318539" << QString::fromUtf8("\u064Eمحمد \u200Fعلي")
                                                << "+91 70973 18539" << QString::fromUtf8("مع");
        QTest::newRow("quotes and dashes before letters") << "7" << "\"rahul\" -khanna" << "7" << "RK";
        QTest::newRow("only signs fall back to the number") << "98765" << " - . " << "98765" << "65";
        // Digits of other scripts are counted and grouped like ASCII ones, and are shown in their
        // own script.
        QTest::newRow("Devanagari digits") << QString::fromUtf8("९८७६५४३२१०") << "" << QString::fromUtf8("९८७६५ ४३२१०")
                                           << QString::fromUtf8("१०");
    }

    void displayForms()
    {
        QFETCH(QString, phone);
        QFETCH(QString, name);
        QFETCH(QString, display);
        QFETCH(QString, initials);
        QCOMPARE(ContactsModel::phoneDisplay(phone), display);
        // The phone is passed along because it supplies the initials when the name has no letter
        // to give.
        QCOMPARE(ContactsModel::initials(name, phone), initials);
    }

    void rolesAndBounds()
    {
        model().refresh();
        QVERIFY(settled());
        const QHash<int, QByteArray> roles = model().roleNames();
        // Seven roles numbered 257 to 263. The numbers on either side, 256 (Qt::UserRole itself)
        // and 264, must give no value.
        QCOMPARE(roles.size(), 7);
        QCOMPARE(roles.value(257), "contactId");
        QCOMPARE(roles.value(263), "createdAt");
        QVERIFY(!model().index(0).data(256).isValid());
        QVERIFY(!model().index(0).data(264).isValid());
        // One past the last row yields an invalid index, which data() must answer with an invalid
        // value.
        QVERIFY(!model().data(model().index(model().count()), 257).isValid());
        // The list is flat: a row has no children.
        QCOMPARE(model().rowCount(model().index(0)), 0);
        // Twelve digits after the plus that do not begin with 91, so the number is shown
        // ungrouped.
        QCOMPARE(model().index(0).data(ContactsModel::PhoneDisplayRole).toString(), "+971501234567");
        QCOMPARE(model().index(0).data(ContactsModel::InitialsRole).toString(), "FS");
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestContactsModel)
#include "tst_ContactsModel.moc"

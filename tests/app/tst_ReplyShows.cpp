// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include "LogRedact.h"
#include "ReplyShows.h"

// Runs tables of small JSON answers through ReplyShows::check, where an empty string means the
// answer is taken and any other string is the error. Most tests build a one-field operation on the
// path "a.b" with reading(), parse the answer with replyData() and vary the kind, the documented
// exceptions or the row key. Others walk the real operation table for duplicates and follow errors
// into the log and onto the screen. The metatype declaration lets Kind be a column of the test
// tables.
Q_DECLARE_METATYPE(ReplyShows::Kind)

namespace {
// Text that is not a JSON object gives an empty object, which check would see as an empty answer,
// so a typing slip in a row shows up as a missing field.
QJsonObject replyData(const char* text)
{
    return QJsonDocument::fromJson(text).object();
}

// Builds an operation with a single field. write picks the read or write rules, normal is a bit
// set of the absences accepted as answers, and key names what a list's row needs to be drawn.
ReplyShows::Operation reading(
    bool write, ReplyShows::Kind kind, unsigned normal = 0, const char* key = nullptr)
{
    // Two steps in the path let a test break the answer at the outer object as well as at the
    // field itself.
    return { "a reading", write, { { "a.b", kind, normal, key } } };
}
} // namespace

// The one reading of the backend's answers: what each kind of read and write takes, that a field
// missing, null or of another kind is never taken for "none" unless its service documents it so,
// the rows a list can draw, and what the log and a screen say.
class TestReplyShows : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives an answer, the kind asked for and the exact error text, so absence and a
    // wrong kind are told apart by their wording and not merely both refused.
    void reads_data()
    {
        QTest::addColumn<QJsonObject>("data");
        QTest::addColumn<ReplyShows::Kind>("kind");
        QTest::addColumn<QString>("error"); // empty: taken
        using K = ReplyShows::Kind;
        const QString none = QStringLiteral("The server's reply has no \"a.b\".");
        const QString kind = QStringLiteral("The server's reply has no \"a.b\" of the kind asked for.");
        // Missing and null are one answer, at any step; so is an empty answer.
        QTest::newRow("empty answer") << QJsonObject() << K::Value << none;
        QTest::newRow("first step null") << replyData(R"({"a":null})") << K::Value << none;
        // A step can only go through an object. The "b" inside the list's element is not found,
        // and the error is the one for a missing field, not for a wrong kind.
        QTest::newRow("first step not an object") << replyData(R"({"a":[{"b":1}]})") << K::Value << none;
        QTest::newRow("field missing, another there") << replyData(R"({"a":{"c":1}})") << K::List << none;
        QTest::newRow("field null") << replyData(R"({"a":{"b":null}})") << K::Object << none;
        // Value asks only that something other than null is there, so false counts as an answer.
        QTest::newRow("a value: false") << replyData(R"({"a":{"b":false}})") << K::Value << "";
        QTest::newRow("an object") << replyData(R"({"a":{"b":{}}})") << K::Object << "";
        QTest::newRow("an object, given a list") << replyData(R"({"a":{"b":[]}})") << K::Object << kind;
        QTest::newRow("rows") << replyData(R"({"a":{"b":[1]}})") << K::List << "";
        // A list without rows is "none" only where its service says so.
        QTest::newRow("a list, empty")
            << replyData(R"({"a":{"b":[]}})") << K::List << "The server's reply has no rows in \"a.b\".";
        QTest::newRow("a list, given a number") << replyData(R"({"a":{"b":7}})") << K::List << kind;
        QTest::newRow("a text") << replyData(R"({"a":{"b":"x"}})") << K::Text << "";
        // An empty text gets the wrong-kind error, unlike an empty list, which has a message of
        // its own.
        QTest::newRow("a text, empty") << replyData(R"({"a":{"b":""}})") << K::Text << kind;
        QTest::newRow("a text, given a number") << replyData(R"({"a":{"b":7}})") << K::Text << kind;
        // Zero is a real number here; a check by truthiness would turn it away.
        QTest::newRow("a number, zero") << replyData(R"({"a":{"b":0}})") << K::Number << "";
        QTest::newRow("a number, given a text") << replyData(R"({"a":{"b":"7"}})") << K::Number << kind;
        QTest::newRow("a yes or no: no") << replyData(R"({"a":{"b":false}})") << K::Bool << "";
        // Kinds are not converted: the text "false" is no Bool, just as "7" above is no Number.
        QTest::newRow("a yes or no, given a text") << replyData(R"({"a":{"b":"false"}})") << K::Bool << kind;
        // A refusal's own words are the error; none is no refusal.
        QTest::newRow("a refusal") << replyData(R"({"a":{"b":"Call is not in progress"}})") << K::Refusal
                                   << "Call is not in progress";
        QTest::newRow("no refusal") << QJsonObject() << K::Refusal << "";
        // An empty refusal has no words to pass on, so it counts as no refusal.
        QTest::newRow("a refusal, empty") << replyData(R"({"a":{"b":""}})") << K::Refusal << "";
    }
    // Each row is checked twice, without and then with a request error, so the second check covers
    // rows whose data is good as well as rows whose data is bad.
    void reads()
    {
        QFETCH(QJsonObject, data);
        QFETCH(ReplyShows::Kind, kind);
        QFETCH(QString, error);
        QCOMPARE(ReplyShows::check(reading(false, kind), data), error);
        // The request's own error wins over anything the data shows.
        QCOMPARE(
            ReplyShows::check(reading(false, kind), data, QStringLiteral("boom")), QStringLiteral("boom"));
    }

    // For a write the question is whether the answer confirms that it was done. Only an empty or
    // non-empty error is compared, not its wording.
    void writes_data()
    {
        QTest::addColumn<QJsonObject>("data");
        QTest::addColumn<ReplyShows::Kind>("kind");
        QTest::addColumn<bool>("done");
        using K = ReplyShows::Kind;
        QTest::newRow("flag true") << replyData(R"({"a":{"b":true}})") << K::Flag << true;
        QTest::newRow("flag false") << replyData(R"({"a":{"b":false}})") << K::Flag << false;
        QTest::newRow("flag null") << replyData(R"({"a":{"b":null}})") << K::Flag << false;
        QTest::newRow("flag missing") << QJsonObject() << K::Flag << false;
        // Only a JSON true confirms a Flag; the text "true" does not.
        QTest::newRow("flag as a text") << replyData(R"({"a":{"b":"true"}})") << K::Flag << false;
        QTest::newRow("rows changed") << replyData(R"({"a":{"b":2}})") << K::Count << true;
        // A count of 0 is well formed but means nothing was changed, so the write is not
        // confirmed. The same 0 passes as a Number in reads.
        QTest::newRow("no row changed") << replyData(R"({"a":{"b":0}})") << K::Count << false;
        QTest::newRow("count missing") << replyData(R"({"a":{}})") << K::Count << false;
        QTest::newRow("count as a text") << replyData(R"({"a":{"b":"1"}})") << K::Count << false;
        QTest::newRow("an id") << replyData(R"({"a":{"b":"r1"}})") << K::Id << true;
        // An Id may be a number or a non-empty text.
        QTest::newRow("a number id") << replyData(R"({"a":{"b":7}})") << K::Id << true;
        QTest::newRow("an empty id") << replyData(R"({"a":{"b":""}})") << K::Id << false;
        QTest::newRow("row null") << replyData(R"({"a":null})") << K::Id << false;
    }
    void writes()
    {
        QFETCH(QJsonObject, data);
        QFETCH(ReplyShows::Kind, kind);
        QFETCH(bool, done);
        // done is true exactly when check returns no error.
        QCOMPARE(ReplyShows::check(reading(true, kind), data).isEmpty(), done);
        QCOMPARE(
            ReplyShows::check(reading(true, kind), data, QStringLiteral("boom")), QStringLiteral("boom"));
    }

    // What a service documents as a normal answer is taken, and only that: a flag not read for
    // anything but its "no", a row not found, a list left out.
    void documentedAnswers_data()
    {
        QTest::addColumn<QJsonObject>("data");
        QTest::addColumn<ReplyShows::Kind>("kind");
        QTest::addColumn<unsigned>("normal");
        QTest::addColumn<bool>("taken");
        using K = ReplyShows::Kind;
        // With kUnread the field's absence, null or odd kind does not matter; an explicit false
        // still fails the operation.
        const unsigned unread = ReplyShows::kUnread;
        QTest::newRow("not read: missing") << QJsonObject() << K::Flag << unread << true;
        QTest::newRow("not read: null") << replyData(R"({"a":{"b":null}})") << K::Flag << unread << true;
        QTest::newRow("not read: another kind") << replyData(R"({"a":{"b":7}})") << K::Flag << unread << true;
        QTest::newRow("not read: says no") << replyData(R"({"a":{"b":false}})") << K::Flag << unread << false;
        const unsigned notFound = ReplyShows::Null;
        QTest::newRow("not found: null") << replyData(R"({"a":{"b":null}})") << K::Object << notFound << true;
        // Null covers only a field that is present and null. Leaving the field out is a different
        // answer and needs the Missing bit.
        QTest::newRow("not found: missing") << replyData(R"({"a":{}})") << K::Object << notFound << false;
        QTest::newRow("not found: another kind")
            << replyData(R"({"a":{"b":7}})") << K::Object << notFound << false;
        // Nothing accepts a list that is there without rows, but not a list that is absent.
        const unsigned none = ReplyShows::Nothing;
        QTest::newRow("none: no rows") << replyData(R"({"a":{"b":[]}})") << K::List << none << true;
        QTest::newRow("none: missing") << replyData(R"({"a":{}})") << K::List << none << false;
        // The bits combine: with all three, a missing, null or empty list is taken.
        const unsigned leftOut = ReplyShows::Missing | ReplyShows::Null | ReplyShows::Nothing;
        QTest::newRow("left out: missing") << replyData(R"({"a":{}})") << K::List << leftOut << true;
        // Here even "a" is absent, and Missing covers that as it covers an absent "b".
        QTest::newRow("left out: the answer empty") << QJsonObject() << K::List << leftOut << true;
        // No combination of the three bits excuses a wrong kind, so a text in place of the list is
        // still an error.
        QTest::newRow("left out: another kind")
            << replyData(R"({"a":{"b":"x"}})") << K::List << leftOut << false;
    }
    void documentedAnswers()
    {
        QFETCH(QJsonObject, data);
        QFETCH(ReplyShows::Kind, kind);
        QFETCH(unsigned, normal);
        QFETCH(bool, taken);
        QCOMPARE(ReplyShows::check(reading(false, kind, normal), data).isEmpty(), taken);
    }

    // What lies within a row documented as not found is not asked for; what lies within a row
    // that must be there is.
    void withinARowNotFound()
    {
        // The outer row may be null, and its summary may be null or empty, but neither may be
        // missing.
        const ReplyShows::Operation summary { "summary", false,
            { { "call", ReplyShows::Kind::Object, ReplyShows::Null },
                { "call.summary", ReplyShows::Kind::Text, ReplyShows::Null | ReplyShows::Nothing } } };
        // With "call" null, "call.summary" cannot be reached and would count as missing, which its
        // own bits do not allow. It passes because the null parent was documented.
        QVERIFY(ReplyShows::check(summary, replyData(R"({"call":null})")).isEmpty());
        QVERIFY(ReplyShows::check(summary, replyData(R"({"call":{"summary":null}})")).isEmpty());
        QCOMPARE(ReplyShows::check(summary, replyData(R"({"call":{}})")),
            QStringLiteral("The server's reply has no \"call.summary\"."));
        // The error names the outer field, the first one lacking, and not the summary within it.
        QCOMPARE(
            ReplyShows::check(summary, QJsonObject()), QStringLiteral("The server's reply has no \"call\"."));
        // Read part by part, a part is only what is at or below it.
        const ReplyShows::Operation two { "two", false,
            { { "a", ReplyShows::Kind::Object }, { "b", ReplyShows::Kind::List, ReplyShows::Nothing } } };
        // The last argument limits the check to one part: "a" is missing from this answer, yet
        // only "b" is asked about. Asking for "a" in the next line fails on the same data.
        QVERIFY(ReplyShows::check(two, replyData(R"({"b":[]})"), {}, u"b").isEmpty());
        QVERIFY(!ReplyShows::check(two, replyData(R"({"b":[]})"), {}, u"a").isEmpty());
    }

    // A list's rows that cannot be drawn are left out and counted; a list of only such rows is
    // no answer.
    void rowsThatCannotBeDrawn_data()
    {
        // rows counts what can be drawn, unread what was left out, and read tells whether check
        // takes the answer as a whole.
        QTest::addColumn<QJsonObject>("data");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("unread");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QByteArray>("key");
        // A number serves as a key as well as a text does, so both rows are drawn.
        QTest::newRow("all drawn") << replyData(R"({"a":{"b":[{"id":"1"},{"id":2}]}})") << 2 << 0 << true
                                   << QByteArray("id");
        QTest::newRow("a null row") << replyData(R"({"a":{"b":[{"id":"1"},null]}})") << 1 << 1 << true
                                    << QByteArray("id");
        QTest::newRow("a row without its key")
            << replyData(R"({"a":{"b":[{"x":1},{"id":"1"}]}})") << 1 << 1 << true << QByteArray("id");
        QTest::newRow("a row with its key empty")
            << replyData(R"({"a":{"b":[{"id":""},{"id":"1"}]}})") << 1 << 1 << true << QByteArray("id");
        QTest::newRow("a row that is a text")
            << replyData(R"({"a":{"b":["1",{"id":"1"}]}})") << 1 << 1 << true << QByteArray("id");
        QTest::newRow("only a null row")
            << replyData(R"({"a":{"b":[null]}})") << 0 << 1 << false << QByteArray("id");
        // Two rows came and neither can be drawn, so the answer is an error although the list is
        // not empty.
        QTest::newRow("only rows without their key")
            << replyData(R"({"a":{"b":[{"x":1},{}]}})") << 0 << 2 << false << QByteArray("id");
        // No rows at all is a documented answer here; it differs from the rows above by having
        // nothing unread.
        QTest::newRow("none") << replyData(R"({"a":{"b":[]}})") << 0 << 0 << true << QByteArray("id");
        // A key of only spaces and tabs counts as empty.
        QTest::newRow("a row with its key of blanks")
            << replyData(R"({"a":{"b":[{"id":" \t"},{"id":"1"}]}})") << 1 << 1 << true << QByteArray("id");
        // A key of alternatives: a row with any of them is drawn.
        QTest::newRow("a key of alternatives")
            << replyData(R"({"a":{"b":[{"mobile":"1"},{"phone":"2"},{"phone":"","mobile":"3"}]}})") << 3 << 0
            << true << QByteArray("phone|mobile");
        // Blank, absent and null each fail as a key, so none of the three rows has a usable
        // alternative.
        QTest::newRow("rows without any of the alternatives")
            << replyData(R"({"a":{"b":[{"phone":" "},{"name":"x"},{"mobile":null}]}})") << 0 << 3 << false
            << QByteArray("phone|mobile");
    }
    void rowsThatCannotBeDrawn()
    {
        QFETCH(QJsonObject, data);
        QFETCH(int, rows);
        QFETCH(int, unread);
        QFETCH(bool, read);
        QFETCH(QByteArray, key);
        // Nothing is allowed so that an empty list passes, which leaves undrawable rows as the
        // only cause of an error in this table. constData() points into key, a local that outlives
        // list.
        const ReplyShows::Operation list
            = reading(false, ReplyShows::Kind::List, ReplyShows::Nothing, key.constData());
        // Calls the row filter directly on the array at the path, so its counts can be set beside
        // the verdict check gives on the same data.
        const ReplyShows::Rows found
            = ReplyShows::rows(list.reads.first(), ReplyShows::at(data, u"a.b").toArray());
        QCOMPARE(found.rows.size(), rows);
        QCOMPARE(found.unread, unread);
        QCOMPARE(ReplyShows::check(list, data).isEmpty(), read);
    }

    // Every operation's reading is named once, and reads each path once.
    void everyReadingOnce()
    {
        // Walks the real table, so an operation added later is covered without a change here.
        QSet<QString> names;
        for (const ReplyShows::Operation& op : ReplyShows::operations()) {
            const QString name = QString::fromLatin1(op.name);
            QVERIFY2(!names.contains(name), qPrintable(name));
            names.insert(name);
            // Compares addresses: the lookup must return the very entry in the table, which also
            // catches a name that leads to another operation.
            QCOMPARE(ReplyShows::operation(name), &op);
            QSet<QString> paths;
            for (const ReplyShows::Reads& r : op.reads) {
                QVERIFY2(!paths.contains(QString::fromLatin1(r.path)), qPrintable(name + ": " + r.path));
                paths.insert(QString::fromLatin1(r.path));
                // A key picks out drawable rows, so it may be set only on a field of kind List.
                QVERIFY2(!r.key || r.kind == ReplyShows::Kind::List, qPrintable(name + ": " + r.path));
            }
        }
        // An unknown name gives a null pointer, which callers of operation() have to expect.
        QVERIFY(!ReplyShows::operation(u"an operation nobody sends"));
    }

    // The log names the field the answer lacked (the client's own words); a screen says it plainly;
    // a server's words, even made to look like the client's, stay out of both as they came.
    void whatTheLogAndAScreenSay_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<QString>("shown");
        // The errors come from check itself, not from texts typed in here, so the rows follow any
        // change in its wording.
        const QString read = ReplyShows::check(reading(false, ReplyShows::Kind::List), {});
        const QString write = ReplyShows::check(reading(true, ReplyShows::Kind::Count), {});
        // Even a flag marked unread yields an error when it says false, and that error must be
        // logged and shown like any other unconfirmed write.
        const QString refused = ReplyShows::check(
            reading(true, ReplyShows::Kind::Flag, ReplyShows::kUnread), replyData(R"({"a":{"b":false}})"));
        QTest::newRow("a read") << read << read << ReplyShows::incompleteText();
        // A failed write gets a different screen text from a failed read, so forAgent must tell
        // the two apart from the error string alone.
        QTest::newRow("a write") << write << write << ReplyShows::unconfirmedText();
        QTest::newRow("a write said not done") << refused << refused << ReplyShows::unconfirmedText();
        // The log keeps only the length, 31 characters here, because a server's message can hold
        // personal data. The screen text is the message unchanged.
        QTest::newRow("the server's words") << "Customer Rahul Khanna not found"
                                            << "<31 chars>"
                                            << "Customer Rahul Khanna not found";
        // The sentence matches the client's form but quotes something that is no field path, so
        // the log reduces it to its 41 characters. Matching on the opening words alone would let
        // the quoted part into the log.
        QTest::newRow("the server's words, in the client's form")
            << "The server's reply has no \"Rahul Khanna\"."
            << "<41 chars>"
            << "The server's reply has no \"Rahul Khanna\".";
    }
    // Both outputs are taken from the same error string: logError for the log, forAgent for the
    // screen.
    void whatTheLogAndAScreenSay()
    {
        QFETCH(QString, error);
        QFETCH(QString, logged);
        QFETCH(QString, shown);
        QCOMPARE(logError(error), logged);
        QCOMPARE(ReplyShows::forAgent(error), shown);
    }
};

QTEST_GUILESS_MAIN(TestReplyShows)
#include "tst_ReplyShows.moc"

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include "LogRedact.h"
#include "ReplyShows.h"

Q_DECLARE_METATYPE(ReplyShows::Read)
Q_DECLARE_METATYPE(ReplyShows::Write)

namespace {
QJsonObject replyData(const char* text)
{
    return QJsonDocument::fromJson(text).object();
}
} // namespace

// The one reading of the backend's answers: what each kind of read and write takes, that a field
// missing, null or of another kind is never taken for "none", and what the log and a screen say.
class TestReplyShows : public QObject
{
    Q_OBJECT

private slots:
    void reads_data()
    {
        QTest::addColumn<QJsonObject>("data");
        QTest::addColumn<ReplyShows::Read>("kind");
        QTest::addColumn<QString>("error"); // empty: taken
        using R = ReplyShows::Read;
        const QString none = QStringLiteral("The server's reply has no \"a.b\".");
        const QString kind = QStringLiteral("The server's reply has no \"a.b\" of the kind asked for.");
        // Missing and null are one answer, at any step; so is an empty answer.
        QTest::newRow("empty answer") << QJsonObject() << R::Value << none;
        QTest::newRow("first step null") << replyData(R"({"a":null})") << R::Value << none;
        QTest::newRow("first step not an object") << replyData(R"({"a":[{"b":1}]})") << R::Value << none;
        QTest::newRow("field missing, another there") << replyData(R"({"a":{"c":1}})") << R::List << none;
        QTest::newRow("field null") << replyData(R"({"a":{"b":null}})") << R::Object << none;
        QTest::newRow("a value: false") << replyData(R"({"a":{"b":false}})") << R::Value << "";
        QTest::newRow("an object") << replyData(R"({"a":{"b":{}}})") << R::Object << "";
        QTest::newRow("an object, given a list") << replyData(R"({"a":{"b":[]}})") << R::Object << kind;
        QTest::newRow("a list, empty") << replyData(R"({"a":{"b":[]}})") << R::List << "";
        QTest::newRow("a list, given a number") << replyData(R"({"a":{"b":7}})") << R::List << kind;
        QTest::newRow("rows") << replyData(R"({"a":{"b":[1]}})") << R::Rows << "";
        QTest::newRow("rows, none") << replyData(R"({"a":{"b":[]}})") << R::Rows
                                    << "The server's reply has no rows in \"a.b\".";
        QTest::newRow("rows, given an object") << replyData(R"({"a":{"b":{}}})") << R::Rows << kind;
        QTest::newRow("a text") << replyData(R"({"a":{"b":"x"}})") << R::Text << "";
        QTest::newRow("a text, empty") << replyData(R"({"a":{"b":""}})") << R::Text << kind;
        QTest::newRow("a text, given a number") << replyData(R"({"a":{"b":7}})") << R::Text << kind;
        QTest::newRow("a number, zero") << replyData(R"({"a":{"b":0}})") << R::Number << "";
        QTest::newRow("a number, given a text") << replyData(R"({"a":{"b":"7"}})") << R::Number << kind;
    }
    void reads()
    {
        QFETCH(QJsonObject, data);
        QFETCH(ReplyShows::Read, kind);
        QFETCH(QString, error);
        QCOMPARE(ReplyShows::readError(data, QStringLiteral("a.b"), kind), error);
        // The request's own error wins over anything the data shows.
        QCOMPARE(ReplyShows::readError(data, QStringLiteral("a.b"), kind, QStringLiteral("boom")),
            QStringLiteral("boom"));
    }

    void writes_data()
    {
        QTest::addColumn<QJsonObject>("data");
        QTest::addColumn<ReplyShows::Write>("kind");
        QTest::addColumn<bool>("done");
        using W = ReplyShows::Write;
        QTest::newRow("flag true") << replyData(R"({"w":true})") << W::Flag << true;
        QTest::newRow("flag false") << replyData(R"({"w":false})") << W::Flag << false;
        QTest::newRow("flag null") << replyData(R"({"w":null})") << W::Flag << false;
        QTest::newRow("flag missing") << QJsonObject() << W::Flag << false;
        QTest::newRow("flag as a text") << replyData(R"({"w":"true"})") << W::Flag << false;
        QTest::newRow("rows changed") << replyData(R"({"w":{"affected_rows":2}})") << W::RowsChanged << true;
        QTest::newRow("no row changed")
            << replyData(R"({"w":{"affected_rows":0}})") << W::RowsChanged << false;
        QTest::newRow("count missing") << replyData(R"({"w":{}})") << W::RowsChanged << false;
        QTest::newRow("count as a text")
            << replyData(R"({"w":{"affected_rows":"1"}})") << W::RowsChanged << false;
        QTest::newRow("row with its id") << replyData(R"({"w":{"id":"r1"}})") << W::Row << true;
        QTest::newRow("row with a number id") << replyData(R"({"w":{"id":7}})") << W::Row << true;
        QTest::newRow("row without its id") << replyData(R"({"w":{"id":""}})") << W::Row << false;
        QTest::newRow("row null") << replyData(R"({"w":null})") << W::Row << false;
        // An answer documented as carrying nothing: only one that says "not done" fails.
        QTest::newRow("says nothing") << QJsonObject() << W::NotRefused << true;
        QTest::newRow("null") << replyData(R"({"w":null})") << W::NotRefused << true;
        QTest::newRow("another kind") << replyData(R"({"w":7})") << W::NotRefused << true;
        QTest::newRow("says done") << replyData(R"({"w":true})") << W::NotRefused << true;
        QTest::newRow("says not done") << replyData(R"({"w":false})") << W::NotRefused << false;
    }
    void writes()
    {
        QFETCH(QJsonObject, data);
        QFETCH(ReplyShows::Write, kind);
        QFETCH(bool, done);
        QCOMPARE(ReplyShows::writeError(data, QStringLiteral("w"), kind).isEmpty(), done);
        QCOMPARE(ReplyShows::writeError(data, QStringLiteral("w"), kind, QStringLiteral("boom")),
            QStringLiteral("boom"));
    }

    // The log names the field the answer lacked (the client's own words); a screen says it plainly;
    // a server's words, even made to look like the client's, stay out of both as they came.
    void whatTheLogAndAScreenSay_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<QString>("shown");
        const QString read = ReplyShows::readError({}, QStringLiteral("orvix_calls"), ReplyShows::Read::List);
        const QString write = ReplyShows::writeError(
            {}, QStringLiteral("update_orvix_phone_numbers"), ReplyShows::Write::RowsChanged);
        const QString refused = ReplyShows::writeError(
            replyData(R"({"ok":false})"), QStringLiteral("ok"), ReplyShows::Write::NotRefused);
        QTest::newRow("a read") << read << read << ReplyShows::incompleteText();
        QTest::newRow("a write") << write << write << ReplyShows::unconfirmedText();
        QTest::newRow("a write said not done") << refused << refused << ReplyShows::unconfirmedText();
        QTest::newRow("the server's words") << "Customer Rahul Khanna not found"
                                            << "<31 chars>"
                                            << "Customer Rahul Khanna not found";
        QTest::newRow("the server's words, in the client's form")
            << "The server's reply has no \"Rahul Khanna\"."
            << "<41 chars>"
            << "The server's reply has no \"Rahul Khanna\".";
    }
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

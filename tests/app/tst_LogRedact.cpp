// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include <QJsonDocument>
#include <QTest>

#include "LogRedact.h"

// A customer's number hidden in a value a server chose, as each shaper meets it: only its last
// four digits may reach the log.
class TestLogRedact : public QObject
{
    Q_OBJECT

private slots:
    // A number of the bridge's or the backend's is data like any other: whatever its size, seven
    // or more digits in the way it is written are a phone or card number.
    void numbersInJson_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a number behind the point")
            << QByteArray(R"({"level":0.9876501234})") << R"({"level":"<number>"})";
        QTest::newRow("a number with an exponent")
            << QByteArray(R"({"at":9.876501234e-05})") << R"({"at":"<number>"})";
        QTest::newRow("a number across the point")
            << QByteArray(R"({"amount":98765.01234})") << R"({"amount":"<number>"})";
        QTest::newRow("a negative number")
            << QByteArray(R"({"delta":-0.9876501234})") << R"({"delta":"<number>"})";
        QTest::newRow("in a list, beside what stays")
            << QByteArray(R"({"levels":[0.5,0.9876501234]})") << R"({"levels":[0.5,"<number>"]})";
        QTest::newRow("as an id") << QByteArray(R"({"client_id":0.9876501234})")
                                  << R"({"client_id":"<number>"})";
    }

    void numbersInJson()
    {
        QFETCH(QByteArray, message);
        QFETCH(QString, shown);
        QCOMPARE(::logJson(QJsonDocument::fromJson(message).object()), shown);
    }
};

QTEST_GUILESS_MAIN(TestLogRedact)
#include "tst_LogRedact.moc"

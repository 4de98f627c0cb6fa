// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include <QDateTime>
#include <QtTest>

#include "CallTime.h"

// Checks that timestamp text becomes the right count of milliseconds since the epoch, or
// CallTime::kInvalid when the text cannot be read. A table of rows feeds one parser test, which
// turns the result back into UTC text for the comparison; a separate test compares two instants
// written with different offsets.
class tst_CallTime : public QObject
{
    Q_OBJECT

private slots:
    void parses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("utc"); // expected instant, ISO with ms, or "" for invalid
        QTest::newRow("zulu ms") << "2026-03-08T06:59:59.123Z" << "2026-03-08T06:59:59.123Z";
        // 12:30 less 5:30 is 07:00 UTC, and of .123456 only the whole milliseconds, .123, remain.
        QTest::newRow("micro offset") << "2026-03-08T12:30:00.123456+05:30" << "2026-03-08T07:00:00.123Z";
        QTest::newRow("compact offset") << "2026-03-08T07:00:00+0000" << "2026-03-08T07:00:00.000Z";
        QTest::newRow("hour offset") << "2026-03-08T02:00:00-05" << "2026-03-08T07:00:00.000Z";
        QTest::newRow("no offset is utc") << "2026-03-08 07:00:00.5" << "2026-03-08T07:00:00.500Z";
        QTest::newRow("crosses the day") << "2026-01-01T01:00:00+05:30" << "2025-12-31T19:30:00.000Z";
        QTest::newRow("leap day") << "2028-02-29T00:00:00Z" << "2028-02-29T00:00:00.000Z";
        // 2027 is no leap year, so the date is refused and not rolled over to 1 March.
        QTest::newRow("no such day") << "2027-02-29T00:00:00Z" << "";
        QTest::newRow("date only") << "2026-03-08" << "";
        QTest::newRow("empty fraction") << "2026-03-08T07:00:00.Z" << "";
        QTest::newRow("trailing junk") << "2026-03-08T07:00:00Zx" << "";
        QTest::newRow("bad offset") << "2026-03-08T07:00:00+25:00" << "";
        QTest::newRow("empty") << "" << "";
    }

    void parses()
    {
        QFETCH(QString, text);
        QFETCH(QString, utc);
        const qint64 ms = CallTime::msSinceEpoch(text);
        // Invalid rows stop here, since formatting kInvalid as a date would say nothing useful.
        if (utc.isEmpty()) {
            QCOMPARE(ms, CallTime::kInvalid);
            return;
        }
        QCOMPARE(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs), utc);
    }

    // Text order and instant order disagree across offsets; the instant is what counts.
    void ordersAcrossOffsets()
    {
        const QString earlier = QStringLiteral("2026-03-08T10:00:00+05:30"); // 04:30 UTC
        const QString later = QStringLiteral("2026-03-08T05:00:00Z");
        // Shows that the pair is a real trap: as text, "10:00" sorts after "05:00".
        QVERIFY(earlier > later);
        QVERIFY(CallTime::msSinceEpoch(earlier) < CallTime::msSinceEpoch(later));
    }
};

QTEST_GUILESS_MAIN(tst_CallTime)
#include "tst_CallTime.moc"

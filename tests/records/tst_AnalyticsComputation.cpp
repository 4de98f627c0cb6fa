// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The statistics counted from call rows with a pinned "today": totals, buckets by local date
// (run under several TZ: India, New York across its daylight-saving changes, UTC), tallies.
#include <QDateTime>
#include <QTest>
#include <QVariantMap>

#include "AnalyticsComputation.h"

namespace {

/// A local wall time ("yyyy-MM-dd HH:mm") of this process's zone as the backend writes it (UTC).
QString local(const char* wallTime)
{
    // The text names no zone, so the result is in the zone of this process. Under Asia/Kolkata
    // "2026-12-07 00:00" comes out as 2026-12-06T18:30:00.000000+00:00.
    const QDateTime t = QDateTime::fromString(QString::fromLatin1(wallTime), QStringLiteral("yyyy-MM-dd HH:mm"));
    // The literal zeros stretch the milliseconds to six digits, and the offset is literal text
    // too: it is right because toUTC() comes first.
    return t.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz000+00:00"));
}

// The time doubles as the id, so rows made for one time share an id and must still be counted one
// by one. The time is not checked here, which lets a test pass text that is no date, and
// `duration` is a QVariant so that it can be a number, a string or null.
QVariantMap call(const QString& createdAt, const QString& type = QStringLiteral("outbound"),
    const QString& status = QStringLiteral("completed"), const QVariant& duration = 60)
{
    return QVariantMap { { "id", createdAt }, { "created_at", createdAt }, { "type", type },
        { "call_status", status }, { "duration", duration } };
}

// The total of each bucket in series order, so one comparison checks both the number of buckets
// and where the calls landed.
QList<int> totals(const AnalyticsComputation::Result& r)
{
    QList<int> out;
    for (const QVariant& b : r.series)
        out.append(b.toMap().value("total").toInt());
    return out;
}

// The series expected for a single call: only(7, 4) is 0 0 0 0 1 0 0, and an index of -1 gives
// zeros throughout. The index must be below `buckets`.
QList<int> only(int buckets, int index)
{
    QList<int> out(buckets, 0);
    if (index >= 0)
        out[index] = 1;
    return out;
}

} // namespace

// Passes hand-made rows and a fixed date to AnalyticsComputation, so the results depend on the
// rows, the date and the process's time zone, not on the day the test runs.
class TestAnalyticsComputation : public QObject
{
    Q_OBJECT

private slots:
    // A week is the seven days ending today, so for 13 December bucket 0 is 7 December and bucket
    // 6 is today. A month is twelve buckets of seven days, 84 days in all, starting at today-83:
    // 27 September is 6 days after 21 September and stays in bucket 0, 28 September is 7 days
    // after and opens bucket 1.
    void bucketsByLocalDay_data()
    {
        QTest::addColumn<QString>("range");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("createdAt");
        QTest::addColumn<int>("bucket"); // -1: in no bucket
        const QDate dec13(2026, 12, 13);
        QTest::newRow("week: first midnight") << "week" << dec13 << local("2026-12-07 00:00") << 0;
        QTest::newRow("week: before the window") << "week" << dec13 << local("2026-12-06 23:59") << -1;
        QTest::newRow("week: late today") << "week" << dec13 << local("2026-12-13 23:59") << 6;
        QTest::newRow("week: tomorrow") << "week" << dec13 << local("2026-12-14 00:00") << -1;
        // A range name that is not known falls back to the seven-day window.
        QTest::newRow("other range is a week") << "year" << dec13 << local("2026-12-07 00:00") << 0;
        QTest::newRow("month: today-83") << "month" << dec13 << local("2026-09-21 00:00") << 0;
        QTest::newRow("month: today-84") << "month" << dec13 << local("2026-09-20 23:59") << -1;
        QTest::newRow("month: end of week one") << "month" << dec13 << local("2026-09-27 23:59") << 0;
        QTest::newRow("month: start of week two") << "month" << dec13 << local("2026-09-28 00:00") << 1;
        QTest::newRow("month: late today") << "month" << dec13 << local("2026-12-13 23:59") << 11;
        // New York leaves daylight saving on 1 Nov 2026 and enters it on 8 Mar 2026: a 25- or
        // 23-hour day must still be one bucket, whatever the hour of the call.
        const QDate nov3(2026, 11, 3);
        // The window starts on 28 October. In New York 23:30 on 1 November is 120.5 hours later
        // because of the extra hour, and dividing by 24 would give bucket 5; counting dates gives
        // 4.
        QTest::newRow("25-hour day, late") << "week" << nov3 << local("2026-11-01 23:30") << 4;
        QTest::newRow("after the 25-hour day") << "week" << nov3 << local("2026-11-02 00:30") << 5;
        // The window starts on 29 August, so 13 November is day 76 and 76 / 7 gives bucket 10. The
        // next day is day 77 and opens bucket 11.
        QTest::newRow("month over the 25-hour day, late")
            << "month" << QDate(2026, 11, 20) << local("2026-11-13 23:30") << 10;
        QTest::newRow("month over the 25-hour day, early")
            << "month" << QDate(2026, 11, 20) << local("2026-11-14 00:30") << 11;
        const QDate mar10(2026, 3, 10);
        // The window starts on 4 March. With an hour missing, 00:15 on 9 March is 119.25 hours in,
        // which by hours would still be bucket 4 although the date is the sixth day.
        QTest::newRow("23-hour day, late") << "week" << mar10 << local("2026-03-08 23:30") << 4;
        QTest::newRow("after the 23-hour day") << "week" << mar10 << local("2026-03-09 00:15") << 5;
        QTest::newRow("month over the 23-hour day, early")
            << "month" << QDate(2026, 5, 31) << local("2026-03-16 00:15") << 1;
    }

    void bucketsByLocalDay()
    {
        QFETCH(QString, range);
        QFETCH(QDate, today);
        QFETCH(QString, createdAt);
        QFETCH(int, bucket);
        const auto r = AnalyticsComputation::compute({ call(createdAt) }, range, today);
        // Twelve buckets for a month, seven for the other ranges.
        QCOMPARE(totals(r), only(range == "month" ? 12 : 7, bucket));
        QCOMPARE(r.totalCalls, 1); // counted even outside every bucket
        // The peak looks at the buckets alone, so a call outside the window leaves it at 0
        // although the total counts it.
        QCOMPARE(r.seriesPeak, bucket < 0 ? 0 : 1);
    }

    // The same instants land on different local days in each zone.
    void instantsByZone_data()
    {
        QTest::addColumn<QString>("createdAt");
        QTest::addColumn<int>("kolkata");
        QTest::addColumn<int>("newYork");
        QTest::addColumn<int>("utc");
        // 20:00 UTC on the 12th is 01:30 on the 13th in India (bucket 6) but 15:00 on the 12th in
        // New York (bucket 5).
        QTest::newRow("late evening UTC") << "2026-12-12T20:00:00Z" << 6 << 5 << 5;
        QTest::newRow("India offset") << "2026-12-13T03:00:00.123456+05:30" << 6 << 5 << 5;
        // In New York this is 21:00 on 6 December, the evening before the window opens, hence no
        // bucket.
        QTest::newRow("first day, early UTC") << "2026-12-07T02:00:00+00:00" << 0 << -1 << 0;
        QTest::newRow("just past UTC midnight") << "2026-12-13T00:00:00.000001Z" << 6 << 5 << 6;
    }

    void instantsByZone()
    {
        QFETCH(QString, createdAt);
        QFETCH(int, kolkata);
        QFETCH(int, newYork);
        QFETCH(int, utc);
        // The expectation follows the TZ variable itself; with TZ unset or naming another zone the
        // row is skipped instead of compared with the wrong column.
        const QByteArray tz = qgetenv("TZ");
        int bucket = utc;
        if (tz == "Asia/Kolkata")
            bucket = kolkata;
        else if (tz == "America/New_York")
            bucket = newYork;
        else if (tz != "UTC")
            QSKIP("expectations are written for Asia/Kolkata, America/New_York and UTC");
        const auto r = AnalyticsComputation::compute({ call(createdAt) }, "week", QDate(2026, 12, 13));
        QCOMPARE(totals(r), only(7, bucket));
    }

    void totalsAndTallies()
    {
        const QString at = local("2026-12-10 12:00");
        // The type is matched exactly: "Outbound" is not "outbound" and is counted as inbound,
        // which makes two outbound and three inbound.
        QVariantMap capitalO = call(at, "Outbound", "completed", 30);
        QVariantMap inProgress = call(at, "outbound", "in-progress", "45");
        QVariantMap capitalStatus = call(at, "inbound", "Completed", 20);
        capitalStatus["disposition"] = " transferred ";
        QVariantMap capitalT = call(at, "outbound", "no-answer", QVariant());
        capitalT["disposition"] = "Transferred";
        capitalT["outcome"] = "DNC";
        // A time that cannot be parsed keeps the row in the totals but out of the buckets: five
        // calls in all, four in the series.
        QVariantMap unparsable = call("yesterday", "inbound", "busy", "x");
        unparsable["disposition"] = "transferred";
        unparsable["outcome"] = " follow_up ";
        const auto r = AnalyticsComputation::compute(
            { capitalO, inProgress, capitalStatus, capitalT, unparsable }, "week", QDate(2026, 12, 13));
        QCOMPARE(r.totalCalls, 5);
        QCOMPARE(r.outboundCalls, 2);
        QCOMPARE(r.inboundCalls, 3);
        QCOMPARE(r.connectedCalls, 2);
        QCOMPARE(r.missedCalls, 3);
        QCOMPARE(r.transferredCalls, 2);
        // The string "45" is read as a number, while null and "x" add nothing.
        QCOMPARE(r.totalDurationSec, 30 + 45 + 20);
        // 10 December is three days after the window's first day, so the four dated rows share
        // bucket 3.
        QCOMPARE(totals(r), QList<int>({ 0, 0, 0, 4, 0, 0, 0 }));
        const QVariantMap bucket = r.series.at(3).toMap();
        QCOMPARE(bucket.value("outbound").toInt(), 2);
        QCOMPARE(bucket.value("inbound").toInt(), 2);
        QCOMPARE(bucket.value("connected").toInt(), 2);
        // Keys are trimmed but keep their case, so " transferred " joins "transferred" while
        // "Transferred" is a tally of its own, even though both get the same label. The larger
        // count comes first.
        QCOMPARE(r.dispositions, QVariantList({ QVariantMap { { "key", "transferred" }, { "label", "Transferred" }, { "count", 2 } },
                                     QVariantMap { { "key", "Transferred" }, { "label", "Transferred" }, { "count", 1 } } }));
        QCOMPARE(r.outcomes, QVariantList({ QVariantMap { { "key", "DNC" }, { "label", "DNC" }, { "count", 1 } },
                                 QVariantMap { { "key", "follow_up" }, { "label", "Follow Up" }, { "count", 1 } } }));
    }

    void noRows_data()
    {
        QTest::addColumn<QString>("range");
        QTest::addColumn<QStringList>("labels");
        // 13 Dec 2026 is a Sunday.
        QTest::newRow("week") << "week" << QStringList { "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun" };
        // A month's bucket is labelled with its first day, seven days apart.
        QTest::newRow("month") << "month"
                               << QStringList { "21 Sep", "28 Sep", "5 Oct", "12 Oct", "19 Oct", "26 Oct",
                                      "2 Nov", "9 Nov", "16 Nov", "23 Nov", "30 Nov", "7 Dec" };
    }

    void noRows()
    {
        QFETCH(QString, range);
        QFETCH(QStringList, labels);
        // Without rows the series still has its full set of labelled buckets, each at zero.
        const auto r = AnalyticsComputation::compute({}, range, QDate(2026, 12, 13));
        QStringList got;
        for (const QVariant& b : r.series)
            got.append(b.toMap().value("label").toString());
        QCOMPARE(got, labels);
        QCOMPARE(totals(r), QList<int>(labels.size(), 0));
        QCOMPARE(r.totalCalls + r.seriesPeak + r.totalDurationSec, 0);
        QVERIFY(r.dispositions.isEmpty() && r.outcomes.isEmpty());
    }

    // Equal counts keep the key order, however the rows come in.
    void tiesKeepKeyOrder()
    {
        // "busy", "callback" and "interested" come twice each and "zzz" once, so the first three
        // tie and the last trails them by count.
        QList<QVariant> rows;
        for (const char* d : { "callback", "interested", "busy", "interested", "callback", "busy", "zzz" }) {
            QVariantMap row = call(local("2026-12-10 12:00"));
            row["disposition"] = QString::fromLatin1(d);
            rows.append(row);
        }
        const QStringList expected { "busy", "callback", "interested", "zzz" };
        for (int turn = 0; turn < 3; ++turn) {
            // Moving two rows to the back each turn makes "busy", then "callback", then "zzz" the
            // first row, so an order taken from first appearance would show up as a failure.
            std::rotate(rows.begin(), rows.begin() + 2, rows.end());
            QStringList keys;
            for (const QVariant& t : AnalyticsComputation::compute(rows, "week", QDate(2026, 12, 13)).dispositions)
                keys.append(t.toMap().value("key").toString());
            QCOMPARE(keys, expected);
        }
    }

    void tallyLabel_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("label");
        // Separators become spaces and a word's first letter is raised, but the other letters stay
        // as they are: "NOT_INTERESTED" keeps its capitals and "callBack" becomes "CallBack". A
        // doubled separator leaves no double space.
        QTest::newRow("capitals") << "NOT_INTERESTED" << "NOT INTERESTED";
        QTest::newRow("no letters") << "4_2" << "4 2";
        QTest::newRow("snake case") << "call_back" << "Call Back";
        QTest::newRow("doubled separator") << "call__back" << "Call Back";
        QTest::newRow("camel case") << "callBack" << "CallBack";
    }

    void tallyLabel()
    {
        QFETCH(QString, key);
        QFETCH(QString, label);
        QCOMPARE(AnalyticsComputation::tallyLabel(key), label);
    }
};

QTEST_GUILESS_MAIN(TestAnalyticsComputation)
#include "tst_AnalyticsComputation.moc"

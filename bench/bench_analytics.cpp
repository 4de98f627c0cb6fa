// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Statistics over the sandbox's generated year of 50,000 calls: the counting of a year of rows
// (goal <= 150 ms) and of 2000 rows (goal <= 10 ms), and, for reference, reading the year.
// Prints figures and exits 0.
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "AgentSession.h"
#include "AnalyticsComputation.h"
#include "AnalyticsFetch.h"
#include "SandboxHelpers.h"
#include "SandboxTestMain.h"
#include "Store.h"
#include "TestEnv.h"

namespace {

// Used both as the number of calls asked of the generator and as the read cap, so the fetch can
// return the full set.
constexpr int kCalls = 50000;
// An odd count leaves one true middle value: 15 / 2 = 7 picks the eighth smallest time.
constexpr int kRounds = 15;

// Writes the call count of the last round to total, which the caller prints beside the time as a
// check on what was counted.
double medianMs(const QList<QVariant>& rows, const QString& range, const QDate& today, int* total)
{
    std::vector<double> ms;
    for (int i = 0; i < kRounds; ++i) {
        QElapsedTimer t;
        t.start();
        *total = AnalyticsComputation::compute(rows, range, today).totalCalls;
        // Nanoseconds divided by 1e6 keep the fraction of a millisecond, which whole milliseconds
        // would lose on the short 2000-row runs.
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

int runBench()
{
    TestEnv::isolate();
    // Declared before the session, so it is destroyed after it.
    QObject owner;
    AgentSession session(&owner);
    // A failed sign-in still returns 0, so only the stderr line tells it from a finished run.
    if (!session.restart()) {
        fprintf(stderr, "sign-in failed\n");
        return 0;
    }
    const QJsonObject generated = SandboxHelpers::sandbox().admin("POST", QStringLiteral("records/generate"),
        { { "calls", kCalls }, { "days", 365 }, { "contacts", 2000 }, { "seed", 1 }, { "ties", 5 } });
    printf("generated calls: %d\n", generated.value("calls").toInt());

    // The whole year, read as the service reads a window, with the cap raised past it.
    AnalyticsFetch fetch(session.gql());
    fetch.setMaxCalls(kCalls);
    AnalyticsFetch::Request request;
    request.ownerId = session.store()->userId();
    request.token = session.store()->authToken();
    // Starts 366 days back at local midnight, one day more than the 365 generated, then converts
    // to UTC.
    request.since = QDateTime(QDate::currentDate().addDays(-366), QTime(0, 0)).toUTC().toString(Qt::ISODate);
    AnalyticsFetch::Reply year;
    bool done = false;
    QElapsedTimer read;
    read.start();
    // The callback fills year and done by reference. It can run during the wait below, because
    // qWaitFor keeps processing events.
    fetch.start(request, [&](const AnalyticsFetch::Reply& reply) {
        year = reply;
        done = true;
    });
    // Gives up after 120,000 ms. On a timeout year is still unfilled, so the message ends without
    // a reason.
    if (!QTest::qWaitFor([&] { return done; }, 120000) || !year.error.isEmpty()) {
        fprintf(stderr, "reading the year failed: %s\n", qPrintable(year.error));
        return 0;
    }
    printf("read the year (50 pages + dispositions): %lld ms, %lld rows\n", read.elapsed(),
        qlonglong(year.rows.size()));

    // One date serves all three measurements, so a run that crosses midnight still counts against
    // the same day.
    const QDate today = QDate::currentDate();
    int total = 0;
    const double yearMonth = medianMs(year.rows, QStringLiteral("month"), today, &total);
    printf("a year of analytics, month range: %.2f ms median of %d (goal <= 150 ms), %d calls\n", yearMonth,
        kRounds, total);
    const double yearWeek = medianMs(year.rows, QStringLiteral("week"), today, &total);
    printf("a year of analytics, week range: %.2f ms median of %d, %d calls\n", yearWeek, kRounds, total);
    // Takes the first 2000 rows in the order the fetch delivered them; mid returns fewer if the
    // list is shorter.
    const QList<QVariant> newest = year.rows.mid(0, 2000);
    const double rows2000 = medianMs(newest, QStringLiteral("month"), today, &total);
    printf("2000 rows, month range: %.2f ms median of %d (goal <= 10 ms), %d calls\n", rows2000, kRounds, total);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return SandboxTestMain::run(argc, argv, [](int c, char** v) {
        // Set before the benchmark runs, so info and debug lines of the default category don't mix
        // with the figures; warnings still show.
        QLoggingCategory::setFilterRules(QStringLiteral("default.info=false\ndefault.debug=false"));
        QCoreApplication app(c, v);
        return runBench();
    });
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The call history against the sandbox's generated year (50,000 calls): the merge and list
// model update per page once the list is that long, callsForNumber over it, and a QML ListView
// bound to the model (created, scrolled to the end, a page appended). Prints figures; exit 0.
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QTest>
#include <algorithm>
#include <cstdio>

#include "AgentSession.h"
#include "GraphQLClient.h"
#include "HistoryCallsModel.h"
#include "HistoryMerge.h"
#include "HistoryNameCache.h"
#include "SandboxHelpers.h"
#include "SandboxTestMain.h"
#include "Store.h"
#include "TestEnv.h"

namespace {
// Loads a large generated history once over GraphQL, then replays it locally, so the timed
// sections hold no network time. Rows pass through HistoryMerge, which combines them with a local
// call log, and the result is applied to HistoryCallsModel. One benchmark times that path page by
// page and then looks numbers up in the model; the other puts a ListView on a fresh model and
// times its frames. Both hold back the last rows of the fetched set to serve as the pages that
// arrive later.
constexpr int kCalls = 50000;
constexpr int kPage = 15;

double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// Collects samples in milliseconds and prints their spread. print() sorts a copy and needs at
// least one sample. The goal is only printed beside the figures; nothing fails when it is
// exceeded.
struct Figures
{
    QList<double> v;
    void add(double x) { v << x; }
    void print(const char* what, double goal) const
    {
        QList<double> s = v;
        std::sort(s.begin(), s.end());
        // Indexes into the sorted samples: with 20 of them the median is index 10 and p90 index
        // 18.
        std::printf("%-44s median %8.2f ms  p90 %8.2f ms  max %8.2f ms  (goal <= %.0f ms, n=%d)\n", what,
            s.at(s.size() / 2), s.at(int(s.size() * 9 / 10)), s.last(), goal, int(s.size()));
    }
};

// Turns the asynchronous request into a blocking one by spinning the event loop until the callback
// sets done. After an error the array comes back empty, which runBench() catches by its row count.
// Sorting by id after created_at gives calls of the same instant a fixed order.
QJsonArray fetchAll(AgentSession& session)
{
    QJsonArray rows;
    bool done = false;
    session.gql()->request(SandboxHelpers::sandbox().url("gql"),
        "query GetCalls($client_id: uuid!, $limit: Int!, $offset: Int!) { orvix_calls(where: { client_id: { _eq: "
        "$client_id } }, order_by: [{ created_at: desc }, { id: desc }], limit: $limit, offset: $offset) { id "
        "phone_from phone_to call_status type duration created_at agent_id client_id recording_url call_billing "
        "pulse_bill_duration hang_up_source agent { name } prospect { name phone data prospect_group { name } } } }",
        { { "client_id", session.store()->userId() }, { "limit", kCalls }, { "offset", 0 } }, session.store()->authToken(),
        [&](const QJsonObject& data, const QString& error) {
            if (!error.isEmpty())
                std::fprintf(stderr, "fetch failed: %s\n", qPrintable(error));
            rows = data.value("orvix_calls").toArray();
            done = true;
        });
    if (!QTest::qWaitFor([&] { return done; }, 60000))
        std::fprintf(stderr, "fetch timed out\n");
    return rows;
}

/// What one page costs the service once `loaded` rows are listed: names written in, the merge
/// with the local log, the model update and the keys for the name lookup.
void benchPages(const QJsonArray& all, const QVariantList& log, Figures& perPage, Figures& callsForNumber)
{
    HistoryMerge merge;
    HistoryCallsModel model;
    const QHash<QString, QString> names;
    // Holds back 20 pages of 15, so 50,000 rows leave 49,700 to preload. The input must have at
    // least 300 rows.
    const int preloaded = int(all.size()) - 20 * kPage;
    QJsonArray first;
    for (int i = 0; i < preloaded; ++i)
        first.append(all.at(i));
    merge.append(first);
    model.apply(merge.build(log));
    for (int p = 0; p < 20; ++p) {
        QJsonArray page;
        // Page 0 starts at the first row held back and page 19 ends on the last row of the set.
        for (int i = 0; i < kPage; ++i)
            page.append(all.at(preloaded + p * kPage + i));
        QElapsedTimer t;
        // Started once the page is assembled, so copying its JSON rows is not counted.
        t.start();
        merge.append(page);
        // The names map is empty here, so this times the call itself with no name to write in.
        merge.applyNames(names);
        model.apply(merge.build(log));
        (void)merge.unnamedNumbers();
        perPage.add(ms(t));
    }
    for (int i = 0; i < 50; ++i) {
        // A stride of 997 spreads the 50 lookups over the list: i = 1 takes row 997 and i = 49 row
        // 48,853 when there are about 50,000. The number comes from a listed row, so a lookup
        // should find at least that row.
        const QString number = model.entries()[size_t(i * 997 % model.rowCount())].row.value("number").toString();
        QElapsedTimer t;
        t.start();
        const QVariantList found = model.callsForNumber(number);
        callsForNumber.add(ms(t));
        if (found.isEmpty())
            std::fprintf(stderr, "callsForNumber found nothing for a listed number\n");
    }
}

void benchView(const QJsonArray& all, const QVariantList& log)
{
    HistoryMerge merge;
    HistoryCallsModel model;
    const int preloaded = int(all.size()) - kPage;
    QJsonArray first, last;
    // The conditional picks the array to append to: all but the final 15 rows go to first, those
    // 15 to last.
    for (int i = 0; i < int(all.size()); ++i)
        (i < preloaded ? first : last).append(all.at(i));
    merge.append(first);
    model.apply(merge.build(log));

    QQuickView view;
    view.rootContext()->setContextProperty("historyModel", &model);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(480, 800);
    // Runs from before the QML file is written, so the create figure covers writing, loading and
    // the first frame.
    QElapsedTimer t;
    t.start();
    QTemporaryDir dir;
    QFile qml(dir.filePath("History.qml"));
    qml.open(QIODevice::WriteOnly);
    qml.write(R"(import QtQuick
ListView {
    id: list
    model: historyModel
    delegate: Item {
        width: ListView.view.width; height: 56
        Text { text: displayLabel ?? number; y: 8 }
        Text { text: status + " " + createdAt; y: 30; color: "gray" }
    }
})");
    // Closed before loading so that the buffered text is on disk when the view reads it.
    qml.close();
    view.setSource(QUrl::fromLocalFile(qml.fileName()));
    view.show();
    (void)view.grabWindow();
    const double create = ms(t);
    auto* list = view.rootObject();
    t.restart();
    // Moves the list straight to its end; grabbing the window afterwards renders the frame, so the
    // figure includes creating and drawing the rows there.
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    (void)view.grabWindow();
    const double toEnd = ms(t);
    t.restart();
    // The merge and the model update are timed together with the frame that follows them.
    merge.append(last);
    model.apply(merge.build(log));
    (void)view.grabWindow();
    const double appendPage = ms(t);
    // The model already holds the new page, so kPage is taken off to print the size the view was
    // created at.
    std::printf("ListView bound at %d rows: create + first frame %8.2f ms, scroll to end %8.2f ms, page "
                "appended %8.2f ms (count %d)\n",
        model.rowCount() - kPage, create, toEnd, appendPage, list->property("count").toInt());
}

int runBench()
{
    TestEnv::isolate();
    QObject owner;
    AgentSession session(&owner);
    // Matches the 60 s that fetchAll() waits, since one reply carries the whole history.
    session.gql()->setTransferTimeout(60000);
    if (!session.restart()) {
        std::fprintf(stderr, "sign-in failed\n");
        return 0;
    }
    QElapsedTimer t;
    t.start();
    const QJsonObject generated = SandboxHelpers::sandbox().admin("POST", "records/generate",
        { { "calls", kCalls }, { "days", 365 }, { "contacts", 5000 }, { "seed", 2026 }, { "ties", 7 } });
    std::printf("generated %d calls, %d contacts in %.0f ms\n", generated.value("calls").toInt(),
        generated.value("contacts").toInt(), ms(t));
    t.restart();
    const QJsonArray all = fetchAll(session);
    std::printf("fetched %d rows in one request in %.0f ms\n", int(all.size()), ms(t));
    // Stops after a failed or short fetch; the benchmarks slice pages off the end and need the
    // rows to be there.
    if (all.size() < 1000)
        return 0;
    QVariantList log; // a full local log of 100 records
    // Records lie ten minutes apart going back from now, so the oldest is 59,400 s, or 16.5 hours,
    // old. Each has its own id, but they share one number.
    for (int i = 0; i < 100; ++i)
        log << QVariantMap { { "id", QString("local-%1").arg(i) }, { "number", "+919812345670" }, { "type", "outbound" },
            { "status", "completed" }, { "duration", 30 },
            { "createdAt", QDateTime::currentDateTimeUtc().addSecs(-600 * i).toString(Qt::ISODateWithMs) } };
    Figures perPage, lookup;
    benchPages(all, log, perPage, lookup);
    perPage.print("page merged into ~50,000 rows", 100);
    lookup.print("callsForNumber over ~50,000 rows", 10);
    benchView(all, log);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    return SandboxTestMain::run(argc, argv, [](int c, char** v) {
        // The platform is read when the application object is made, and the graphics API has to be
        // chosen before the first window, so both come before the lines below.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        QLoggingCategory::setFilterRules(QStringLiteral("default.info=false\ndefault.debug=false"));
        QGuiApplication app(c, v);
        return runBench();
    });
}

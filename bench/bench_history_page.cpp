// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The history page over 50,000 calls: the time to open it with the rows sorted into the list
// model, and to switch its filter to "incomplete" and back. Offscreen; prints a table, writes
// bench/results/bench_history_page.txt (when run from the source tree) and exits 0.
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <random>

#include "FakeServices.h"
#include "HistoryCallsModel.h"
#include "HistoryIncompleteModel.h"

namespace {

// Nanoseconds divided by a million keep the fraction, which whole milliseconds would lose on the
// short filter switches.
double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// The page's view of the history service, with the real list model behind it.
class BenchHistory : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList calls READ calls NOTIFY callsChanged)
    Q_PROPERTY(bool loadingCalls READ no NOTIFY callsChanged)
    Q_PROPERTY(bool loadingMore READ no NOTIFY callsChanged)
    Q_PROPERTY(bool hasMore READ no NOTIFY callsChanged)
    Q_PROPERTY(QString callsError READ empty NOTIFY callsChanged)
    Q_PROPERTY(QString openCallId READ empty NOTIFY detailChanged)
    Q_PROPERTY(QVariantList messages READ none NOTIFY detailChanged)
    Q_PROPERTY(QVariantList collectedData READ none NOTIFY detailChanged)
    Q_PROPERTY(QVariantMap prospect READ nothing NOTIFY detailChanged)
    Q_PROPERTY(QVariantMap currentCall READ nothing NOTIFY detailChanged)
    Q_PROPERTY(QString callSummary READ empty NOTIFY detailChanged)
    Q_PROPERTY(bool loadingDetail READ no NOTIFY detailChanged)
    Q_PROPERTY(HistoryCallsModel* callsModel READ callsModel CONSTANT)
    Q_PROPERTY(HistoryIncompleteModel* incompleteModel READ incompleteModel CONSTANT)

public:
    // Declared before `incomplete`, which is built from its address: members are initialised in
    // this order and destroyed in reverse, so the filtered model never outlives its source.
    HistoryCallsModel model;
    HistoryIncompleteModel incomplete { &model };
    HistoryIncompleteModel* incompleteModel() { return &incomplete; }
    // Reads the rows afresh from the model on each call. Nothing here watches the model, so
    // whoever changes it must emit callsChanged for bindings to `calls` to be read again.
    QVariantList calls() const { return model.rows(); }
    HistoryCallsModel* callsModel() { return &model; }
    // Backs the three loading flags and hasMore, so the page sees a finished load with nothing
    // left to fetch.
    bool no() const { return false; }
    QString empty() const { return {}; }
    QVariantList none() const { return {}; }
    QVariantMap nothing() const { return {}; }
    // The empty invokables let the page call the service as usual without adding work to the
    // figures.
    Q_INVOKABLE void refresh() {}
    Q_INVOKABLE void loadMore() {}
    Q_INVOKABLE void openCall(const QString&) {}
    Q_INVOKABLE QVariantList callsForNumber(const QString& phone) const { return model.callsForNumber(phone); }

signals:
    void callsChanged();
    void detailChanged();
};

// A year of calls in shuffled order; about a third did not complete.
std::vector<HistoryCallsModel::Entry> year(int n)
{
    // Three of the six equally likely entries are "completed", so about half of the rows get that
    // status.
    static const char* statuses[] = { "completed", "completed", "no-answer", "completed", "failed", "busy" };
    // The fixed seed repeats the same rows on each run. The draws inside the row's braces happen
    // from left to right, so moving or adding one changes the data that follows.
    std::mt19937 rng(7);
    std::vector<HistoryCallsModel::Entry> out;
    out.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        // One call every 630 s: row 49,999 falls 31,499,370 s, or about 364.6 days, after the
        // first. The cast keeps the product in 64 bits for larger n.
        const QDateTime at = QDateTime(QDate(2024, 1, 1), QTime(8, 0), Qt::UTC).addSecs(qint64(i) * 630);
        QVariantMap row { { "id", QString("call-%1").arg(i, 6, 10, QChar('0')) },
            { "number", QString("+9198%1").arg(10000000 + int(rng() % 89999999)) },
            { "outbound", i % 3 != 0 }, { "status", statuses[rng() % 6] },
            { "createdAt", at.toString(Qt::ISODateWithMs) }, { "agentName", "Asha" },
            { "prospectName", i % 4 ? QString("Lead %1").arg(i) : QString() },
            { "duration", double(rng() % 600) }, { "billDuration", double(rng() % 600) } };
        // Converted here, before the caller starts its timer, so the opening figure leaves out
        // building the entries.
        out.push_back(HistoryCallsModel::entry(row));
    }
    // The loop makes the rows in time order; shuffling gives the timed sort real work.
    std::shuffle(out.begin(), out.end(), rng);
    return out;
}

// Both numbers are in milliseconds, and a value equal to the goal still counts as met.
struct Figure
{
    const char* what;
    double value;
    double goal;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
    // A platform chosen by the caller is kept. This has to come before QGuiApplication, which
    // picks its platform plugin on construction.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    FakeServices::install(&engine);
    BenchHistory history;
    // Set before any page is created, because the page's bindings look up `history` in this
    // context.
    engine.rootContext()->setContextProperty(QStringLiteral("history"), &history);

    QQuickWindow window;
    window.resize(1280, 800);
    window.show();

    QQmlComponent component(&engine);
    component.setData("import OrvixDialer\nHistoryScreen { width: 1280; height: 800 }\n", QUrl());
    // One page first, so compilation and type loading stay out of the figures.
    delete component.create();

    constexpr int kCalls = 50000;
    std::vector<HistoryCallsModel::Entry> rows = year(kCalls);
    QElapsedTimer t;
    t.start();
    // The sort is part of the opening figure. Rows that compare equal keep their shuffled order.
    std::stable_sort(rows.begin(), rows.end(), HistoryCallsModel::before);
    // `rows` is given up here and must not be read afterwards; the summary line takes its count
    // from kCalls.
    history.model.apply(std::move(rows));
    emit history.callsChanged();
    auto* page = qobject_cast<QQuickItem*>(component.create());
    page->setParentItem(window.contentItem());
    // Grabbing renders the scene before it returns, so the figure covers the first frame and not
    // just the creation of the objects.
    window.grabWindow();
    const double open = ms(t);

    // Each switch, there and back, five times: the median, a frame rendered each time.
    std::vector<double> there, back;
    int shown = 0;
    for (int i = 0; i < 5; ++i) {
        t.restart();
        page->setProperty("filter", QStringLiteral("incomplete"));
        window.grabWindow();
        there.push_back(ms(t));
        // Read after the time is stored, so the property lookup is not measured.
        shown = page->property("shownCount").toInt();
        t.restart();
        page->setProperty("filter", QStringLiteral("all"));
        window.grabWindow();
        back.push_back(ms(t));
    }
    std::sort(there.begin(), there.end());
    std::sort(back.begin(), back.end());
    // With five samples the index is 5 / 2 = 2, the third smallest, so one slow switch does not
    // move the result.
    const double toIncomplete = there[there.size() / 2];
    const double toAll = back[back.size() / 2];

    const Figure figures[] = { { "open and sort 50,000 calls", open, 200 },
        { "filter all -> incomplete (median of 5)", toIncomplete, 20 },
        { "filter incomplete -> all (median of 5)", toAll, 20 } };
    QString table;
    QTextStream out(&table);
    // A negative width aligns left and a positive one right; the widths must match those in the
    // loop below for the columns to line up.
    out << QString("%1 %2 %3 %4\n").arg("step", -40).arg("ms", 9).arg("goal", 7).arg("met", 4);
    for (const Figure& f : figures)
        out << QString("%1 %2 %3 %4\n").arg(f.what, -40).arg(f.value, 9, 'f', 1).arg(f.goal, 7, 'f', 0)
                   .arg(f.value <= f.goal ? "yes" : "no", 4);
    out << QString("rows %1, incomplete %2\n").arg(kCalls).arg(shown);
    // The stream buffers its text, so it is flushed before `table` is read.
    out.flush();
    std::fputs(qPrintable(table), stdout);
    // The macro has to be a string literal, as it is joined to the path at compile time. If the
    // file cannot be opened it is skipped, the table being already on stdout.
    QFile file(QStringLiteral(ORVIX_SOURCE_DIR "/bench/results/bench_history_page.txt"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(table.toUtf8());
    // The window's content item is only the visual parent, so the page is deleted by hand, while
    // the engine, window and history still exist.
    delete page;
    return 0;
}

#include "bench_history_page.moc"

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The cost of the in-call transcript panel bound to the real transcript model:
//  1. with 10,000 lines, the frame time while lines are added (and while an interim line
//     changes) and while the list is scrolled through;
//  2. a 60-minute call fed at one line every 4 s, sped up: the resident memory and the number
//     of live Quick items at 0, 30 and 60 minutes.
// Frame time is measured from the model change to the frame swapped, with the basic render
// loop and no swap throttling. Run under a display: xvfb-run -a bench_incall_transcript
#include "TranscriptModel.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlPropertyMap>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSurfaceFormat>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const char* kScene = R"(
import QtQuick
import OrvixDialer
Item {
    width: 340
    height: 640
    Item { id: screen; property bool live: true }
    TranscriptPanel { objectName: "panel"; anchors.fill: parent; view: screen }
}
)";

// A turn of speech of realistic length, different each time.
QString sentence(int i)
{
    static const char* words[] = { "the", "order", "delivery", "invoice", "refund", "Thursday", "morning",
        "address", "courier", "tracking", "number", "please", "confirm", "account", "payment", "today" };
    QString s;
    const int n = 8 + (i * 7) % 14;
    for (int w = 0; w < n; ++w) {
        if (w)
            s += QLatin1Char(' ');
        s += QLatin1String(words[(i * 31 + w * 5) % 16]);
    }
    return s;
}

qint64 rssKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

int countItems(QQuickItem* item)
{
    int n = 1;
    for (QQuickItem* child : item->childItems())
        n += countItems(child);
    return n;
}

// Runs `change`, then waits for the frame that shows it; the milliseconds in between.
double frameAfter(QQuickWindow* window, const std::function<void()>& change)
{
    QEventLoop loop;
    const auto c = QObject::connect(window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    change();
    window->update();
    loop.exec();
    QObject::disconnect(c);
    return timer.nsecsElapsed() / 1e6;
}

struct Stats
{
    double p50, p95, max;
};

Stats stats(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    auto at = [&](double q) { return v[std::min(v.size() - 1, size_t(q * (v.size() - 1) + 0.5))]; };
    return { at(0.5), at(0.95), v.back() };
}

void printStats(const char* what, int n, const Stats& s)
{
    std::printf("%-34s %6d %8.2f %8.2f %8.2f %s\n", what, n, s.p50, s.p95, s.max, s.p95 <= 16.0 ? "ok" : "OVER");
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
    qputenv("QSG_RENDER_LOOP", "basic");
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setSwapInterval(0);
    QSurfaceFormat::setDefaultFormat(format);
    QGuiApplication app(argc, argv);

    TranscriptModel model;
    qint64 now = 1;
    int spoken = 0;
    // A new row per line: the other side answers after more than the turn gap.
    auto addRow = [&] {
        now += TranscriptModel::kTurnGapMs + 1000;
        model.addSegment(spoken % 2 == 1, true, sentence(spoken), now);
        ++spoken;
    };
    const qint64 rssStart = rssKiB();
    for (int i = 0; i < 10000; ++i)
        addRow();
    const qint64 rssModel = rssKiB();

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlPropertyMap call;
    call.insert(QStringLiteral("transcript"), QVariant::fromValue<QObject*>(&model));
    engine.rootContext()->setContextProperty(QStringLiteral("call"), &call);

    QQuickWindow window;
    window.resize(340, 640);
    QQmlComponent component(&engine);
    component.setData(kScene, QUrl(QStringLiteral("qrc:/bench/Scene.qml")));
    auto* root = qobject_cast<QQuickItem*>(component.create());
    if (!root) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    const qint64 rssCreated = rssKiB();
    root->setParentItem(window.contentItem());
    window.show();
    auto* panel = root->findChild<QQuickItem*>(QStringLiteral("panel"));
    auto* list = root->findChild<QQuickItem*>(QStringLiteral("transcriptList"));
    for (int i = 0; i < 10; ++i)
        frameAfter(&window, [] {});

    std::printf("In-call transcript panel, %s, 340 x 640, basic render loop\n",
                qPrintable(QGuiApplication::platformName()));
    std::printf("VmRSS KiB: at start %lld, with 10,000 lines in the model %lld, panel created %lld, shown %lld;"
                " Quick items %d\n\n", rssStart, rssModel, rssCreated, rssKiB(), countItems(window.contentItem()));
    std::printf("%-34s %6s %8s %8s %8s\n", "frame time (ms), 10,000 lines", "frames", "p50", "p95", "max");

    std::vector<double> adds, interims, scrolls;
    for (int i = 0; i < 300; ++i) {
        // A caller's interim text, then the final line: one changed row, then one new row.
        now += TranscriptModel::kTurnGapMs + 1000;
        const bool agent = spoken % 2 == 1;
        interims.push_back(frameAfter(&window, [&] { model.addSegment(agent, false, sentence(spoken).left(20), now); }));
        adds.push_back(frameAfter(&window, [&] { model.addSegment(agent, true, sentence(spoken), now); }));
        ++spoken;
    }
    printStats("line added (new interim row)", int(interims.size()), stats(interims));
    printStats("line finished (last row changes)", int(adds.size()), stats(adds));

    // The agent scrolls back through the call, 60 px a frame, then down again.
    panel->setProperty("following", false);
    const double endY = list->property("contentY").toDouble();
    for (int i = 0; i < 600; ++i) {
        const double y = endY - 60.0 * (i < 300 ? i + 1 : 600 - i);
        scrolls.push_back(frameAfter(&window, [&] { list->setProperty("contentY", y); }));
    }
    printStats("scrolling through the list", int(scrolls.size()), stats(scrolls));
    const int itemsBig = countItems(window.contentItem());

    // A fresh call: lines every 4 s with two interim updates each, turns of two lines.
    panel->setProperty("following", true);
    model.clear();
    for (int i = 0; i < 5; ++i)
        frameAfter(&window, [] {});
    std::printf("\n%-10s %8s %10s %12s %12s\n", "call time", "rows", "text KiB", "VmRSS KiB", "Quick items");
    qint64 textBytes = 0;
    qint64 rss0 = 0;
    auto sample = [&](int minutes) {
        const qint64 rss = rssKiB();
        if (minutes == 0)
            rss0 = rss;
        std::printf("%-10s %8d %10.1f %12lld %12d   (%+lld KiB)\n", qPrintable(QStringLiteral("%1 min").arg(minutes)),
                    model.count(), textBytes / 1024.0, rss, countItems(window.contentItem()), rss - rss0);
    };
    sample(0);
    qint64 t = 1;
    for (int line = 0; line < 900; ++line) {
        t += 4000;
        const bool agent = (line / 2) % 2 == 1;
        const QString text = sentence(line);
        frameAfter(&window, [&] { model.addSegment(agent, false, text.left(text.size() / 3), t - 2000); });
        frameAfter(&window, [&] { model.addSegment(agent, false, text.left(2 * text.size() / 3), t - 1000); });
        frameAfter(&window, [&] { model.addSegment(agent, true, text, t); });
        textBytes += text.toUtf8().size() + 1;
        if (line == 449)
            sample(30);
    }
    sample(60);
    std::printf("\nQuick items with 10,000 lines scrolled: %d (the list keeps delegates for its view and\n"
                "a 6000 px cache only, whatever the length of the call)\n", itemsBig);
    delete root;
    return 0;
}

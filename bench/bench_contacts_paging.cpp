// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The contacts page's list over the sandbox's 12,000 generated contacts, paged in 300 at a
// time by the list itself as the agent scrolls to the end: whether each page keeps the row the
// agent is looking at where it was, and the time from a page's arrival to its frame.
// Offscreen, software renderer; prints a table, writes bench/results/bench_contacts_paging.txt
// (when run from the source tree) and exits 0.
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "AgentSession.h"
#include "ContactsModel.h"
#include "FakeServices.h"
#include "SandboxHelpers.h"
#include "SandboxTestMain.h"
#include "TestEnv.h"

namespace {

constexpr int kContacts = 12000;

double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// The row drawn at the top edge of the list, and how far its top sits from that edge.
struct Anchor
{
    QString id;
    double offset = 0;
};

Anchor anchorOf(QQuickItem* list, const ContactsModel& model)
{
    const double y = list->property("contentY").toDouble();
    int index = -1;
    QMetaObject::invokeMethod(list, "indexAt", Q_RETURN_ARG(int, index), Q_ARG(qreal, 10), Q_ARG(qreal, y + 1));
    QQuickItem* item = nullptr;
    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, index));
    if (index < 0 || !item)
        return {};
    return { model.index(index).data(ContactsModel::ContactIdRole).toString(), item->y() - y };
}

int runBench()
{
    TestEnv::isolate();
    QObject owner;
    AgentSession session(&owner);
    if (!session.restart()) {
        std::fprintf(stderr, "sign-in failed\n");
        return 0;
    }
    const QJsonObject generated = SandboxHelpers::sandbox().admin("POST", "records/generate",
        { { "calls", 10 }, { "days", 30 }, { "contacts", kContacts }, { "seed", 2026 }, { "ties", 7 } });

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    FakeServices::install(&engine);
    ContactsModel model(session.gql(), session.store());
    engine.rootContext()->setContextProperty(QStringLiteral("contactsModel"), &model);

    QQuickWindow window;
    window.resize(420, 720);
    window.show();
    QQmlComponent component(&engine);
    component.setData("import OrvixDialer\nContactsListPane { width: 420; height: 720 }\n", QUrl());
    auto* pane = qobject_cast<QQuickItem*>(component.create());
    if (!pane) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 0;
    }
    pane->setParentItem(window.contentItem());
    auto* list = pane->findChild<QQuickItem*>(QStringLiteral("contactList"));

    model.loadRecent();
    if (!QTest::qWaitFor([&] { return !model.loading() && model.count() > 0; }, 20000)) {
        std::fprintf(stderr, "the first page never came\n");
        return 0;
    }
    window.grabWindow();

    std::vector<double> frames;
    int pages = 1, kept = 0, moved = 0, empty = 0;
    while (model.hasMore()) {
        // The agent scrolls to the end of what is loaded; the list asks for the next page.
        const double end = list->property("contentHeight").toDouble() - list->height()
            + list->property("originY").toDouble();
        list->setProperty("contentY", std::max(0.0, end - 120));
        window.grabWindow();
        list->setProperty("contentY", std::max(0.0, end));
        window.grabWindow();
        if (!model.loadingMore()) {
            std::fprintf(stderr, "the list asked for no page at %d rows\n", model.count());
            break;
        }
        const Anchor before = anchorOf(list, model);
        const double yBefore = list->property("contentY").toDouble();
        const int rowsBefore = model.count();
        QElapsedTimer t;
        bool arrived = false;
        const auto c = QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&] {
            if (!arrived)
                t.start();
            arrived = true;
        });
        if (!QTest::qWaitFor([&] { return !model.loadingMore(); }, 20000))
            break;
        QObject::disconnect(c);
        window.grabWindow();
        if (arrived)
            frames.push_back(ms(t));
        ++pages;
        empty += model.count() == rowsBefore ? 1 : 0;
        const Anchor after = anchorOf(list, model);
        // The last page of an exact multiple of 300 comes back empty: it too must not move the list.
        const bool same = after.id == before.id
            && qAbs(after.offset - before.offset) < 0.5 && qAbs(list->property("contentY").toDouble() - yBefore) < 0.5;
        same ? ++kept : ++moved;
        if (!same)
            std::printf("page %d moved: row %s at %.1f -> row %s at %.1f, contentY %.1f -> %.1f, rows %d -> %d\n",
                pages, qPrintable(before.id), before.offset, qPrintable(after.id), after.offset, yBefore,
                list->property("contentY").toDouble(), rowsBefore, model.count());
    }

    QString table;
    table += QString("contacts generated %1, loaded %2 in %3 pages of 300\n")
                 .arg(generated.value("contacts").toInt()).arg(model.count()).arg(pages);
    table += QString("pages that kept the top row in place: %1 of %2 (%3 empty)\n").arg(kept).arg(kept + moved)
                 .arg(empty);
    if (!frames.empty()) {
        std::vector<double> v = frames;
        std::sort(v.begin(), v.end());
        const auto at = [&](double q) { return v[std::min(v.size() - 1, size_t(q * (v.size() - 1) + 0.5))]; };
        table += QString("page arrival to its frame (ms): p50 %1, p95 %2, max %3\n")
                     .arg(at(0.5), 0, 'f', 2).arg(at(0.95), 0, 'f', 2).arg(v.back(), 0, 'f', 2);
    }
    std::fputs(qPrintable(table), stdout);
    QFile file(QStringLiteral(ORVIX_SOURCE_DIR "/bench/results/bench_contacts_paging.txt"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(table.toUtf8());
    delete pane;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return SandboxTestMain::run(argc, argv, [](int c, char** v) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        QLoggingCategory::setFilterRules(QStringLiteral("default.info=false\ndefault.debug=false"));
        QGuiApplication app(c, v);
        return runBench();
    });
}

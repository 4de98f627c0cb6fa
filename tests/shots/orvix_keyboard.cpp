// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Runs the keyboard check (KeyboardCheck) over whole-window review pages (tests/shots/Window*.qml):
// every state, at each size the check starts from (or the page's `keyboardSizes`), on a hand-driven
// animation clock. A page with `expectedKeyboardFaults` (the check's own fixture) names per state
// the faults the check must report, and it must report no others. Any QML warning fails the run.
//
// orvix-keyboard [--state NAME] [--part K/N | --sheets] PAGE.qml ...
//   --state: that state of each page only; --part: the K-th of N runs of consecutive states, each
//   stop through the resizes and the lists handed anew (the suite runs a page in parts, side by
//   side); --sheets: every state, each sheet opened and closed, and a sheet no event opens.
#include <QCursor>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQmlIncubationController>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>
#include <QStyleHints>
#include <QTest>
#include <algorithm>
#include <cstdio>

#include "FakeServices.h"
#include "KeyboardCheck.h"
#include "ManualAnimationDriver.h"
#include "SceneGraphChoice.h"
#include "TestWaits.h"

namespace {

// The hand clock's step, and how far a settle runs it at most.
constexpr int kStepMs = 16;
constexpr int kSettleSteps = 64;

QStringList g_warnings;
QtMessageHandler g_previousHandler = nullptr;

void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const QByteArray category = context.category ? QByteArray(context.category) : QByteArray();
    const bool qml = category.startsWith("qml") || category.startsWith("js")
        || QByteArray(context.file ? context.file : "").endsWith(".qml")
        || message.contains(QLatin1String(".qml:")) || message.contains(QLatin1String(".js:"));
    if (type != QtDebugMsg && type != QtInfoMsg && qml)
        g_warnings << message;
    g_previousHandler(type, context, message);
}

QStringList stringList(const QVariant& v)
{
    QStringList out;
    for (const QVariant& e : v.toList())
        out << e.toString();
    return out;
}

// Brings a window to a size and to rest on the hand clock: the size landed, animations run out,
// rows being built finished and two frames drawn (what a frame does, layouts and reveals that
// follow them, has run), until nothing more runs. What moves a layout plays out within a second;
// a loop that runs on (a live call's pulse, a loading bar) is left running after that.
class Settler
{
public:
    Settler(QQuickWindow* window, ManualAnimationDriver* clock)
        : m_window(window)
        , m_clock(clock)
    {
    }

    void operator()(const QSize& size)
    {
        QElapsedTimer waited;
        waited.start();
        if (m_window->size() != size) {
            m_window->resize(size);
            while (
                m_window->contentItem()->size().toSize() != size && waited.elapsed() < TestWaits::kCeilingMs)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        QQmlEngine* engine = qmlEngine(m_window);
        QQmlIncubationController* incubation = engine ? engine->incubationController() : nullptr;
        int steps = 0;
        for (int round = 0; round < 4; ++round) {
            // What the application's own event loop deletes as soon as control returns to it (rows
            // built anew) goes here too: left alive out of the window, a row's tooltip would still
            // open once its wait was out.
            for (int pass = 0; pass < 3; ++pass) {
                QCoreApplication::processEvents();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
            for (; steps < kSettleSteps && m_clock->isRunning(); ++steps) {
                m_clock->advanceBy(kStepMs);
                QCoreApplication::processEvents();
            }
            while (incubation && incubation->incubatingObjectCount() > 0
                && waited.elapsed() < TestWaits::kCeilingMs)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            for (int frame = 0; frame < 2; ++frame)
                drawFrame();
            if (!m_clock->isRunning() || steps >= kSettleSteps)
                break;
        }
    }

    // The clock moved on by up to `ms` while anything runs, nothing drawn.
    void runOut(int ms)
    {
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::processEvents();
        for (int t = 0; t < ms && m_clock->isRunning(); t += kStepMs) {
            m_clock->advanceBy(kStepMs);
            QCoreApplication::processEvents();
        }
    }

private:
    void drawFrame()
    {
        bool swapped = false;
        const auto seen = QObject::connect(
            m_window, &QQuickWindow::frameSwapped, m_window, [&swapped] { swapped = true; });
        m_window->update();
        // The frame drawn now, not when the platform's frame timer would ask for it.
        QEvent request(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(m_window, &request);
        QElapsedTimer waited;
        waited.start();
        while (!swapped && waited.elapsed() < TestWaits::kCeilingMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QObject::disconnect(seen);
        // What the frame set going (a control given the keyboard back once drawn) runs now, as the
        // application's own event loop runs it, not only when the platform asks for a frame again.
        QCoreApplication::processEvents();
    }

    QQuickWindow* m_window;
    ManualAnimationDriver* m_clock;
};

// Every fault must be expected (a part of its text) and every expectation met.
QStringList compareFaults(const QString& where, const QStringList& faults, const QStringList& expected)
{
    QStringList out;
    for (const QString& fault : faults) {
        if (std::none_of(
                expected.cbegin(), expected.cend(), [&](const QString& e) { return fault.contains(e); }))
            out << where + QLatin1String("unexpected: ") + fault;
    }
    for (const QString& e : expected) {
        if (std::none_of(faults.cbegin(), faults.cend(), [&](const QString& f) { return f.contains(e); }))
            out << where + QLatin1String("not found: ") + e;
    }
    return out;
}

struct Selection
{
    QString only;
    int part = 1;
    int parts = 1;
    KeyboardCheck::Part what = KeyboardCheck::Everything;
};

QStringList checkPage(const QString& path, const Selection& selection, ManualAnimationDriver* clock)
{
    const QString& only = selection.only;
    const QString name = QFileInfo(path).completeBaseName();
    g_warnings.clear();
    QStringList failures;
    clock->install();
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    QString fakeError;
    FakeServices::install(view.engine(), &fakeError);
    if (!fakeError.isEmpty())
        failures << name + QLatin1String(": fakes: ") + fakeError;
    view.setSource(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    auto* root = qobject_cast<QQuickItem*>(view.rootObject());
    auto* window
        = root ? qobject_cast<QQuickWindow*>(root->property("shotWindow").value<QObject*>()) : nullptr;
    if (!window) {
        clock->uninstall();
        return failures << name + QLatin1String(": does not load a window (shotWindow)");
    }
    // The pointer rests in the screen's far corner, over no control.
    if (QScreen* screen = window->screen())
        QCursor::setPos(screen, screen->geometry().bottomRight());
    window->setPosition(0, 0);
    window->show();
    window->requestActivate();
    if (!QTest::qWaitForWindowActive(window, TestWaits::kCeilingMs))
        failures << name + QLatin1String(": the window never became active");

    QList<QSize> sizes;
    for (const QVariant& s : root->property("keyboardSizes").toList())
        sizes << s.toSizeF().toSize();
    if (sizes.isEmpty())
        sizes = KeyboardCheck::startSizes();
    const QVariant expected = root->property("expectedKeyboardFaults");
    QQmlExpression statesOf(
        qmlContext(root), root, QStringLiteral("Array.prototype.map.call(states, s => s.name)"));
    const QStringList allStates = QStringList { QString() } + stringList(statesOf.evaluate());
    const qsizetype from = allStates.size() * (selection.part - 1) / selection.parts;
    const qsizetype to = allStates.size() * selection.part / selection.parts;
    const QStringList states = allStates.mid(from, to - from);

    Settler settle(window, clock);
    KeyboardCheck check(window, root, settle, [&settle](int ms) { settle.runOut(ms); });
    for (const QString& state : states) {
        const QString stateName = state.isEmpty() ? QStringLiteral("default") : state;
        if (!only.isEmpty() && only != stateName)
            continue;
        for (const QSize& size : std::as_const(sizes)) {
            root->setProperty("state", state);
            settle(size);
            QElapsedTimer took;
            took.start();
            const QStringList faults = check.run(size, selection.what);
            const QString where
                = QStringLiteral("%1 %2 %3x%4: ").arg(name, stateName).arg(size.width()).arg(size.height());
            std::printf("%s%lld faults in %lld ms\n", qPrintable(where),
                static_cast<long long>(faults.size()), static_cast<long long>(took.elapsed()));
            std::fflush(stdout);
            if (expected.isValid()) {
                failures << compareFaults(where, faults, stringList(expected.toMap().value(stateName)));
            } else {
                for (const QString& f : faults)
                    failures << where + f;
            }
        }
    }
    // One state alone, or a part of them, opens only its own sheets.
    const QStringList unopened
        = only.isEmpty() && selection.parts == 1 && (selection.what & KeyboardCheck::Sheets)
        ? check.unopened()
        : QStringList();
    if (expected.isValid())
        failures << compareFaults(name + QLatin1String(": "), unopened,
            stringList(expected.toMap().value(QStringLiteral("unopened"))));
    else
        for (const QString& u : unopened)
            failures << name + QLatin1String(": ") + u;
    for (const QString& w : std::as_const(g_warnings))
        failures << name + QLatin1String(": warning: ") + w;
    clock->uninstall();
    return failures;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QSG_RENDER_LOOP", "basic");
    qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
    QGuiApplication app(argc, argv);
    SceneGraphChoice::apply();
    g_previousHandler = qInstallMessageHandler(messageHandler);
    app.setFont(QFont(QStringLiteral("Inter"), 10));
    app.styleHints()->setCursorFlashTime(0);

    QStringList pages = app.arguments().mid(1);
    Selection selection;
    bool usage = false;
    while (pages.size() > 1 && pages.first().startsWith(QLatin1String("--"))) {
        const QString option = pages.takeFirst();
        if (option == QLatin1String("--sheets")) {
            selection.what = KeyboardCheck::Sheets;
            continue;
        }
        const QString value = pages.takeFirst();
        if (option == QLatin1String("--state")) {
            selection.only = value;
        } else if (option == QLatin1String("--part")) {
            selection.part = value.section(QLatin1Char('/'), 0, 0).toInt();
            selection.parts = value.section(QLatin1Char('/'), 1, 1).toInt();
            selection.what = KeyboardCheck::Stops;
        } else {
            usage = true;
        }
    }
    if (usage || pages.isEmpty() || selection.parts < 1 || selection.part < 1
        || selection.part > selection.parts) {
        std::fprintf(stderr, "usage: orvix-keyboard [--state NAME] [--part K/N | --sheets] PAGE.qml ...\n");
        return 2;
    }
    auto* clock = new ManualAnimationDriver(&app);
    QStringList failures;
    for (const QString& page : pages)
        failures << checkPage(page, selection, clock);
    for (const QString& f : std::as_const(failures))
        std::fprintf(stderr, "FAIL %s\n", qPrintable(f));
    return failures.isEmpty() ? 0 : 1;
}

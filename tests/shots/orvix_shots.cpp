// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Renders every reviewer page (tests/shots/<Name>.qml) in each of its states, light and dark, at
// each of its widths, on a hand-driven animation clock, and writes the images with an index.html
// contact sheet. Any QML warning fails the run. The idle check then runs each settled state on
// the real clock, light and dark, and counts the frames drawn: none, unless the page names the
// state as animated. A page that shows a whole window (`shotWindow`) is shown at each of its
// `shotSizes` instead, and the layout check looks at every state, theme and size for overlapping
// or cut-off text and for controls out of reach. On every page, state and size the reading check
// looks for text on screen that a screen reader cannot read out.
//
// With --pointer it runs only the resting-pointer check (PointerCheck) on the whole-window pages.
// With --reading-events K/N it runs only the reading check, through every event, on the K-th of N
// runs of each page's states.
//
// With --opened FILE it writes what the states opened (OpenedRecord), for overlays_opened.py.
//
// The pointer check runs the K-th of N runs of the states with --part K/N, only the events whose
// names match --events REGEX, and takes the faults that --known-failing FILE lists (KnownFaults).
//
// orvix-shots [--no-images] [--pointer [--part K/N] [--events REGEX] [--known-failing FILE] |
//   --reading-events K/N] [--states S,...] [--opened FILE] [--out DIR] [--idle-ms N] PAGE.qml|DIR ...
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQmlIncubationController>
#include <QQuickItem>
#include <QQuickView>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QStyleHints>
#include <QTimer>
#include <QtQuickTest/quicktest.h>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "FakeServices.h"
#include "KnownFaults.h"
#include "LayoutCheck.h"
#include "ManualAnimationDriver.h"
#include "OpenedRecord.h"
#include "PageEvents.h"
#include "PointerCheck.h"
#include "ReadingCheck.h"
#include "SceneGraphChoice.h"
#include "ScreenReaderStandIn.h"
#include "ServiceChanges.h"
#include "TestWaits.h"

namespace {

QStringList g_warnings;
QtMessageHandler g_previousHandler = nullptr;

bool isQmlWarning(const QMessageLogContext& context, const QString& message)
{
    const QByteArray category = context.category ? QByteArray(context.category) : QByteArray();
    return category.startsWith("qml") || category.startsWith("js")
        || QByteArray(context.file ? context.file : "").endsWith(".qml")
        || message.contains(QLatin1String(".qml:")) || message.contains(QLatin1String(".js:"));
}

void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg && isQmlWarning(context, message))
        g_warnings << message;
    g_previousHandler(type, context, message);
}

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QVariant evaluate(QQuickItem* root, const QString& js)
{
    QQmlExpression expression(qmlContext(root), root, js);
    const QVariant value = expression.evaluate();
    if (expression.hasError())
        g_warnings << expression.error().toString();
    return value;
}

QStringList stringList(const QVariant& v)
{
    QStringList out;
    for (const QVariant& e : v.toList())
        out << e.toString();
    return out;
}

QString fileState(const QString& state)
{
    return state.isEmpty() ? QStringLiteral("default") : state;
}

struct Shot
{
    QString file; // relative to the output folder
    QString caption;
};

class Shooter
{
public:
    Shooter(QString outDir, bool images, int idleMs, bool pointer, QStringList only)
        : m_outDir(std::move(outDir))
        , m_images(images)
        , m_idleMs(idleMs)
        , m_pointer(pointer)
        , m_only(std::move(only))
        , m_clock(new ManualAnimationDriver(qApp))
    {
    }

    // Renders one page and runs its idle check; failures are collected in m_failures.
    void page(const QString& path)
    {
        const QString name = QFileInfo(path).completeBaseName();
        g_warnings.clear();
        m_clock->install();

        QQuickView view;
        view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        QString fakeError;
        FakeServices::install(view.engine(), &fakeError);
        if (!fakeError.isEmpty())
            m_failures << name + QLatin1String(": fakes: ") + fakeError;
        view.setResizeMode(QQuickView::SizeViewToRootObject);
        view.setColor(Qt::transparent);
        view.setSource(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
        auto* root = qobject_cast<QQuickItem*>(view.rootObject());
        if (!root) {
            m_failures << name + QLatin1String(": does not load");
            m_clock->uninstall();
            return;
        }
        // The window sits in the top-left corner and the pointer in the screen's far corner, so
        // no control is hovered and a shot does not depend on where the window happened to land.
        view.setPosition(0, 0);
        if (QScreen* screen = view.screen())
            QCursor::setPos(screen, screen->geometry().bottomRight());
        view.show();
        view.requestActivate();
        // A whole-window page renders into its own window at window sizes.
        auto* window = qobject_cast<QQuickWindow*>(root->property("shotWindow").value<QObject*>());
        QList<QSize> sizes;
        for (const QVariant& s : root->property("shotSizes").toList())
            sizes << s.toSizeF().toSize();
        if (window && sizes.isEmpty())
            m_failures << name + QLatin1String(": shotWindow without shotSizes");
        QQuickWindow* target = window && !sizes.isEmpty() ? window : &view;
        // The layout check's own fixture names the faults each state must give, and only those;
        // so does the reading check's, which the layout check's leaves alone.
        const QVariant expected = root->property("expectedLayoutFaults");
        const QVariant expectedReading = root->property("expectedReadingFaults");
        // A page may name, per state, what a screen reader hears as chosen (and nothing else).
        const QVariant expectedChecked = root->property("expectedChecked");

        QStringList states = QStringList { QString() }
            + stringList(evaluate(root, QStringLiteral("Array.prototype.map.call(states, s => s.name)")));
        if (!m_only.isEmpty())
            states.removeIf([this](const QString& s) { return !m_only.contains(fileState(s)); });
        const QStringList animated = stringList(root->property("animatedStates"));
        QList<int> widths;
        for (const QVariant& w : root->property("shotWidths").toList())
            widths << w.toInt();
        if (widths.isEmpty())
            widths << qCeil(root->implicitWidth());

        if (m_pointer) {
            if (target == &view)
                m_failures << name + QLatin1String(": the resting-pointer check needs a whole window");
            else
                pointerCheck(name, root, target, states, QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
            m_clock->uninstall();
            for (const QString& w : std::as_const(g_warnings))
                m_failures << name + QLatin1String(": warning: ") + w;
            return;
        }

        if (m_eventParts > 0) {
            readingEvents(name, root, target, states, QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()),
                target == &view ? std::function<void()>([&] { settle(root, &view); })
                                : std::function<void()>([&] { settleWindow(target, sizes.last(), 1); }));
            m_clock->uninstall();
            for (const QString& w : std::as_const(g_warnings))
                m_failures << name + QLatin1String(": warning: ") + w;
            return;
        }

        QList<Shot>& shots = m_sheet[name];
        for (const QString& state : states) {
            for (const bool dark : { false, true }) {
                const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
                const int count = target == &view ? widths.size() : sizes.size();
                for (int i = 0; i < count; ++i) {
                    evaluate(root,
                        dark ? QStringLiteral("Theme.dark = true") : QStringLiteral("Theme.dark = false"));
                    root->setProperty("state", state);
                    QString size;
                    if (target == &view) {
                        root->setWidth(widths[i]);
                        settle(root, &view);
                        size = QString::number(widths[i]);
                    } else {
                        settleWindow(target, sizes[i]);
                        size = QStringLiteral("%1x%2").arg(sizes[i].width()).arg(sizes[i].height());
                        const QString where
                            = QStringLiteral("%1 %2 %3 %4: ").arg(name, fileState(state), size, theme);
                        const QStringList faults = LayoutCheck::run(target);
                        if (expected.isValid())
                            compareFaults(
                                where, faults, stringList(expected.toMap().value(fileState(state))));
                        else
                            for (const QString& fault : faults)
                                m_failures << where + fault;
                    }
                    // What is read out does not change with the theme.
                    if (!dark)
                        m_opened.add(target);
                    if (!dark && !expected.isValid()) {
                        const QString where = QStringLiteral("%1 %2 %3: ").arg(name, fileState(state), size);
                        const QStringList unread = ReadingCheck::run(
                            target, QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
                        if (expectedReading.isValid())
                            compareFaults(
                                where, unread, stringList(expectedReading.toMap().value(fileState(state))));
                        else
                            for (const QString& fault : unread)
                                m_failures << where + fault;
                        if (expectedChecked.isValid()) {
                            const QStringList heard = ReadingCheck::checked(target);
                            QStringList wanted = stringList(expectedChecked.toMap().value(fileState(state)));
                            wanted.sort();
                            if (heard != wanted)
                                m_failures << where
                                        + QStringLiteral("reads checked [%1], not [%2]")
                                              .arg(heard.join(QStringLiteral(", ")),
                                                  wanted.join(QStringLiteral(", ")));
                        }
                    }
                    if (!m_images)
                        continue;
                    const QString file
                        = QStringLiteral("%1/%2-%3-%4.png").arg(name, fileState(state), theme, size);
                    QDir(m_outDir).mkpath(name);
                    if (!target->grabWindow().save(m_outDir + QLatin1Char('/') + file))
                        m_failures << name + QLatin1String(": cannot write ") + file;
                    shots << Shot { file, QStringLiteral("%1 · %2 · %3").arg(fileState(state), theme, size) };
                }
            }
        }
        m_clock->uninstall();
        for (const bool dark : { false, true }) {
            evaluate(root, dark ? QStringLiteral("Theme.dark = true") : QStringLiteral("Theme.dark = false"));
            idleCheck(name, root, target, states, animated, dark);
        }
        evaluate(root, QStringLiteral("Theme.dark = false"));

        for (const QString& w : std::as_const(g_warnings))
            m_failures << name + QLatin1String(": warning: ") + w;
    }

    void writeSheet() const
    {
        QFile f(m_outDir + QLatin1String("/index.html"));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        QString html = QStringLiteral(
            "<!doctype html><meta charset=\"utf-8\"><title>Orvix Dialer UI kit</title>\n"
            "<style>body{font-family:Inter,'DejaVu Sans',sans-serif;background:#ddd;margin:24px}"
            ".grid{display:flex;flex-wrap:wrap;gap:16px;align-items:flex-start}"
            "figure{margin:0;background:repeating-conic-gradient(#ccc 0 25%,#eee 0 50%) 0 0/16px 16px}"
            "figcaption{background:#fff;font-size:12px;padding:4px}</style>\n");
        for (auto it = m_sheet.cbegin(); it != m_sheet.cend(); ++it) {
            html
                += QStringLiteral("<section><h2>%1</h2><div class=\"grid\">\n").arg(it.key().toHtmlEscaped());
            for (const Shot& s : it.value())
                html += QStringLiteral("<figure><img src=\"%1\"><figcaption>%2</figcaption></figure>\n")
                            .arg(s.file.toHtmlEscaped(), s.caption.toHtmlEscaped());
            html += QStringLiteral("</div></section>\n");
        }
        f.write(html.toUtf8());
    }

    const QStringList& failures() const { return m_failures; }

    // A walk over every event of every state names the known faults it did not find this time:
    // their lines may go once the walk misses them run after run (a few show only in some runs).
    void endPointerWalk()
    {
        if (!m_pointerEvents.pattern().isEmpty())
            return;
        for (const QString& line : m_knownFaults.stale())
            std::printf("not found this time: %s\n", qPrintable(line));
    }

    // Only the resting-pointer check, in the K-th of N runs of the states (K from 1), through the
    // events whose names match `events` (all when empty), with the faults `known` lists taken.
    void pointerOnly(int part, int parts, const QRegularExpression& events, KnownFaults known)
    {
        m_pointerPart = part;
        m_pointerParts = parts;
        m_pointerEvents = events;
        m_knownFaults = std::move(known);
    }

    // Only the reading check through every event, in the K-th of N runs of the states (K from 1).
    void readEventsOnly(int part, int parts)
    {
        m_eventPart = part;
        m_eventParts = parts;
    }

private:
    // Images from data URLs decode off the GUI thread even when the page does not ask for it:
    // the shot and the idle check start once every image of the state has arrived.
    static bool imageLoading(QQuickItem* item)
    {
        if (item->inherits("QQuickImageBase") && item->property("status").toInt() == 2)
            return true;
        const QList<QQuickItem*> children = item->childItems();
        return std::any_of(children.begin(), children.end(), &Shooter::imageLoading);
    }

    static void waitForImages(QQuickWindow* window)
    {
        QElapsedTimer waited;
        waited.start();
        while (imageLoading(window->contentItem()) && waited.elapsed() < TestWaits::kCeilingMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    // Advances the hand clock until no animation runs (endless ones stop at the cap).
    void runOut(QQuickWindow* window)
    {
        // Work posted by the change (deferred calls, animations they start) lands over a few
        // passes; the clock only counts as running once an animation has started.
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::processEvents();
        waitForImages(window);
        for (int step = 0; step < m_runOutSteps && m_clock->isRunning(); ++step) {
            m_clock->advanceBy(m_runOutStepMs);
            QCoreApplication::processEvents();
        }
    }

    // The display applies a resize later: grabbing before it lands gives the old size.
    static void resizeAndWait(QQuickWindow* window, const QSize& wanted)
    {
        window->resize(wanted);
        QElapsedTimer waited;
        waited.start();
        while (window->contentItem()->size().toSize() != wanted && waited.elapsed() < TestWaits::kCeilingMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    // Runs a page's animations out, then sizes the view to it.
    void settle(QQuickItem* root, QQuickView* view)
    {
        runOut(view);
        root->setHeight(root->implicitHeight());
        resizeAndWait(view, QSize(qCeil(root->width()), qMax(1, qCeil(root->height()))));
        QCoreApplication::processEvents();
    }

    // Every fault must be expected (a part of its text) and every expectation met.
    void compareFaults(const QString& where, const QStringList& faults, const QStringList& expected)
    {
        for (const QString& fault : faults) {
            if (std::none_of(
                    expected.cbegin(), expected.cend(), [&](const QString& e) { return fault.contains(e); }))
                m_failures << where + QLatin1String("unexpected: ") + fault;
        }
        for (const QString& e : expected) {
            if (std::none_of(faults.cbegin(), faults.cend(), [&](const QString& f) { return f.contains(e); }))
                m_failures << where + QLatin1String("not found: ") + e;
        }
    }

    // Resizes a whole window and runs its animations out, as settle() does for a page.
    void settleWindow(QQuickWindow* window, const QSize& wanted, int frames = 2)
    {
        resizeAndWait(window, wanted);
        runOut(window);
        // A list builds the rows it keeps beyond its edge a slice at a time between frames (on a
        // busy machine, over many frames); a row being built already sits in the list, not drawn
        // and not yet placed (over the first row), until it is complete. The check looks once
        // none is being built and two frames have landed since: layouts are polished just before
        // a frame.
        QQmlEngine* engine = qmlEngine(window);
        QQmlIncubationController* incubation = engine ? engine->incubationController() : nullptr;
        const auto building = [incubation] { return incubation && incubation->incubatingObjectCount() > 0; };
        QElapsedTimer settling;
        settling.start();
        do {
            while (building() && settling.elapsed() < TestWaits::kCeilingMs)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            for (int frame = 0; frame < frames; ++frame) {
                bool swapped = false;
                const auto seen = QObject::connect(
                    window, &QQuickWindow::frameSwapped, window, [&swapped] { swapped = true; });
                window->update();
                QElapsedTimer waited;
                waited.start();
                while (!swapped && waited.elapsed() < TestWaits::kCeilingMs)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
                QObject::disconnect(seen);
            }
        } while (building() && settling.elapsed() < TestWaits::kCeilingMs);
    }

    // Every state at three window sizes (or the page's `pointerSizes`), light: nothing under a
    // resting pointer moves as anything the page's state can see comes, goes or changes.
    void pointerCheck(const QString& name, QQuickItem* root, QQuickWindow* window, const QStringList& states,
        const QUrl& page)
    {
        evaluate(root, QStringLiteral("Theme.dark = false"));
        // Only where things come to rest counts: the clock runs out in long steps, drawing little on
        // the way (a second's transition in four frames, not sixty); a loading bar runs on for ever.
        m_runOutStepMs = 250;
        m_runOutSteps = 8;
        const QVariant expected = root->property("expectedPointerFaults");
        QList<QSize> sizes { QSize(800, 600), QSize(1024, 700), QSize(1920, 1080) };
        if (root->property("pointerSizes").isValid()) {
            sizes.clear();
            for (const QVariant& s : root->property("pointerSizes").toList())
                sizes << s.toSizeF().toSize();
        }
        QStringList problems;
        const QVariantMap samples = PageEvents::samples(root, page, &problems);
        for (int k = 0; k < states.size(); ++k) {
            if (k % m_pointerParts != m_pointerPart - 1)
                continue;
            const QString& state = states[k];
            const qsizetype warned = g_warnings.size();
            root->setProperty("state", state);
            settleWindow(window, sizes.first());
            QList<PageEvents::Event> events = PageEvents::forState(root, samples, &problems);
            for (const QString& p : std::as_const(problems))
                m_failures << QStringLiteral("%1 %2: the events cannot all be set off: %3")
                                  .arg(name, fileState(state), p);
            problems.clear();
            if (!m_pointerEvents.pattern().isEmpty())
                events.removeIf([this](const PageEvents::Event& e) { return !m_pointerEvents.match(e.name).hasMatch(); });
            int settles = 0;
            QSize size = sizes.first();
            PointerCheck check(window, [&](int frames) {
                ++settles;
                settleWindow(window, size, frames);
            });
            for (const QSize& wanted : std::as_const(sizes)) {
                size = wanted;
                settleWindow(window, size);
                const QString where = QStringLiteral("%1 %2 %3x%4: ")
                                          .arg(name, fileState(state))
                                          .arg(size.width())
                                          .arg(size.height());
                QElapsedTimer took;
                took.start();
                settles = 0;
                QList<PageEvents::Event> moving;
                for (int i : check.moving(events, qmlEngine(root), [&] { runOut(window); }))
                    moving << events[i];
                const int sorting = settles;
                const qint64 sorted = took.elapsed();
                const QStringList faults = check.run(moving);
                std::printf("%s%d faults, %d of %d events move a control (found with %d settles in %lld ms), "
                            "%d settles in %lld ms\n",
                    qPrintable(where), int(faults.size()), int(moving.size()), int(events.size()), sorting, sorted,
                    settles, took.elapsed());
                std::fflush(stdout);
                if (expected.isValid())
                    compareFaults(where, faults, stringList(expected.toMap().value(fileState(state))));
                else
                    m_knownFaults.take(name, fileState(state), where, faults, &m_failures);
            }
            // A warning the state's events gave is one of its faults, and may be a known one.
            if (!expected.isValid()) {
                QStringList warnings = g_warnings.mid(warned);
                g_warnings.resize(warned);
                warnings.removeDuplicates();
                for (QString& w : warnings)
                    w.prepend(QLatin1String("warning: "));
                m_knownFaults.take(name, fileState(state), name + QLatin1Char(' ') + fileState(state) + QLatin1String(": "),
                    warnings, &m_failures);
            }
        }
    }

    // Every state once more, at the largest size, through every change of every service the window
    // is given and every event its page lists: a text that only an event brings must be read too.
    // What a state shows at rest the layout runs read; here only what an event adds is reported,
    // once per state.
    void readingEvents(const QString& name, QQuickItem* root, QQuickWindow* window, const QStringList& states,
        const QUrl& page, const std::function<void()>& rest)
    {
        evaluate(root, QStringLiteral("Theme.dark = false"));
        // What moves a layout plays out within a second; a loading bar runs on for ever.
        m_runOutSteps = 60;
        const QVariant expected = root->property("expectedEventReadingFaults");
        QStringList problems;
        const QVariantMap samples = PageEvents::samples(root, page, &problems);
        PageEvents::DrawWatch watch(window, qmlEngine(root));
        for (int k = 0; k < states.size(); ++k) {
            if (k % m_eventParts != m_eventPart - 1)
                continue;
            const QString& state = states[k];
            root->setProperty("state", state);
            rest();
            const QString where = QStringLiteral("%1 %2: ").arg(name, fileState(state));
            QElapsedTimer took;
            took.start();
            const QStringList atRest = ReadingCheck::run(window, page);
            const QStringList shownList = ReadingCheck::shown(window, page);
            const QSet<QString> shownAtRest(shownList.cbegin(), shownList.cend());
            const QList<PageEvents::Event> events = PageEvents::forState(root, samples, &problems);
            for (const QString& p : std::as_const(problems))
                m_failures << where + QLatin1String("the events cannot all be set off: ") + p;
            problems.clear();
            QStringList faults;
            QSet<QString> seen(atRest.cbegin(), atRest.cend());
            int drawn = 0;
            for (const PageEvents::Event& e : std::as_const(events)) {
                // Only the change is laid out and drawn: what leads to it and back is read nowhere.
                e.before();
                runOut(window);
                watch.reset();
                e.on();
                runOut(window);
                // A change that asks for no frame shows nothing new to read.
                if (!watch.drew()) {
                    e.after();
                    runOut(window);
                    continue;
                }
                rest();
                // Only a text newly shown, or shown elsewhere, can be newly unread.
                const QStringList shown = ReadingCheck::shown(window, page);
                if (std::all_of(shown.cbegin(), shown.cend(),
                        [&](const QString& t) { return shownAtRest.contains(t); })) {
                    e.after();
                    runOut(window);
                    continue;
                }
                ++drawn;
                for (const QString& f : ReadingCheck::run(window, page)) {
                    if (!seen.contains(f))
                        faults << e.name + QLatin1String(": ") + f;
                    seen.insert(f);
                }
                e.after();
                runOut(window);
            }
            std::printf("%s%d faults, %d events (%d read) in %lld ms\n", qPrintable(where),
                int(faults.size()), int(events.size()), drawn, took.elapsed());
            std::fflush(stdout);
            if (expected.isValid())
                compareFaults(where, faults, stringList(expected.toMap().value(fileState(state))));
            else
                for (const QString& fault : std::as_const(faults))
                    m_failures << where + fault;
        }
    }

    void idleCheck(const QString& name, QQuickItem* root, QQuickWindow* view, const QStringList& states,
        const QStringList& animated, bool dark)
    {
        const QString look = dark ? QStringLiteral("dark") : QStringLiteral("light");
        int frames = 0;
        const auto counter
            = QObject::connect(view, &QQuickWindow::frameSwapped, view, [&frames] { ++frames; });
        // The counter must see a frame it asks for, or a zero below would prove nothing.
        view->update();
        QElapsedTimer asked;
        asked.start();
        while (frames == 0 && asked.elapsed() < TestWaits::kCeilingMs)
            wait(10);
        if (frames == 0)
            m_failures << name + QLatin1String(": idle check: no frame seen after an update");
        for (const QString& state : states) {
            root->setProperty("state", state);
            const bool endless = animated.contains(state);
            if (endless) {
                wait(qMax(500, m_idleMs / 2));
                frames = 0;
                wait(m_idleMs);
            } else {
                // Entrance animations and the few seconds a loop plays end first: wait for a
                // quiet spell, then count. A busy machine may starve the render loop for a spell
                // while an animation still runs: one that ends draws nothing in a later count,
                // an endless one draws in every count.
                QElapsedTimer settling;
                settling.start();
                do {
                    do {
                        frames = 0;
                        wait(200);
                    } while (frames > 0 && settling.elapsed() < TestWaits::kCeilingMs);
                    frames = 0;
                    wait(m_idleMs);
                } while (frames > 0 && settling.elapsed() < TestWaits::kCeilingMs);
            }
            const QString where = fileState(state) + QLatin1Char(' ') + look;
            std::printf("%s %s: %d frames in %d ms%s\n", qPrintable(name), qPrintable(where), frames,
                m_idleMs, endless ? " (animated)" : "");
            if (endless && frames == 0)
                m_failures
                    << QStringLiteral("%1: idle check: %2 is animated but drew nothing").arg(name, where);
            if (!endless && frames > 0)
                m_failures << QStringLiteral("%1: idle check: %2 drew %3 frames while idle")
                                  .arg(name, where)
                                  .arg(frames);
        }
        QObject::disconnect(counter);
    }

public:
    // What the states opened, for the check that each page and overlay is opened by one.
    OpenedRecord m_opened;

private:
    QString m_outDir;
    bool m_images;
    int m_idleMs;
    bool m_pointer;
    QStringList m_only; // the states to look at; empty for all
    // Hand-clock steps of 16 ms an endless animation runs before the shot (or the check) goes on.
    int m_runOutSteps = 300;
    // How far each of those steps moves the clock: a frame's time, for images taken on the way.
    int m_runOutStepMs = 16;
    ManualAnimationDriver* m_clock;
    int m_eventPart = 1;
    int m_eventParts = 0; // none: the shots and the checks at rest
    int m_pointerPart = 1;
    int m_pointerParts = 1;
    QRegularExpression m_pointerEvents;
    KnownFaults m_knownFaults;
    QMap<QString, QList<Shot>> m_sheet;
    QStringList m_failures;
};

} // namespace

int main(int argc, char** argv)
{
    // One thread renders on the GUI thread's hand clock; the Basic style, as the application.
    qputenv("QSG_RENDER_LOOP", "basic");
    qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
    // The reading check needs the accessibility tree a screen reader gets. The resting-pointer
    // check runs alone, offscreen, where no bridge would switch it on, and reads no tree.
    const bool pointerOnly
        = std::any_of(argv + 1, argv + argc, [](const char* a) { return qstrcmp(a, "--pointer") == 0; });
    // The checks through every event tell a change that draws nothing by the frame it asks for.
    if (pointerOnly
        || std::any_of(argv + 1, argv + argc, [](const char* a) { return qstrcmp(a, "--reading-events") == 0; }))
        qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    ScreenReaderStandIn reader;
    QString readerError;
    if (!pointerOnly && !reader.startBus(&readerError)) {
        std::fprintf(stderr, "FAIL screen reader stand-in: %s\n", qPrintable(readerError));
        return 1;
    }
    QGuiApplication app(argc, argv);
    if (!pointerOnly && !reader.switchOn(&readerError)) {
        std::fprintf(stderr, "FAIL screen reader stand-in: %s\n", qPrintable(readerError));
        return 1;
    }
    // The scene graph the client itself would pick on this machine.
    SceneGraphChoice::apply();
    g_previousHandler = qInstallMessageHandler(messageHandler);
    app.setFont(QFont(QStringLiteral("Inter"), 10));
    // A steady text cursor: the same image every run, and a focused field is not "animating".
    app.styleHints()->setCursorFlashTime(0);

    bool images = true;
    QString outDir = QStringLiteral("shots/out");
    int idleMs = 2000;
    bool pointer = false;
    QString pointerPart = QStringLiteral("1/1");
    QString pointerEvents;
    QString knownFailing;
    QString eventParts;
    QStringList only;
    QString opened;
    QStringList pages;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--no-images"))
            images = false;
        else if (args[i] == QLatin1String("--out") && i + 1 < args.size())
            outDir = args[++i];
        else if (args[i] == QLatin1String("--pointer"))
            pointer = true;
        else if (args[i] == QLatin1String("--part") && i + 1 < args.size())
            pointerPart = args[++i];
        else if (args[i] == QLatin1String("--events") && i + 1 < args.size())
            pointerEvents = args[++i];
        else if (args[i] == QLatin1String("--known-failing") && i + 1 < args.size())
            knownFailing = args[++i];
        else if (args[i] == QLatin1String("--reading-events") && i + 1 < args.size())
            eventParts = args[++i];
        else if (args[i] == QLatin1String("--states") && i + 1 < args.size())
            only = args[++i].split(QLatin1Char(','));
        else if (args[i] == QLatin1String("--opened") && i + 1 < args.size())
            opened = args[++i];
        else if (args[i] == QLatin1String("--idle-ms") && i + 1 < args.size())
            idleMs = args[++i].toInt();
        else if (QFileInfo(args[i]).isDir())
            for (const QString& f :
                QDir(args[i]).entryList({ QStringLiteral("*.qml") }, QDir::Files, QDir::Name))
                pages << QDir(args[i]).absoluteFilePath(f);
        else
            pages << args[i];
    }
    if (pages.isEmpty()) {
        std::fprintf(stderr,
            "usage: orvix-shots [--no-images] [--pointer | --reading-events K/N] [--states S,...] [--out "
            "DIR] "
            "[--idle-ms N] "
            "PAGE.qml|DIR ...\n");
        return 2;
    }
    if (!eventParts.isEmpty())
        images = false;
    if (images && !pointer)
        QDir().mkpath(outDir);

    Shooter shooter(outDir, images && !pointer, idleMs, pointer, only);
    if (pointer) {
        const int part = pointerPart.section(QLatin1Char('/'), 0, 0).toInt();
        const int parts = pointerPart.section(QLatin1Char('/'), 1, 1).toInt();
        if (parts < 1 || part < 1 || part > parts) {
            std::fprintf(stderr, "--part takes K/N\n");
            return 2;
        }
        KnownFaults known;
        QString error;
        if (!knownFailing.isEmpty() && !known.load(knownFailing, &error)) {
            std::fprintf(stderr, "FAIL cannot read %s: %s\n", qPrintable(knownFailing), qPrintable(error));
            return 1;
        }
        shooter.pointerOnly(part, parts, QRegularExpression(pointerEvents), std::move(known));
    }
    if (!eventParts.isEmpty()) {
        const int part = eventParts.section(QLatin1Char('/'), 0, 0).toInt();
        const int parts = eventParts.section(QLatin1Char('/'), 1, 1).toInt();
        if (parts < 1 || part < 1 || part > parts) {
            std::fprintf(stderr, "--reading-events takes K/N\n");
            return 2;
        }
        shooter.readEventsOnly(part, parts);
    }
    for (const QString& page : std::as_const(pages))
        shooter.page(page);
    if (pointer)
        shooter.endPointerWalk();
    if (!opened.isEmpty() && !shooter.m_opened.write(opened)) {
        std::fprintf(stderr, "FAIL cannot write %s\n", qPrintable(opened));
        return 1;
    }
    if (images && !pointer) {
        shooter.writeSheet();
        std::printf("contact sheet: %s/index.html\n", qPrintable(QDir(outDir).absolutePath()));
    }
    for (const QString& f : shooter.failures())
        std::fprintf(stderr, "FAIL %s\n", qPrintable(f));
    return shooter.failures().isEmpty() ? 0 : 1;
}

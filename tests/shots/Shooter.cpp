// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "Shooter.h"

#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>
#include <QtMath>

#include "FakeServices.h"
#include "IdleCheck.h"
#include "LayoutCheck.h"
#include "ManualAnimationDriver.h"
#include "ReadingCheck.h"
#include "ShotPage.h"

using ShotPage::evaluate;
using ShotPage::stateName;
using ShotPage::stringList;

// Takes reviewer pages one at a time through page(), which loads each into a view of its own,
// picks the window to look at and hands it to a walk, if one was set beforehand, or to shoot().
// Both ways report into m_failures and share m_settle, which drives the same hand clock page()
// installs, so that clock is uninstalled on every way out. shoot() also fills m_sheet, which
// writeSheet() turns into index.html once the pages are done. The application object must exist
// first, as the clock is made its child.
Shooter::Shooter(QString outDir, bool images, int idleMs, QStringList only)
    : m_outDir(std::move(outDir))
    , m_images(images)
    , m_idleMs(idleMs)
    , m_only(std::move(only))
    , m_clock(new ManualAnimationDriver(qApp))
    , m_settle(m_clock)
{
}

Shooter::~Shooter() = default;

// Must be set before page() is called. If both walks are set this one wins, since page() tests
// m_pointer first.
void Shooter::walkPointer(std::unique_ptr<PointerWalk> walk)
{
    m_pointer = std::move(walk);
}

void Shooter::walkReadingEvents(std::unique_ptr<EventReadingWalk> walk)
{
    m_readingEvents = std::move(walk);
}

void Shooter::page(const QString& path)
{
    const QString name = QFileInfo(path).completeBaseName();
    const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    // The list is shared by the whole process, so it is emptied here for the loop at the end to
    // report this page's warnings alone.
    ShotPage::warnings().clear();
    // Installed before the page loads, so that animations started while loading already run on the
    // hand clock.
    m_clock->install();

    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    QString fakeError;
    // The fakes go in before setSource(), because the page's bindings look the services up as soon
    // as it is created.
    FakeServices::install(view.engine(), &fakeError);
    if (!fakeError.isEmpty())
        m_failures << name + QLatin1String(": fakes: ") + fakeError;
    view.setResizeMode(QQuickView::SizeViewToRootObject);
    view.setColor(Qt::transparent);
    view.setSource(url);
    auto* root = qobject_cast<QQuickItem*>(view.rootObject());
    // Null both when the page failed to load and when its root is not an item. The clock is given
    // back here too, as the next page installs it again.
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
    // QML sizes arrive as QSizeF; toSize() rounds them to whole pixels, the unit a window is
    // resized in.
    for (const QVariant& s : root->property("shotSizes").toList())
        sizes << s.toSizeF().toSize();
    if (window && sizes.isEmpty())
        m_failures << name + QLatin1String(": shotWindow without shotSizes");
    // A shotWindow with no sizes falls back to the view, so the page is still looked at after the
    // failure above. From here on, a target other than the view means `sizes` has at least one
    // entry.
    QQuickWindow* target = window && !sizes.isEmpty() ? window : &view;

    // The unnamed base state is not in the page's `states`, so it is put in front: states "busy"
    // and "empty" give "", "busy", "empty". `states` is a QML list and not a JavaScript array,
    // hence map borrowed from Array.prototype.
    QStringList states = QStringList { QString() }
        + stringList(evaluate(root, QStringLiteral("Array.prototype.map.call(states, s => s.name)")));
    // Compared by reported name, so "default" picks the unnamed state.
    if (!m_only.isEmpty())
        states.removeIf([this](const QString& s) { return !m_only.contains(stateName(s)); });

    if (m_pointer) {
        if (target == &view)
            m_failures << name + QLatin1String(": the resting-pointer check needs a whole window");
        else
            m_pointer->run(name, root, target, states, url, m_settle, &m_failures);
        m_clock->uninstall();
    } else if (m_readingEvents) {
        // The walk gets the way to settle that fits its target: the view is sized to the page,
        // while a whole window takes the last of its sizes and waits for one frame instead of the
        // usual two. The lambdas hold references to locals here, so they must not be called after
        // page() returns.
        m_readingEvents->run(name, root, target, states, url, m_settle,
            target == &view ? std::function<void()>([&] { m_settle.settle(root, &view); })
                            : std::function<void()>([&] { m_settle.settleWindow(target, sizes.last(), 1); }),
            &m_failures);
        m_clock->uninstall();
    } else {
        // No uninstall follows on this branch: shoot() gives the clock back itself, before its
        // idle check.
        shoot(name, root, &view, target, states, sizes, url);
    }
    // Read last, so that warnings raised by the states and checks count as well as those from
    // loading.
    for (const QString& w : std::as_const(ShotPage::warnings()))
        m_failures << name + QLatin1String(": warning: ") + w;
}

// Every state, light and dark, at each width or size: the layout and reading checks, the image;
// then, off the hand clock, the idle check on the real one.
void Shooter::shoot(const QString& name, QQuickItem* root, QQuickView* view, QQuickWindow* target,
    const QStringList& states, const QList<QSize>& sizes, const QUrl& page)
{
    // The layout check's own fixture names the faults each state must give, and only those;
    // so does the reading check's, which the layout check's leaves alone.
    const QVariant expected = root->property("expectedLayoutFaults");
    const QVariant expectedReading = root->property("expectedReadingFaults");
    // A page may name, per state, what a screen reader hears as chosen (and nothing else).
    const QVariant expectedChecked = root->property("expectedChecked");
    const QStringList animated = stringList(root->property("animatedStates"));
    QList<int> widths;
    for (const QVariant& w : root->property("shotWidths").toList())
        widths << w.toInt();
    // Without shotWidths the page is shot once at its natural width, rounded up so nothing is cut:
    // 312.4 becomes 313.
    if (widths.isEmpty())
        widths << qCeil(root->implicitWidth());

    QList<Shot>& shots = m_sheet[name];
    for (const QString& state : states) {
        for (const bool dark : { false, true }) {
            const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
            const int count = target == view ? widths.size() : sizes.size();
            for (int i = 0; i < count; ++i) {
                evaluate(root, dark ? QStringLiteral("Theme.dark = true") : QStringLiteral("Theme.dark = false"));
                // Set again for each size, so that a page whose own script moved its state starts
                // from the one named here. Theme and state both come before settling, which runs
                // out the animations they start.
                root->setProperty("state", state);
                QString size;
                if (target == view) {
                    // The width goes first, because settle() takes the height from the implicit
                    // height, which can depend on it through wrapped text.
                    root->setWidth(widths[i]);
                    m_settle.settle(root, view);
                    size = QString::number(widths[i]);
                } else {
                    m_settle.settleWindow(target, sizes[i]);
                    size = QStringLiteral("%1x%2").arg(sizes[i].width()).arg(sizes[i].height());
                    const QString where = QStringLiteral("%1 %2 %3 %4: ").arg(name, stateName(state), size, theme);
                    const QStringList faults = LayoutCheck::run(target);
                    // A state missing from the page's map yields an empty list, so any fault found
                    // in it is reported as unexpected.
                    if (expected.isValid())
                        ShotPage::compareFaults(
                            where, faults, stringList(expected.toMap().value(stateName(state))), &m_failures);
                    else
                        for (const QString& fault : faults)
                            m_failures << where + fault;
                }
                // What is read out does not change with the theme.
                if (!dark)
                    m_opened.add(target);
                if (!dark && !expected.isValid()) {
                    const QString where = QStringLiteral("%1 %2 %3: ").arg(name, stateName(state), size);
                    const QStringList unread = ReadingCheck::run(target, page);
                    if (expectedReading.isValid())
                        ShotPage::compareFaults(
                            where, unread, stringList(expectedReading.toMap().value(stateName(state))), &m_failures);
                    else
                        for (const QString& fault : unread)
                            m_failures << where + fault;
                    if (expectedChecked.isValid()) {
                        const QStringList heard = ReadingCheck::checked(target);
                        QStringList wanted = stringList(expectedChecked.toMap().value(stateName(state)));
                        // The comparison below goes by position and count, so the page's names are
                        // put in sorted order first.
                        wanted.sort();
                        if (heard != wanted)
                            m_failures << where
                                    + QStringLiteral("reads checked [%1], not [%2]")
                                          .arg(heard.join(QStringLiteral(", ")), wanted.join(QStringLiteral(", ")));
                    }
                }
                if (!m_images)
                    continue;
                // Relative to the output folder, as index.html links to it from there: page "Foo"
                // in state "busy" gives "Foo/busy-dark-800x600.png" for a whole window, or
                // "Foo/busy-dark-360.png" for a view 360 wide.
                const QString file = QStringLiteral("%1/%2-%3-%4.png").arg(name, stateName(state), theme, size);
                QDir(m_outDir).mkpath(name);
                if (!target->grabWindow().save(m_outDir + QLatin1Char('/') + file))
                    m_failures << name + QLatin1String(": cannot write ") + file;
                shots << Shot { file, QStringLiteral("%1 · %2 · %3").arg(stateName(state), theme, size) };
            }
        }
    }
    m_clock->uninstall();
    for (const bool dark : { false, true }) {
        evaluate(root, dark ? QStringLiteral("Theme.dark = true") : QStringLiteral("Theme.dark = false"));
        IdleCheck::run(name, root, target, states, animated, dark, m_idleMs, &m_failures);
    }
    evaluate(root, QStringLiteral("Theme.dark = false"));
}

// Call after the last page(): it writes only what m_sheet holds by then, and replaces an earlier
// index.html.
void Shooter::writeSheet() const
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
    // A QMap runs in key order, so sections are sorted by page name whatever order the pages came
    // in, while the shots within one keep the order they were taken.
    for (auto it = m_sheet.cbegin(); it != m_sheet.cend(); ++it) {
        html += QStringLiteral("<section><h2>%1</h2><div class=\"grid\">\n").arg(it.key().toHtmlEscaped());
        for (const Shot& s : it.value())
            html += QStringLiteral("<figure><img src=\"%1\"><figcaption>%2</figcaption></figure>\n")
                        .arg(s.file.toHtmlEscaped(), s.caption.toHtmlEscaped());
        html += QStringLiteral("</div></section>\n");
    }
    f.write(html.toUtf8());
}

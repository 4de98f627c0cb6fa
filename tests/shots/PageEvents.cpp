// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "PageEvents.h"

#include <QEvent>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQmlIncubationController>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQuickTest/quicktest.h>
#include <memory>

namespace PageEvents {

namespace {

// Runs `js` with `root` as its scope, so bare names such as `pointerEvents` and `state` resolve on
// the page. An error is noted in `problems`, if given, and the caller converts whatever value
// comes back: a failed list becomes an empty one.
QVariant evaluate(QQuickItem* root, const QString& js, QStringList* problems)
{
    QQmlExpression expression(qmlContext(root), root, js);
    const QVariant value = expression.evaluate();
    if (expression.hasError() && problems)
        *problems << expression.error().toString();
    return value;
}

} // namespace

QList<Event> forState(QQuickItem* root, const QVariantMap& samples, QStringList* problems)
{
    QList<Event> events;
    // The page's own events that apply to the state, by their place in its list.
    const QVariantList applying = evaluate(root,
        QStringLiteral("typeof pointerEvents === 'undefined' ? [] : pointerEvents.map((e, i) => !e.when "
                       "|| e.when(state) ? i : -1).filter(i => i >= 0)"),
        problems)
                                      .toList();
    for (const QVariant& at : applying) {
        const int i = at.toInt();
        // Each step finds its event again by index when it is called, and does nothing if the
        // event lacks that function. The closures keep `root` and `problems` as plain pointers, so
        // both must outlive the returned events.
        const auto step = [root, i, problems](const char* what) {
            return [root, i, what, problems] {
                evaluate(root,
                    QStringLiteral("(function (e) { if (e.%1) e.%1() })(pointerEvents[%2])")
                        .arg(QLatin1String(what))
                        .arg(i),
                    problems);
            };
        };
        events << Event { evaluate(root, QStringLiteral("pointerEvents[%1].name").arg(i), problems).toString(),
            QString(), step("before"), step("on"), step("after") };
    }
    if (!root->property("handEventsOnly").toBool())
        events << ServiceChanges::all(qmlEngine(root), samples, problems);
    return events;
}

QVariantMap samples(QQuickItem* root, const QUrl& page, QStringList* problems)
{
    const QVariant own = root->property("changeSamples");
    // Validity tells an undeclared property from an empty map, which is kept as the page's own
    // answer.
    if (own.isValid())
        return own.toMap();
    // A small QML object is built around the script because a .js library is reached through a QML
    // import; its `all` property carries the result out.
    QQmlComponent component(qmlEngine(root));
    component.setData(QStringLiteral("import QtQml\nimport \"%1\" as Samples\n"
                                     "QtObject { readonly property var all: Samples.all() }\n")
                          .arg(page.resolved(QUrl(QStringLiteral("window/ServiceSamples.js"))).toString())
                          .toUtf8(),
        page);
    // The object is destroyed on return, after its map has been copied out.
    std::unique_ptr<QObject> made(component.create(qmlContext(root)));
    if (!made) {
        *problems << component.errorString();
        return {};
    }
    return made->property("all").toMap();
}

DrawWatch::DrawWatch(QQuickWindow* window, QQmlEngine* engine)
    : m_window(window)
    , m_engine(engine)
{
    // The destructor takes the filter off again through this pointer, so the window must outlive
    // the watch.
    window->installEventFilter(this);
}

DrawWatch::~DrawWatch()
{
    m_window->removeEventFilter(this);
}

bool DrawWatch::drew() const
{
    // Rows are built by the engine's incubator, whichever window asked for it.
    QQmlIncubationController* incubation = m_engine->incubationController();
    // Polish or incubation still pending counts as well, as either can change the picture before a
    // frame is asked for.
    return m_asked || QQuickTest::qIsPolishScheduled(m_window)
        || (incubation && incubation->incubatingObjectCount() > 0);
}

bool DrawWatch::eventFilter(QObject*, QEvent* event)
{
    // Once set, the flag stays until reset(); returning false lets the window handle the event and
    // draw as usual.
    m_asked = m_asked || event->type() == QEvent::UpdateRequest;
    return false;
}

} // namespace PageEvents

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "ShotSettle.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QQmlEngine>
#include <QQmlIncubationController>
#include <QQuickItem>
#include <QQuickView>
#include <QtMath>
#include <algorithm>

#include "ItemNames.h"
#include "ManualAnimationDriver.h"
#include "TestWaits.h"

namespace {

// Images from data URLs decode off the GUI thread even when the page does not ask for it:
// the shot and the checks start once every image of the state has arrived.
// Walked after every change, so the type is compared by its meta-object, looked up once, and a
// hidden item's children are passed by: only what is shown waits on its images (an image hidden
// until it has loaded included).
bool imageLoading(QQuickItem* item, const QMetaObject* image)
{
    if ((image ? item->metaObject()->inherits(image) : item->inherits("QQuickImageBase"))
        && item->property("status").toInt() == 2)
        return true;
    if (!item->isVisible())
        return false;
    const QList<QQuickItem*> children = item->childItems();
    return std::any_of(
        children.begin(), children.end(), [image](QQuickItem* c) { return imageLoading(c, image); });
}

bool imageLoading(QQuickItem* item)
{
    return imageLoading(item, ItemNames::metaObjectOf("QQuickImageBase"));
}

void waitForImages(QQuickWindow* window)
{
    QElapsedTimer waited;
    waited.start();
    while (imageLoading(window->contentItem()) && waited.elapsed() < TestWaits::kCeilingMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The display applies a resize later: grabbing before it lands gives the old size.
void resizeAndWait(QQuickWindow* window, const QSize& wanted)
{
    window->resize(wanted);
    QElapsedTimer waited;
    waited.start();
    while (window->contentItem()->size().toSize() != wanted && waited.elapsed() < TestWaits::kCeilingMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

ShotSettle::ShotSettle(ManualAnimationDriver* clock)
    : m_clock(clock)
{
}

void ShotSettle::setRunOut(int steps, int stepMs)
{
    m_runOutSteps = steps;
    m_runOutStepMs = stepMs;
}

void ShotSettle::runOut(QQuickWindow* window)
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

void ShotSettle::settle(QQuickItem* root, QQuickView* view)
{
    runOut(view);
    root->setHeight(root->implicitHeight());
    resizeAndWait(view, QSize(qCeil(root->width()), qMax(1, qCeil(root->height()))));
    QCoreApplication::processEvents();
}

void ShotSettle::settleWindow(QQuickWindow* window, const QSize& wanted, int frames)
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
            const auto seen
                = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&swapped] { swapped = true; });
            window->update();
            QElapsedTimer waited;
            waited.start();
            while (!swapped && waited.elapsed() < TestWaits::kCeilingMs)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QObject::disconnect(seen);
        }
    } while (building() && settling.elapsed() < TestWaits::kCeilingMs);
}
